#pragma once

#include "platform/DateTime.h"
#include "viewcore/avi/AVIFile.h"
#include "viewcore/avi/AVIFrame.h"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CAVIEncodeQueue;
class CDib;
class CExtraData;

// The choices of the "Save AVI File" dialog.
struct SAVIExportSettings {
    std::string fileName;
    bool altText = false;
    std::string altTextValue;
    int lines = 0; // additional text strips
    int maxSizeMB = 0;
    bool timeAveraging = false;
};

// What the status bar's progress control shows after a frame: its range and
// position, and from 10 s on its caption with the export's times (empty
// before).
struct SAVIProgress {
    int range = 0;
    int position = 0;
    std::string text;
};

// One AVI export of the main view: its settings, the movie files of an
// export of files, the counts and clocks of its progress, and its writer.
// The composition hands it every shown image; it composes the AVI frame once
// into a kept block and queues it for the encoder's own thread, and returns
// the progress to show as a value. The playback worker steps it through the
// files and ends it.
//
// Threads: set up on the interface thread before the playback worker
// starts; WriteFrame on the thread that composes (the interface thread);
// NextFile and Finish on the playback worker while the composition waits on
// it. Active() may be read anywhere.
class CAVIExport {
public:
    using Clock = std::function<int64_t()>;

    CAVIExport();
    ~CAVIExport();
    CAVIExport(const CAVIExport&) = delete;
    CAVIExport& operator=(const CAVIExport&) = delete;

    // ---- set-up (interface thread) ----------------------------------------------
    void SetSettings(const SAVIExportSettings& settings) { m_settings = settings; }
    const SAVIExportSettings& Settings() const { return m_settings; }
    // The movie files of an export of files and their image counts; none for
    // the current movie.
    void SetFiles(std::vector<std::string> files, std::vector<unsigned> images);
    const std::vector<std::string>& Files() const { return m_files; }
    // The export's clock in milliseconds; a steady clock unless replaced.
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    // Asked once for the encoder, at the first frame.
    void SetCodecChooser(CAVIFile::CodecChooser chooser) { m_chooser = std::move(chooser); }
    // Starts an export of totalImages images: with time averaging each frame
    // takes framePeriodMs, else its time places it. progress: the status
    // bar's control follows the frames written.
    void Begin(int totalImages, int framePeriodMs, bool progress);
    bool Active() const { return m_active.load(); }

    // ---- frames (the composing thread) ------------------------------------------
    // Composes the AVI frame of the image (the export's texts, Flip Video as
    // given) and queues it; at the first frame the writer is made for its
    // size and asked for its encoder. frameInFile: the movie frame shown,
    // for the remaining-time estimate. None when no export runs or the
    // frame could not be made, and while the progress control is off; a
    // frame the writer refuses is its own business (Finish reports it).
    std::optional<SAVIProgress> WriteFrame(const CDib& first, const CDib* second, const CExtraData* extra, bool flip,
                                           int frameInFile);
    int ImagesWritten() const { return m_imagesWritten.load(); }
    int TotalImages() const { return m_totalImages; }

    // ---- the playback worker ----------------------------------------------------
    // The next movie file of an export of files: its name, its number and
    // the number of files (from 1), and the images of the files before it.
    struct SNextFile {
        std::string name;
        int number = 0;
        int files = 0;
        int imagesBefore = 0;
    };
    // Moves on to the next movie file; none after the last.
    std::optional<SNextFile> NextFile();
    // Ends the export: complete writes what is queued and closes the writer,
    // else its unfinished file is dropped. The reason when the movie could
    // not be written; empty otherwise.
    std::string Finish(bool complete);

    // ---- the telemetry rows ------------------------------------------------------
    // The telemetry rows of the frames written go to a text file while the
    // export runs (the AVI command opens it where its folder is; Stop and the
    // export's end close it). Interface thread, and the playback worker at
    // the export's end.
    void OpenTelemetryFile(const std::string& path);
    void CloseTelemetryFile() { m_telemetryFile.reset(); }
    // Null while no file is open.
    std::ostream* TelemetryFile() { return m_telemetryFile.get(); }

private:
    int64_t Now() const;

    SAVIExportSettings m_settings;
    std::vector<std::string> m_files;
    std::vector<unsigned> m_images;
    Clock m_clock;
    CAVIFile::CodecChooser m_chooser;
    std::atomic<bool> m_active{false};
    bool m_progress = false;
    int m_framePeriodMs = 1000;
    int m_totalImages = 0;
    std::atomic<int> m_imagesWritten{0};
    int m_fileIndex = 0;
    // Milliseconds of the clock: the export's start, the start of the movie
    // file being played and of the one before it; the images of the files
    // before the one being played.
    int64_t m_exportStart = 0;
    int64_t m_fileStart = 0;
    int64_t m_previousFileStart = 0;
    int m_previousFileImages = 0;
    CAVIStripCache m_strips;
    std::unique_ptr<CAVIEncodeQueue> m_queue;
    std::unique_ptr<std::ofstream> m_telemetryFile;
};
