#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// Reading and writing the little-endian integers of bitmap headers and of
// the units' image data (and the big-endian ones of some image formats),
// independent of the host's byte order.
inline uint16_t GetLE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t GetLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline int16_t GetLE16Signed(const uint8_t* p)
{
    return static_cast<int16_t>(GetLE16(p));
}

inline int32_t GetLE32Signed(const uint8_t* p)
{
    return static_cast<int32_t>(GetLE32(p));
}

inline uint16_t GetBE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

inline uint32_t GetBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void PutLE16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void PutLE32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void AppendLE16(std::string& out, uint16_t value)
{
    uint8_t b[2];
    PutLE16(b, value);
    out.append(reinterpret_cast<const char*>(b), 2);
}

inline void AppendLE32(std::string& out, uint32_t value)
{
    uint8_t b[4];
    PutLE32(b, value);
    out.append(reinterpret_cast<const char*>(b), 4);
}
