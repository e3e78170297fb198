#pragma once

#include "protocol/FieldCodec.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CDateTime;

// A number of a request as a BCD field's value: a negative one as 0.
inline uint64_t BcdField(int value)
{
    return static_cast<uint64_t>(value < 0 ? 0 : value);
}

// Appends the fields of a request to a byte vector, in order.
class CFieldWriter {
public:
    explicit CFieldWriter(std::vector<uint8_t>& out)
        : m_out(out)
    {
    }

    void WriteByte(uint8_t value) { m_out.push_back(value); }
    void WriteBytes(const void* data, size_t count);
    void WriteBcd(int n, uint64_t value);
    void WriteHex(int n, uint32_t value);
    void WriteDateTime(const CDateTime& time);
    // The 8-byte form: milliseconds / 10 as hundredths, taken within 0..999.
    void WriteDateTimeHundredths(const CDateTime& time, int milliseconds);
    // BCD4 length and the bytes. The length field holds four digits, so a
    // longer text is cut to 9999 bytes to keep the field and bytes in step.
    void WriteCountedText(const std::string& text);
    void WriteBitSet(BitOrder order, int n, const std::vector<uint32_t>& items);

    static constexpr size_t kMaxCountedText = 9999;

private:
    // Makes room for count bytes at the end and returns where they start.
    uint8_t* Grow(size_t count);
    static constexpr size_t kFirstRoom = 64;

    std::vector<uint8_t>& m_out;
};
