#pragma once

#include "Fields.h"
#include "platform/DateTime.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The history a unit holds for its cameras: a run of frames at a fixed
// spacing from a start time, each a chunk as a unit records it (wavelet
// fields in a bitmap wrapper, made with the codec, or a JPEG record around
// the given JPEG file), and the file the unit gathers for a request.
struct SSimHistoryImages {
    bool present = false;
    CDateTime start;
    int startMilliseconds = 0;
    unsigned count = 0;
    unsigned spacingMs = 40;
    int width = 64;
    int height = 48;
    int quality = 60;
    unsigned fields = 1;  // 1 or 2 wavelet fields a frame
    bool swapped = false; // the field marked A comes first
    std::string caption = "%s Yard";
    Bytes jpeg;              // not empty: JPEG records around these bytes
    bool halfHeight = false; // JPEG records flagged as one half-height field
    uint64_t limitBytes = 0; // over the request's download size, when not 0
    // The cameras (card x 100 + channel x 10 + camera) that hold this
    // history; empty: every camera. "%c" in the caption is the camera asked.
    std::vector<unsigned> cameras;

    // Each frame's payload is encoded once and kept (connections run on
    // threads of their own; copies of the description share it).
    // A unit that goes on recording: count follows the unit's clock (the
    // frames from start up to its time now).
    bool untilNow = false;

    // Each frame's payload is encoded when first asked for and kept, up to a
    // bound (connections run on threads of their own; copies of the
    // description share it).
    struct SPayloads {
        std::mutex lock;
        std::map<unsigned, std::shared_ptr<const Bytes>> frames;
    };
    std::shared_ptr<SPayloads> payloads = std::make_shared<SPayloads>();

    // The last file gathered and the request it was gathered for: the same
    // request again (a client's repeated pass, a benchmark's) is served the
    // same bytes without gathering them again.
    struct SLastFile {
        std::mutex lock;
        std::string request;
        std::shared_ptr<const Bytes> file;
        unsigned images = 0;
        bool cut = false;
        CDateTime restartTime;
        int restartMilliseconds = 0;
    };
    std::shared_ptr<SLastFile> lastFile = std::make_shared<SLastFile>();
};

// Frame i (from 0): its time and milliseconds (tens).
void SimFrameTime(const SSimHistoryImages& images, unsigned i, CDateTime& time, int& milliseconds);
// The number of frames from the start up to the time (none before it).
unsigned SimFramesUntil(const SSimHistoryImages& images, const CDateTime& time);
// The frame nearest the time, before or after it; false when there is none.
bool SimNearestFrame(const SSimHistoryImages& images, const CDateTime& time, int milliseconds, unsigned& frame);
// The chunk of frame i with the given link.
Bytes SimFrameChunk(const SSimHistoryImages& images, unsigned i, uint64_t link);

// The file a unit gathers for the interval: every frame from start to end
// whose time is at least interval ms after the last one taken, each chunk
// linked to the file offset of its end. The file stops before it would pass
// limit bytes (none when 0); then restart holds the last frame's time.
struct SSimHistoryFileBuilt {
    Bytes file;
    unsigned images = 0;
    bool cut = false;
    CDateTime restartTime;
    int restartMilliseconds = 0;
};
SSimHistoryFileBuilt BuildSimHistoryFile(const SSimHistoryImages& images, const CDateTime& start, int startMs,
                                         const CDateTime& end, int endMs, unsigned interval, uint64_t limit);
