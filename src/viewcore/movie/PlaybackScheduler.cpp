/*
 * Chooses the next frame from clock values passed in. In real time a frame is due at m_base plus
 * its scaled offset. Start sets that base; the caller then repeats Next and, after a Show step,
 * Shown, which moves the base after jumps and non-negative rates so that real time resumes from
 * the frame on view.
 */
#include "viewcore/movie/PlaybackScheduler.h"

#include <algorithm>

SPlayFactor PlayFactor(int rate)
{
    // Rate -4 turns an offset of 8000 ms into 2000; rate -103 turns 1000 ms into 3000.
    if (rate <= -2 && rate >= -98)
        return {-rate, 1};
    if (rate <= -102 && rate >= -199)
        return {1, -(rate + 100)};
    return {};
}

void CPlaybackScheduler::Start(std::vector<int64_t> offsets, int current, int64_t now)
{
    m_offsets = std::move(offsets);
    m_factor = SPlayFactor();
    m_base = now - Scaled(current);
    m_lastShown.reset();
    m_loopAt.reset();
    m_rebaseOnShow = false;
}

void CPlaybackScheduler::RemoveFrame(int n)
{
    if (n >= 1 && n <= FrameCount())
        m_offsets.erase(m_offsets.begin() + (n - 1));
}

int64_t CPlaybackScheduler::Scaled(int frame) const
{
    if (m_offsets.empty())
        return 0;
    const int64_t offset = m_offsets[static_cast<size_t>(std::clamp(frame, 1, FrameCount()) - 1)];
    return offset * m_factor.slower / m_factor.faster;
}

CPlaybackScheduler::SStep CPlaybackScheduler::Next(int rate, int current, int absoluteJump, int relativeJump,
                                                   int64_t now)
{
    const int count = FrameCount();
    if (count == 0)
        return {SStep::Stop, 0, 0};
    const bool jump = absoluteJump != 0 || relativeJump != 0;
    if (rate >= 0 || jump) {
        m_loopAt.reset();
        m_rebaseOnShow = true;
        if (!jump && m_lastShown && now - *m_lastShown < rate)
            return {SStep::Wait, 0, rate - (now - *m_lastShown)};
        int k = std::clamp(current, 1, count);
        if (absoluteJump == 1)
            k = 1;
        else if (absoluteJump == -1)
            k = count;
        // Applied after the absolute jump, so the two combine: first frame plus 2 gives frame 3.
        if (relativeJump != 0)
            k = std::clamp(k + relativeJump, 1, count);
        // A jump shows its target; otherwise the frame after the current
        // one, and frame 1 after the last.
        if (!jump)
            k = current < count ? current + 1 : 1;
        return {SStep::Show, k, 0};
    }

    m_rebaseOnShow = false;
    const SPlayFactor factor = PlayFactor(rate);
    if (!(factor == m_factor)) {
        // The new factor must be set before Scaled is called, so that the current frame stays at
        // the present moment.
        m_factor = factor;
        m_base = now - Scaled(current);
    }
    if (current >= count) {
        // Set once per loop, or repeated calls would keep pushing the pause back.
        if (!m_loopAt)
            m_loopAt = m_lastShown ? now + kLoopPause : now;
        if (now < *m_loopAt)
            return {SStep::Wait, 0, *m_loopAt - now};
        m_loopAt.reset();
        m_base = now - Scaled(1);
        return {SStep::Show, 1, 0};
    }
    int next = std::max(current, 0) + 1;
    // With offsets 0, 40, 80 and 120, base 1000, time 1090 and frame 1 current, frame 3 is chosen:
    // it was due at 1080, frame 4 is not until 1120.
    while (next < count && m_base + Scaled(next + 1) <= now)
        ++next;
    const int64_t due = m_base + Scaled(next);
    if (due > now)
        return {SStep::Wait, 0, due - now};
    return {SStep::Show, next, 0};
}

void CPlaybackScheduler::Shown(int frame, int64_t now)
{
    m_lastShown = now;
    if (m_rebaseOnShow)
        m_base = now - Scaled(frame);
}
