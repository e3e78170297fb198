#include "viewcore/movie/HistoryChunkCutter.h"

#include <algorithm>

void CHistoryChunkCutter::Reset()
{
    m_position = m_next = m_length = 0;
    m_done = false;
    m_header = SMWHeader();
}

CHistoryChunkCutter::EStep CHistoryChunkCutter::Next(const uint8_t* data, size_t size)
{
    const size_t margin = m_done ? 0 : kMargin;
    if (size <= m_position + margin)
        return EStep::NeedMore;
    const size_t available = size - m_position;
    const int length = static_cast<int>(std::min<size_t>(available, kMWHeaderMaxLength));
    SMWHeader header;
    // A header longer than the bytes at hand may still be arriving.
    if (ReadMWHeader(data + m_position, length, &header) == 0)
        return !m_done && available < kMWHeaderMaxLength ? EStep::NeedMore : EStep::Bad;
    // The header is whole: its length is at least the 23-byte prefix. The
    // record must end within its link, and the link must lead on.
    const uint64_t end = uint64_t(m_position) + uint64_t(header.headerLength) + header.dataLength;
    if (header.link <= m_position || end > header.link)
        return EStep::Bad;
    if (size < header.link)
        return m_done ? EStep::Bad : EStep::NeedMore;
    m_header = header;
    m_length = static_cast<size_t>(end - m_position);
    m_next = static_cast<size_t>(header.link);
    return EStep::Chunk;
}
