#pragma once

#include "platform/DateTime.h"
#include "viewcore/movie/HistoryRequest.h"
#include "viewcore/rules/SaveHistoryRules.h"

#include <functional>
#include <string>
#include <vector>

class CFrameStatusLine;
class CMainViewMovie;
class CMainViewSite;
class CManualResetEvent;

// One police event the operator ticked: the camera (card x 100 + channel x
// 10 + camera is its code) and the event's span.
struct SPoliceHistoryRequest {
    int32_t Unit = 0;
    int32_t Card = 0;
    int32_t Channel = 0;
    int32_t Camera = 0;
    CDateTime Start;
    CDateTime End;
};

// What one download of the history worker is asked for.
struct SDownloadTarget {
    int Unit = 0;
    int Card = 0;
    int Channel = 0;
    int Camera = 0;
    int CameraCode = 0;
    CDateTime Start;
    CDateTime End;
    int EveryXth = 1; // preview step
};

// The save-history and police branches of the history worker: they fetch
// history images straight into movie files. Each download goes through the
// worker's own download (into the view's movie, transaction lists and text
// table); this class cuts the request into downloads, names and writes the
// files and marks police events downloaded on the unit.
//
// It is handed the parts it uses: the history worker's run event (reset
// means Stop), the site, the movie and the "Frame Status" line. Runs on the
// history worker's thread.
class CSaveHistoryDownload {
public:
    using Download = std::function<SHistoryDownloadResult(const SDownloadTarget& target)>;
    using Message = std::function<void(const std::string& text, const std::string& caption)>;

    static constexpr int kPolicePreviewStep = 50;

    CSaveHistoryDownload(const CManualResetEvent& run, CMainViewSite& site, CMainViewMovie& movie,
                         CFrameStatusLine& status, Download download, Message message);

    // One movie file per camera and period into the request's folder, also
    // for a period without images. A download that the unit or the link cut
    // short is counted apart (Failed): what arrived of it is kept under the
    // period's name marked partial (PartialFileName), and a period of which
    // nothing arrived gets no file. A file that cannot be written (a full
    // disk) is counted apart too (Unwritten) and logged with its path and
    // cause. At the end one message names the folder and lists each failed
    // period and each file not written, or says how many files went to the
    // folder. The number of files written that hold images.
    int SaveHistoryLoop(const SSaveHistoryRequest& request);
    // One movie file per event into the police folder; an event whose file
    // was written whole is marked downloaded on its unit, and a failed
    // download writes no file. A file that cannot be written is logged and,
    // at the end, listed in one message. The number of events marked.
    // requests is emptied, also after a stop.
    int PoliceLoop(std::vector<SPoliceHistoryRequest>& requests);
    // The downloads of the last loop that failed.
    int Failed() const { return m_failed; }
    // The files of the last loop that could not be written.
    int Unwritten() const { return static_cast<int>(m_unwritten.size()); }
    // Writes the view's movie to the police file of the event; true when
    // it was written whole and holds images. A file that could not be
    // written is logged and listed for the loop's message.
    bool SavePoliceFile(const SPoliceHistoryRequest& request);

    // The police folder on this machine.
    static std::string PoliceFolder();
    // The line of the save loop's result that names the folder written to.
    static std::string FolderLine(const std::string& folder);

private:
    bool Stopped() const;
    // Keeps what arrived of a failed download; the line that tells of it.
    std::string KeepPartial(const std::string& camera, const SDownloadTarget& target,
                            const SHistoryDownloadResult& result, const std::string& path);
    // Writes the view's movie to path; true when the file was written whole
    // (also without a frame). A file that could not be written is logged
    // and listed, with what: the camera and period it was to hold.
    bool WriteMovie(const std::string& path, const std::string& what);
    void ClearTableTexts();
    void Tell(const std::string& text) const;

    const CManualResetEvent& m_run;
    CMainViewSite& m_site;
    CMainViewMovie& m_movie;
    CFrameStatusLine& m_status;
    Download m_download;
    Message m_message;
    int m_failed = 0;
    std::vector<std::string> m_unwritten; // each file not written: its path, what, the cause
};
