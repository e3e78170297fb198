#include "protocol/FieldWriter.h"

#include "platform/DateTime.h"

#include <algorithm>
#include <cstring>

uint8_t* CFieldWriter::Grow(size_t count)
{
    const size_t start = m_out.size();
    // A request is written a field at a time from its code: room for a whole
    // one at the first field, so that each field does not move it again.
    if (m_out.capacity() < start + count)
        m_out.reserve(std::max({start + count, 2 * m_out.capacity(), kFirstRoom}));
    m_out.resize(start + count);
    return m_out.data() + start;
}

void CFieldWriter::WriteBytes(const void* data, size_t count)
{
    if (count > 0)
        std::memcpy(Grow(count), data, count);
}

void CFieldWriter::WriteBcd(int n, uint64_t value)
{
    IntToBcd(value, Grow(DigitFieldSize(n)), n);
}

void CFieldWriter::WriteHex(int n, uint32_t value)
{
    IntToNibbles(value, Grow(DigitFieldSize(n)), n);
}

void CFieldWriter::WriteDateTime(const CDateTime& time)
{
    WriteDateTimeField(time, Grow(kDateTimeFieldSize));
}

void CFieldWriter::WriteDateTimeHundredths(const CDateTime& time, int milliseconds)
{
    WriteDateTime(time);
    WriteBcd(2, static_cast<uint64_t>(std::clamp(milliseconds, 0, 999) / 10));
}

void CFieldWriter::WriteCountedText(const std::string& text)
{
    const size_t length = std::min(text.size(), kMaxCountedText);
    WriteBcd(4, length);
    WriteBytes(text.data(), length);
}

void CFieldWriter::WriteBitSet(BitOrder order, int n, const std::vector<uint32_t>& items)
{
    ::WriteBitSet(order, n, items, Grow(BitSetSize(n)));
}
