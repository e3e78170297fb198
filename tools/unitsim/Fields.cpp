#include "Fields.h"

namespace {

void AppendDigits(Bytes& out, uint64_t value, int digits, unsigned base)
{
    const size_t size = FieldSize(digits);
    Bytes field(size, 0);
    for (size_t p = size; p-- > 0;) {
        uint8_t byte = static_cast<uint8_t>(value % base);
        value /= base;
        if (!(p == 0 && digits % 2 == 1)) {
            byte = static_cast<uint8_t>(byte | (value % base) << 4);
            value /= base;
        }
        field[p] = byte;
    }
    out.insert(out.end(), field.begin(), field.end());
}

uint64_t ReadDigits(const uint8_t* data, int digits, unsigned base)
{
    uint64_t result = 0;
    for (size_t i = 0; i < FieldSize(digits); ++i) {
        if (!(i == 0 && digits % 2 == 1))
            result = result * base + (data[i] >> 4);
        result = result * base + (data[i] & 0x0F);
    }
    return result;
}

} // namespace

void AppendBcd(Bytes& out, uint64_t value, int digits)
{
    AppendDigits(out, value, digits, 10);
}

uint64_t ReadBcd(const uint8_t* data, int digits)
{
    return ReadDigits(data, digits, 10);
}

bool IsValidBcd(const uint8_t* data, int digits)
{
    for (size_t i = 0; i < FieldSize(digits); ++i)
        if ((data[i] >> 4) > 9 || (data[i] & 0x0F) > 9)
            return false;
    return true;
}

uint64_t ReadHex(const uint8_t* data, int digits)
{
    return ReadDigits(data, digits, 16);
}

void AppendCountedText(Bytes& out, const std::string& text)
{
    AppendBcd(out, text.size(), 4);
    out.insert(out.end(), text.begin(), text.end());
}

bool CFieldReader::Bcd(int digits, uint64_t& value)
{
    if (!Fits(FieldSize(digits)))
        return false;
    value = ReadBcd(m_data.data() + m_offset, digits);
    m_offset += FieldSize(digits);
    return true;
}

bool CFieldReader::Hex(int digits, uint64_t& value)
{
    if (!Fits(FieldSize(digits)))
        return false;
    value = ReadHex(m_data.data() + m_offset, digits);
    m_offset += FieldSize(digits);
    return true;
}

bool CFieldReader::CountedText(std::string& text)
{
    const size_t start = m_offset;
    uint64_t length = 0;
    if (!Bcd(4, length) || !Fits(length)) {
        m_offset = start;
        return false;
    }
    text.assign(m_data.begin() + static_cast<std::ptrdiff_t>(m_offset),
                m_data.begin() + static_cast<std::ptrdiff_t>(m_offset + length));
    m_offset += length;
    return true;
}
