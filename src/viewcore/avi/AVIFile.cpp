/*
 * Spreads a run of pictures over one or more AVI files and turns periods or time stamps into
 * sample positions. AddFrame and AddPixels differ only in the write function they hand to
 * AddPicture, which checks the size, closes a full file, opens the next one when needed and
 * advances the position. m_output is set only while a file is being written, and m_target holds
 * its temporary file until CloseFile commits it. Errors of the encoder, the file or the codec
 * choice go through Fail, which drops the current file and stops the writer for good.
 */
#include "viewcore/avi/AVIFile.h"

#include "viewcore/image/DibFromBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kLongestFixedPeriodMs = 249;

bool FixedPeriod(int32_t framePeriodMs)
{
    return framePeriodMs >= 1 && framePeriodMs <= kLongestFixedPeriodMs;
}

} // namespace

CAVIFile::CAVIFile(std::string fileName, int width, int height, uint32_t sizeLimit, CodecChooser chooser)
    : m_fileName(std::move(fileName))
    , m_width(width)
    , m_height(height)
    , m_sizeLimit(sizeLimit == 0 ? kMaxSizeLimit : std::min(sizeLimit, kMaxSizeLimit))
    , m_chooser(std::move(chooser))
{
}

CAVIFile::~CAVIFile()
{
    Close();
}

// 999 / p + 1 is 1000 / p rounded up: 40 ms gives 25, 33 ms gives 31, and 1 ms gives 1000.
int CAVIFile::RateFor(int32_t framePeriodMs)
{
    return FixedPeriod(framePeriodMs) ? 999 / framePeriodMs + 1 : kTimeRate;
}

std::string CAVIFile::NumberedName(const std::string& fileName, int number)
{
    if (number <= 1)
        return fileName;
    const size_t slash = fileName.find_last_of('/');
    size_t dot = fileName.find_last_of('.');
    // A dot before the last slash belongs to a folder: number 2 of "/a.b/movie" is "/a.b/movie_2",
    // while "movie.avi" becomes "movie_2.avi".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        dot = fileName.size();
    return fileName.substr(0, dot) + "_" + std::to_string(number) + fileName.substr(dot);
}

// Returns false so that callers can return its result directly. Files completed earlier stay in
// m_files.
bool CAVIFile::Fail(std::string reason)
{
    m_ok = false;
    m_error = std::move(reason);
    DiscardFile();
    return false;
}

void CAVIFile::DiscardFile()
{
    // The encoder goes first, as its destructor closes the temporary file that the target then
    // discards.
    m_output.reset();
    m_target.Discard();
}

bool CAVIFile::OpenFile(int32_t framePeriodMs)
{
    // Comes before the target is opened, so a cancelled choice creates no file.
    if (!ChooseCodec())
        return false;
    const std::string name = NumberedName(m_fileName, m_fileNumber);
    // The encoder writes the file under a name of its own beside the final
    // one, so that an export that fails leaves no half-written movie behind.
    if (!m_target.Open(name, 0644))
        return Fail(m_target.GetError());
    m_output = std::make_unique<AVIEncoder>();
    std::string error;
    // The rate follows from the period of the file's first picture and holds until the file is
    // closed.
    if (!m_output->Open(m_target.TemporaryPath(), *m_codec, m_width, m_height, RateFor(framePeriodMs), error))
        return Fail(error);
    return true;
}

// Needs an open m_output. The encoder has to finish and let go of the file before Commit gives it
// its final name, and the name is listed only after that.
bool CAVIFile::CloseFile()
{
    std::string error;
    if (!m_output->Finish(m_bytesWritten, error))
        return Fail(error);
    m_output.reset();
    const std::string name = NumberedName(m_fileName, m_fileNumber);
    if (!m_target.Commit())
        return Fail("cannot put the movie in place as " + name + ": " + m_target.GetError());
    m_files.push_back(name);
    return true;
}

void CAVIFile::Abandon()
{
    // Records no reason, so LastError() keeps whatever it held.
    DiscardFile();
    m_ok = false;
}

bool CAVIFile::Close()
{
    if (m_output)
        CloseFile();
    // Also false for an earlier failure, even when no file is open now.
    return m_ok;
}

