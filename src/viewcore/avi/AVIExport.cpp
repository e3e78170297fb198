/*
 * Turns the images shown during an export into queued AVI frames and works out the progress to
 * display. Begin resets the counts; the first WriteFrame then makes the writer and its queue, and
 * each call composes into a block of that queue, submits it and reads the clock. NextFile shifts
 * the per-file times and image counts that WriteFrame uses for its estimate. Finish clears the
 * active flag before it closes or abandons the queue.
 */
#include "viewcore/avi/AVIExport.h"

#include "viewcore/avi/AVIEncodeQueue.h"
#include "viewcore/avi/AVIFrame.h"
#include "viewcore/image/Dib.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

CAVIExport::CAVIExport() = default;

// Defined here, where CAVIEncodeQueue is a complete type; the header only declares it, and
// unique_ptr could not delete it there.
CAVIExport::~CAVIExport() = default;

// Only differences between two readings mean anything. The steady clock keeps them right when the
// system time is changed.
int64_t CAVIExport::Now() const
{
    if (m_clock)
        return m_clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CAVIExport::SetFiles(std::vector<std::string> files, std::vector<unsigned> images)
{
    m_files = std::move(files);
    m_images = std::move(images);
    // The first file is already the current one, so the first NextFile moves on to index 1.
    m_fileIndex = 0;
}

// Dropping the old queue makes the next WriteFrame build a writer from the settings of that
// moment. The clocks are not started here but at the first frame.
void CAVIExport::Begin(int totalImages, int framePeriodMs, bool progress)
{
    m_queue.reset();
    m_totalImages = totalImages;
    m_framePeriodMs = framePeriodMs;
    m_progress = progress;
    m_imagesWritten = 0;
    m_active = true;
}

std::optional<SAVIProgress> CAVIExport::WriteFrame(const CDib& first, const CDib* second, const CExtraData* extra,
                                                   bool flip, int frameInFile)
{
    if (!m_active.load())
        return std::nullopt;
    if (!m_queue) {
        // Worked out in 64 bits, as 5000 MB is 5242880000 bytes and would overflow 32; the cast
        // below follows the clamp to kMaxSizeLimit. A negative setting becomes 0, which the writer
        // treats as its maximum.
        const int64_t limit = int64_t(std::max(0, m_settings.maxSizeMB)) * 1048576;
        auto writer = std::make_unique<CAVIFile>(
            m_settings.fileName, first.Width(), std::abs(first.Height()) * 2 + kAVIStripRows * m_settings.lines,
            static_cast<uint32_t>(std::min<int64_t>(limit, CAVIFile::kMaxSizeLimit)), m_chooser);
        // The encoder is chosen here, where the chooser may ask the operator;
        // a writer without one refuses every frame.
        writer->ChooseCodec();
        m_queue = std::make_unique<CAVIEncodeQueue>(std::move(writer));
    }
    SAVIFrameInput in;
    in.first = &first;
    in.second = second;
    in.extra = extra;
    in.flip = flip;
    in.altText = m_settings.altText;
    in.altTextValue = m_settings.altTextValue;
    in.lines = m_settings.lines;
    in.strips = &m_strips;
    SAVIQueuedFrame& frame = m_queue->Next();
    // A failed composition returns before Submit, so the block is not queued and the image is not
    // counted.
    if (!ComposeAVIFrame(in, frame.pixels, frame.width, frame.height))
        return std::nullopt;
    frame.time = first.Time;
    frame.milliseconds = first.Milliseconds;
    // -1 lies outside the 1 to 249 ms that CAVIFile takes as a fixed period, so the frame is
    // placed by its time.
    frame.framePeriodMs = m_settings.timeAveraging ? m_framePeriodMs : -1;
    m_queue->Submit();

    const int64_t now = Now();
    // Started after the first frame is composed, so the time the operator spends choosing an
    // encoder is left out.
    if (m_imagesWritten.load() == 0) {
        m_exportStart = now;
        m_fileStart = now;
        m_previousFileImages = 0;
    }
    const int written = ++m_imagesWritten;
    if (!m_progress)
        return std::nullopt;
    SAVIProgress progress;
    progress.range = m_totalImages;
    progress.position = written;
    // Whole seconds: 9999 ms still gives 9, and no text.
    const int64_t elapsed = (now - m_exportStart) / 1000;
    if (elapsed >= 10) {
        const bool previous = m_previousFileImages > 0;
        const double baseSeconds = double(now - (previous ? m_previousFileStart : m_fileStart)) / 1000.0;
        const int baseFrames = frameInFile + (previous ? m_previousFileImages : 0);
        progress.text = "%s " + AVIProgressTimes(elapsed, baseSeconds, baseFrames, m_totalImages, written);
    }
    return progress;
}

std::optional<CAVIExport::SNextFile> CAVIExport::NextFile()
{
    const size_t next = size_t(m_fileIndex) + 1;
    if (next >= m_files.size())
        return std::nullopt;
    m_fileIndex = static_cast<int>(next);
    unsigned before = 0;
    // With counts of 100, 250 and 80, the first call returns file 2 with 100 images before it, the
    // second file 3 with 350. A file without a count adds nothing.
    for (size_t i = 0; i < next && i < m_images.size(); ++i)
        before += m_images[i];
    // The old start has to be saved before the next line replaces it.
    m_previousFileStart = m_fileStart;
    m_fileStart = Now();
    m_previousFileImages = static_cast<int>(before);
    return SNextFile{m_files[next], int(next) + 1, int(m_files.size()), int(before)};
}

std::string CAVIExport::Finish(bool complete)
{
    // No composition starts a frame of this export any more.
    m_active = false;
    std::string failure;
    // There is no queue when no frame was ever written; the result is then empty, as it is after
    // an abandoned export.
    if (m_queue) {
        if (!complete)
            m_queue->Abandon();
        else
            m_queue->Close(failure);
    }
    m_queue.reset();
    m_progress = false;
    return failure;
}

void CAVIExport::OpenTelemetryFile(const std::string& path)
{
    m_telemetryFile = std::make_unique<std::ofstream>(path, std::ios::trunc);
}
