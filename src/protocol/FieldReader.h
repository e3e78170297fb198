#pragma once

#include "protocol/FieldCodec.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class CDateTime;

// Reads the fields of a reply one after the other without ever reading past
// its end. Every read returns false when the bytes are not all there; the
// position and the output then stay as they were.
class CFieldReader {
public:
    CFieldReader(const uint8_t* data, size_t length)
        : m_data(data)
        , m_length(data ? length : 0)
    {
    }
    explicit CFieldReader(const std::vector<uint8_t>& bytes)
        : CFieldReader(bytes.data(), bytes.size())
    {
    }

    size_t Position() const { return m_position; }
    size_t Remaining() const { return m_length - m_position; }
    // The bytes from the position on (Remaining() of them).
    const uint8_t* Current() const { return m_data + m_position; }

    bool Skip(size_t count);
    // Moves to an offset from the start; the end itself is allowed.
    bool Seek(size_t offset);

    bool ReadByte(uint8_t& out);
    bool ReadBytes(size_t count, std::string& out);

    template <typename T>
    bool ReadBcd(int n, T& out)
    {
        return ReadNumber(n, out, &BcdToInt);
    }
    template <typename T>
    bool ReadHex(int n, T& out)
    {
        return ReadNumber(n, out, &NibblesToInt);
    }
    // A BCDn field taken as a flag: any value but 0 is true.
    bool ReadBcdFlag(int n, bool& out);

    bool ReadDateTime(CDateTime& out);
    // The 8-byte form; milliseconds receives the hundredths times 10.
    bool ReadDateTimeHundredths(CDateTime& out, int& milliseconds);
    // BCD4 length and that many bytes.
    bool ReadCountedText(std::string& out);
    // A whole bit set of n items; items receives the numbers that are set.
    bool ReadBitSet(BitOrder order, int n, std::vector<uint32_t>& items);

private:
    // Hands out the next count bytes and moves past them; false when they are
    // not all there.
    bool Take(size_t count, const uint8_t*& field);

    template <typename T, typename Decode>
    bool ReadNumber(int n, T& out, Decode decode)
    {
        static_assert(std::is_integral_v<T>);
        const uint8_t* field;
        if (n < 1 || !Take(DigitFieldSize(n), field))
            return false;
        out = static_cast<T>(decode(field, n));
        return true;
    }

    const uint8_t* m_data;
    size_t m_length;
    size_t m_position = 0;
};
