#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The field encodings of the command port, as the simulated unit writes and
// reads them: BCDn fields (n decimal digits, two to a byte, most significant
// first; odd n leaves the high half of the first byte 0), HEXn fields (the
// same with hexadecimal digits) and counted texts (BCD4 length, then bytes).
constexpr size_t FieldSize(int digits) { return static_cast<size_t>(digits + 1) / 2; }

void AppendBcd(Bytes& out, uint64_t value, int digits);
uint64_t ReadBcd(const uint8_t* data, int digits);
// True when every digit of the field is 0 to 9.
bool IsValidBcd(const uint8_t* data, int digits);

uint64_t ReadHex(const uint8_t* data, int digits);

void AppendCountedText(Bytes& out, const std::string& text);

// Reads fields from a payload front to back; every read fails (returns false
// and leaves the output alone) when the field does not lie wholly inside.
class CFieldReader {
public:
    CFieldReader(const Bytes& data, size_t offset) : m_data(data), m_offset(offset) {}

    bool Bcd(int digits, uint64_t& value);
    bool Hex(int digits, uint64_t& value);
    bool CountedText(std::string& text);
    size_t Offset() const { return m_offset; }

private:
    bool Fits(size_t size) const { return m_offset <= m_data.size() && m_data.size() - m_offset >= size; }

    const Bytes& m_data;
    size_t m_offset;
};
