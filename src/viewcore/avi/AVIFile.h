#pragma once

#include "platform/DateTime.h"
#include "platform/ReplacingFile.h"
#include "viewcore/avi/AVICodecList.h"
#include "viewcore/avi/AVIEncoder.h"
#include "viewcore/image/Dib.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Writes the frames of an AVI export. Every frame is converted to 24 bits,
// compressed with the encoder the operator picks once, and placed either at
// a fixed frame rate or by its time stamp at 25 frames per second; when a
// file reaches the size limit the next frame starts a new one (movie.avi,
// movie_2.avi, ...). Each file is written under a temporary name and takes
// its own name only when it was closed complete.
//
// After the first failure (or a cancelled codec choice) the writer is not
// ok and refuses every further frame; LastError() says why. Nothing is shown
// to the operator by the writer itself.
class CAVIFile {
public:
    // Called at the first file with the encoders available for the frame
    // size; returns the chosen encoder's name, or nothing when the operator
    // cancels.
    using CodecChooser = std::function<std::optional<std::string>(const std::vector<SAVICodec>&)>;

    static constexpr uint32_t kMaxSizeLimit = 4194304000u; // 4000 MB
    static constexpr int kTimeRate = 25;                   // frames per second when placing by time

    // width or height below 0 takes the first frame's; sizeLimit in bytes
    // per file. 0 asks for no limit, but a file of the AVI 1.0 form cannot
    // pass 4 GiB, so it is split at kMaxSizeLimit all the same.
    CAVIFile(std::string fileName, int width, int height, uint32_t sizeLimit, CodecChooser chooser);
    CAVIFile(const CAVIFile&) = delete;
    CAVIFile& operator=(const CAVIFile&) = delete;
    virtual ~CAVIFile();

    // true when the frame was taken (written, or skipped as a repeat of the
    // previous frame's time); false when it was refused (not ok, no picture,
    // a size other than the movie's) or writing failed. framePeriodMs from 1
    // to 249 places the frames at that fixed period, anything else by time.
    virtual bool AddFrame(const CDib& frame, const CDateTime& time, int32_t milliseconds, int32_t framePeriodMs);
    // The same for width x height pixels 0x00RRGGBB, top row first, which
    // go to the encoder as they lie.
    bool AddPixels(const uint32_t* pixels, int width, int height, const CDateTime& time, int32_t milliseconds,
                   int32_t framePeriodMs);
    // Asks for the encoder now rather than at the first frame (the chooser
    // may need the interface thread while frames are written elsewhere);
    // false when none is available or none was chosen (the writer is then
    // not ok). The frame size given to the constructor must be known.
    bool ChooseCodec();
    virtual bool IsOK() const { return m_ok; }

    // Finishes the current file and gives it its name; false when that
    // failed (the writer is then not ok). The destructor closes a file left
    // open, without a report.
    bool Close();
    // Drops the file being written, so that nothing of it is left; the
    // files completed before stay. The writer is then not ok.
    void Abandon();

    const std::string& LastError() const { return m_error; }
    uint32_t SizeLimit() const { return m_sizeLimit; }
    // The names of the files completed so far, in order.
    const std::vector<std::string>& Files() const { return m_files; }

    // The stream rate for a frame period: 25, or 999 / p + 1 for a fixed one.
    static int RateFor(int32_t framePeriodMs);
    // The name of file number n (1 is the name itself).
    static std::string NumberedName(const std::string& fileName, int number);

private:
    bool Fail(std::string reason);
    // Places a picture of width x height and has write put it at its sample
    // position; the size must be the movie's.
    bool AddPicture(int width, int height, const CDateTime& time, int32_t milliseconds, int32_t framePeriodMs,
                    const std::function<bool(int64_t, std::string&)>& write);
    bool OpenFile(int32_t framePeriodMs);
    bool CloseFile();
    void DiscardFile();

    std::string m_fileName;
    int m_width;
    int m_height;
    uint32_t m_sizeLimit;
    CodecChooser m_chooser;
    std::optional<std::string> m_codec;   // chosen at the first file
    std::unique_ptr<AVIEncoder> m_output; // the current file, null between files
    CReplacingFile m_target;              // where the current file is written
    int64_t m_samplePosition = 0;
    bool m_ok = true;
    CDateTime m_lastTime;
    int32_t m_lastMilliseconds = 0;
    uint64_t m_bytesWritten = 0;
    int m_fileNumber = 1;
    std::string m_error;
    std::vector<std::string> m_files;
};
