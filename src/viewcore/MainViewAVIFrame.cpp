// The main view's writing of AVI frames during an export.
#include "viewcore/MainViewCore.h"

#include "platform/MessagePump.h"
#include "viewcore/AVIFile.h"
#include "viewcore/AVIFrame.h"

#include <chrono>

namespace {

// The steady clock is used because the export only takes differences of it, which a change of the
// system time must not bend.
int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Returns false, with no counter changed, when there is no writer or the frame cannot be composed
// or converted.
bool CMainViewCore::WriteAVIFrame(const CDib& first, const CDib* second, CAVIFile* writer)
{
    if (!writer)
        return false;
    SAVIFrameInput in;
    in.first = &first;
    in.second = second;
    in.extra = &m_extraData;
    in.flip = m_frame.FlipVideo();
    in.altText = m_bAVIAltText;
    in.altTextValue = m_strAVIAltText;
    in.lines = m_nAVILines;
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    CDib frame;
    if (!ComposeAVIFrame(in, pixels, width, height) || !AVIFrameToDib(pixels, width, height, frame))
        return false;
    writer->AddFrame(frame, first.Time, first.Milliseconds, m_bAVITimeAveraging ? m_nAVIFramePeriodMs : -1);

    // Read after AddFrame, so the writing of the very first frame is not part of the elapsed time.
    const int64_t now = m_aviClock ? m_aviClock() : SteadyMilliseconds();
    if (m_nAVIImagesWritten == 0) {
        m_nAVIExportStart = now;
        m_nAVIFileStart = now;
        m_nAVIPreviousFileImages = 0;
    }
    ++m_nAVIImagesWritten;
    if (m_bAVIProgress) {
        const int64_t elapsed = (now - m_nAVIExportStart) / 1000;
        if (elapsed >= 10) {
            const bool previous = m_nAVIPreviousFileImages > 0;
            // When the previous file holds images, the rate is measured over that file and the
            // current one together. With the previous file begun at 20000 and now at 80000, 60.0
            // seconds are set against m_nFrame plus that file's images.
            const double baseSeconds = double(now - (previous ? m_nAVIPreviousFileStart : m_nAVIFileStart)) / 1000.0;
            const int baseFrames = m_nFrame.load() + (previous ? m_nAVIPreviousFileImages : 0);
            m_frame.SetProgressText("%s " + AVIProgressTimes(elapsed, baseSeconds, baseFrames, m_nAVITotalImages,
                                                             m_nAVIImagesWritten));
        }
        m_frame.SetProgress(m_nAVITotalImages, m_nAVIImagesWritten);
        PumpMessages();
    }
    return true;
}
