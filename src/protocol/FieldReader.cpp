/*
 * Steps through a bounded block of reply bytes, field by field. The readers get their bytes
 * through Take, which checks the length and moves the position, and decode them only once the
 * whole field is there. Seek sets the position directly.
 */
#include "protocol/FieldReader.h"

#include "platform/DateTime.h"

bool CFieldReader::Take(size_t count, const uint8_t*& field)
{
    // Comparing with the remainder, not adding count to the position, keeps a huge count from
    // overflowing.
    if (count > Remaining())
        return false;
    field = Current();
    m_position += count;
    return true;
}

bool CFieldReader::Skip(size_t count)
{
    const uint8_t* field;
    return Take(count, field);
}

bool CFieldReader::Seek(size_t offset)
{
    // Remaining subtracts unsigned values, so the position must never pass the length.
    if (offset > m_length)
        return false;
    m_position = offset;
    return true;
}

bool CFieldReader::ReadByte(uint8_t& out)
{
    const uint8_t* field;
    if (!Take(1, field))
        return false;
    out = *field;
    return true;
}

bool CFieldReader::ReadBytes(size_t count, std::string& out)
{
    const uint8_t* field;
    if (!Take(count, field))
        return false;
    out.assign(reinterpret_cast<const char*>(field), count);
    return true;
}

bool CFieldReader::ReadBcdFlag(int n, bool& out)
{
    uint64_t value;
    if (!ReadBcd(n, value))
        return false;
    out = value != 0;
    return true;
}

bool CFieldReader::ReadDateTime(CDateTime& out)
{
    const uint8_t* field;
    if (!Take(kDateTimeFieldSize, field))
        return false;
    out = ReadDateTimeField(field);
    return true;
}

bool CFieldReader::ReadDateTimeHundredths(CDateTime& out, int& milliseconds)
{
    const uint8_t* field;
    if (!Take(kDateTimeHundredthsFieldSize, field))
        return false;
    out = ReadDateTimeField(field);
    // The hundredths byte follows the seven date-time bytes; 37 there gives 370.
    milliseconds = static_cast<int>(BcdToInt(field + kDateTimeFieldSize, 2)) * 10;
    return true;
}

bool CFieldReader::ReadCountedText(std::string& out)
{
    // The length may be read and the text still be short, so the position is put back to before
    // the length. Length 0 succeeds with empty text.
    const size_t start = m_position;
    size_t length;
    const uint8_t* text;
    if (!ReadBcd(4, length) || !Take(length, text)) {
        m_position = start;
        return false;
    }
    out.assign(reinterpret_cast<const char*>(text), length);
    return true;
}

bool CFieldReader::ReadBitSet(BitOrder order, int n, std::vector<uint32_t>& items)
{
    const size_t size = BitSetSize(n);
    const uint8_t* field;
    if (!Take(size, field))
        return false;
    // The leading :: selects the codec function; without it the name would find this member.
    items = ::ReadBitSet(order, n, field, size);
    return true;
}
