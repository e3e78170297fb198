#pragma once

#include "viewcore/image/TextMask.h"

#include <string>
#include <vector>

// The masks of the captions drawn last (CaptionMask in ImageOverlays.h),
// drawn again only for a caption, size or line count not among them: the
// frames a camera sends within one second carry the same caption, and
// drawing its text costs more than placing a small cell. It keeps one mask
// for each cell of the largest layout and a few more. One object per drawing
// thread.
class CCaptionMasks {
public:
    const CTextMask& Get(const std::string& caption, int width, int bandRows, int lineCount);

private:
    static constexpr size_t kKept = 16;
    struct SEntry {
        std::string caption;
        int width = 0;
        int bandRows = 0;
        int lineCount = 0;
        CTextMask mask;
    };
    std::vector<SEntry> m_entries; // the one used last first
};
