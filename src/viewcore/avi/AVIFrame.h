#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDib;
class CExtraData;

// Text strips of AVI frames, drawn once and kept while their texts recur:
// the empty strip and a movie's text lines change seldom from frame to
// frame, the caption with every frame. Holds at most kStrips, dropping the
// one used longest ago. One thread at a time.
class CAVIStripCache {
public:
    static constexpr size_t kStrips = 64;

    // The strip of text, width x kAVIStripRows pixels 0x00RRGGBB, top row
    // first; null when it cannot be drawn.
    const std::vector<uint32_t>* Strip(const std::string& text, int width);

private:
    struct SEntry {
        std::string text;
        int width = 0;
        uint64_t used = 0;
        std::vector<uint32_t> pixels;
    };
    std::vector<SEntry> m_entries;
    uint64_t m_clock = 0;
};

// What an AVI frame is composed of: the image's two fields (the second may
// be missing), the image's extra data, and the export's text choices.
struct SAVIFrameInput {
    const CDib* first = nullptr;
    const CDib* second = nullptr;
    const CExtraData* extra = nullptr;
    bool flip = false;
    bool altText = false;
    std::string altTextValue;
    int lines = 0; // additional text strips, 0 to 200
    // Where the strips are kept between frames; none draws each afresh.
    CAVIStripCache* strips = nullptr;
};

inline constexpr int kAVIStripRows = 24;
inline constexpr int kAVICaptionLeft = 60;

// The frame of an AVI export, W x (2H + 24 L) pixels as 0x00RRGGBB, top row
// first, from a first field of W x H: the interlaced picture (the first
// field's row, then the second field's, or the first again), its last 48
// rows a white band holding the caption strip from column 60, the
// telemetry panel and the GPS lines, then the L text strips with the
// image's text lines. False when the fields have no pixels or the frame
// cannot be made.
bool ComposeAVIFrame(const SAVIFrameInput& in, std::vector<uint32_t>& pixels, int& width, int& height);

// The frame as a 24-bit bitmap for the writer.
bool AVIFrameToDib(const std::vector<uint32_t>& pixels, int width, int height, CDib& dib);

// The export's time text, appended to the progress control's caption: the
// time taken, the time remaining and the total; empty before 10 seconds.
// baseSeconds and baseFrames give the rate of the remaining estimate.
std::string AVIProgressTimes(int64_t elapsedSeconds, double baseSeconds, int baseFrames, int totalImages,
                             int imagesWritten);
