#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// How a play rate scales the frames' recorded offsets: rate -1 real time,
// -2 to -98 faster by -rate, -102 to -199 slower by -(rate + 100), any other
// negative rate real time. Offsets are divided by faster and multiplied by
// slower.
struct SPlayFactor {
    int faster = 1;
    int slower = 1;
    bool operator==(const SPlayFactor&) const = default;
};
SPlayFactor PlayFactor(int rate);

// Decides which movie frame playback shows next and when, from the play
// rate, the current frame, the pending jumps and a millisecond clock the
// caller reads (so the timing is tested on a fake clock). Rate 0 shows the
// frames one after the other without a wait, a positive rate waits that
// many milliseconds between frames, a negative rate follows the frames'
// recorded times (PlayFactor). In real time a frame whose successor is
// already due is skipped, so a slow display never delays the clock; at the
// end of the movie frame 1 follows 2000 ms later. Frame numbers are 1-based.
class CPlaybackScheduler {
public:
    static constexpr int64_t kLoopPause = 2000;

    struct SStep {
        enum EKind { Show, Wait, Stop } kind = Stop;
        int frame = 0;    // Show: the frame
        int64_t wait = 0; // Wait: milliseconds until the next decision is due
    };

    // offsets: milliseconds of frames 1, 2, ... from frame 1; current: the
    // frame shown when playback starts (0: none).
    void Start(std::vector<int64_t> offsets, int current, int64_t now);
    // Frame n was dropped from the movie.
    void RemoveFrame(int n);
    int FrameCount() const { return static_cast<int>(m_offsets.size()); }

    // absoluteJump: 1 first frame, -1 last frame, 0 none; relativeJump:
    // frames to move. A jump is shown at once, whatever the rate.
    SStep Next(int rate, int current, int absoluteJump, int relativeJump, int64_t now);
    // The frame the last step named has been shown (or dropped).
    void Shown(int frame, int64_t now);

private:
    int64_t Scaled(int frame) const;

    std::vector<int64_t> m_offsets;
    SPlayFactor m_factor;
    int64_t m_base = 0;
    std::optional<int64_t> m_lastShown;
    std::optional<int64_t> m_loopAt;
    bool m_rebaseOnShow = false;
};