bool CAVIFile::AddFrame(const CDib& frame, const CDateTime& time, int32_t milliseconds, int32_t framePeriodMs)
{
    if (!m_ok)
        return false;
    CDib bits;
    // A picture that cannot be converted is refused on its own; the writer stays ok for the next.
    if (!DIBFromBitmap(frame, bits))
        return false;
    // m_output is looked up when the lambda runs, because AddPicture may just have opened the
    // first file or replaced the encoder.
    return AddPicture(
        bits.Width(), bits.Height(), time, milliseconds, framePeriodMs,
        [&](int64_t position, std::string& error) { return m_output->Write(bits, position, m_bytesWritten, error); });
}

bool CAVIFile::AddPixels(const uint32_t* pixels, int width, int height, const CDateTime& time, int32_t milliseconds,
                         int32_t framePeriodMs)
{
    if (!m_ok || !pixels || width <= 0 || height <= 0)
        return false;
    return AddPicture(width, height, time, milliseconds, framePeriodMs, [&](int64_t position, std::string& error) {
        return m_output->Write(pixels, position, m_bytesWritten, error);
    });
}

bool CAVIFile::ChooseCodec()
{
    if (!m_ok)
        return false;
    // Asked once: the choice is kept for all later files. A missing chooser counts as a cancelled
    // choice.
    if (!m_codec) {
        const std::vector<SAVICodec> codecs = AvailableAVICodecs(m_width, m_height);
        if (codecs.empty())
            return Fail("no video encoder available for AVI files");
        m_codec = m_chooser ? m_chooser(codecs) : std::nullopt;
        if (!m_codec)
            return Fail("no codec chosen");
    }
    return true;
}

bool CAVIFile::AddPicture(int width, int height, const CDateTime& time, int32_t milliseconds, int32_t framePeriodMs,
                          const std::function<bool(int64_t, std::string&)>& write)
{
    // A negative size is still open and is fixed by the first picture. A picture of another size
    // is refused without ending the export.
    if ((m_width >= 0 && width != m_width) || (m_height >= 0 && height != m_height))
        return false;
    m_width = width;
    m_height = height;

    // Tested before writing, so the picture that reaches the limit still goes into the old file
    // and the one after it opens the new. The count includes the encoder's allowance per packet.
    if (m_output && m_bytesWritten >= m_sizeLimit) {
        if (!CloseFile())
            return false;
        ++m_fileNumber;
        // A file of that name from an older export is no part of this one.
        std::remove(NumberedName(m_fileName, m_fileNumber).c_str());
        m_bytesWritten = 0;
        m_samplePosition = 0;
    }
    if (!m_output) {
        // The first frame of a file sits at its start.
        m_lastTime = time;
        m_lastMilliseconds = milliseconds;
        if (!OpenFile(framePeriodMs))
            return false;
    }

    // Milliseconds since the picture before: from second 0, 960 ms to second 1, 40 ms it is 1000 +
    // 40 - 960 = 80. It stays 0 when the time runs backwards.
    int64_t step = 0;
    if (framePeriodMs > 0)
        step = framePeriodMs;
    else if (m_lastTime <= time)
        step = std::llround((time - m_lastTime) / CDateTime::kSecond) * 1000 + milliseconds - m_lastMilliseconds;
    // Updated even when the picture is skipped below, so the next step is measured from this one.
    m_lastTime = time;
    m_lastMilliseconds = milliseconds;

    // A repeat, or a frame older than the one before, has no place of its own.
    if (m_samplePosition > 0 && step <= 0)
        return true;
    // Adds the positions left empty at 40 ms each, as the increment after the last write already
    // covers one. The integer division gives 0 for a step of 40, 1 for 80 and 0 for 69; from 70 on
    // a position is skipped.
    if (!FixedPeriod(framePeriodMs))
        m_samplePosition += (step - 30) / 40;
    std::string error;
    if (!write(m_samplePosition, error))
        return Fail(error);
    // Now the next free position, so a value above 0 also says that the file already has a
    // picture.
    ++m_samplePosition;
    return true;
}
