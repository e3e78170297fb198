#pragma once

#include "codec/MWHeader.h"

#include <cstddef>
#include <cstdint>

// Cuts the chunks out of a history file while it arrives. The unit's links
// are absolute: each chunk's link is the file offset of the end of its
// record, where the next chunk begins. A header is read only once margin
// bytes beyond the chunk start have arrived (none once the transfer is
// done), so a header is never read from a partial buffer while data still
// come in.
class CHistoryChunkCutter {
public:
    static constexpr size_t kMargin = 500;

    enum class EStep {
        NeedMore, // wait for more bytes (or, once done, nothing is left)
        Chunk,    // the chunk at Position(), ChunkLength() bytes
        Bad,      // a header that cannot be read, or a link or length that does not fit
    };

    void Reset();
    // The transfer has ended: no margin is waited for any more.
    void SetTransferDone() { m_done = true; }
    bool TransferDone() const { return m_done; }

    // Looks at the chunk at the current position of the size bytes received
    // so far. After Chunk the caller takes the chunk and calls Advance.
    EStep Next(const uint8_t* data, size_t size);
    void Advance() { m_position = m_next; }

    size_t Position() const { return m_position; }
    size_t ChunkLength() const { return m_length; }
    const SMWHeader& Header() const { return m_header; }

private:
    size_t m_position = 0;
    size_t m_next = 0;
    size_t m_length = 0;
    bool m_done = false;
    SMWHeader m_header;
};
