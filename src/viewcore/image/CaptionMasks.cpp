/*
 * Finds or draws a caption's mask, keeping the entries ordered by last use.
 */
#include "viewcore/image/CaptionMasks.h"

#include "viewcore/image/ImageOverlays.h"

#include <algorithm>

// The reference holds until the next call, which may reorder or replace entries.
const CTextMask& CCaptionMasks::Get(const std::string& caption, int width, int bandRows, int lineCount)
{
    auto kept = std::find_if(m_entries.begin(), m_entries.end(), [&](const SEntry& e) {
        return e.width == width && e.bandRows == bandRows && e.lineCount == lineCount && e.caption == caption;
    });
    if (kept == m_entries.end()) {
        // The last entry is the one unused longest.
        if (m_entries.size() == kKept)
            m_entries.pop_back();
        m_entries.push_back(
            SEntry{caption, width, bandRows, lineCount, CaptionMask(caption, width, bandRows, lineCount)});
        kept = m_entries.end() - 1;
    }
    // Moves the entry to the front, shifting those before it back by one.
    std::rotate(m_entries.begin(), kept, kept + 1);
    return m_entries.front().mask;
}
