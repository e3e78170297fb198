/*
 * Turns requests for history images into movie files. Both loops work through the one shared
 * movie: clear it, let the download callback fill it, write it out, then clear the table texts, so
 * the order of these steps matters. SaveHistoryLoop cuts each camera's span into periods and keeps
 * what arrived of a failed one; PoliceLoop writes one file per event and marks the event on its
 * record. WriteMovie collects the files that could not be written, and each loop reports them in
 * one message at its end. A stop is seen between downloads, by asking the run event.
 */
#include "viewcore/workers/SaveHistoryDownload.h"

#include "platform/AppLog.h"
#include "platform/DataRoot.h"
#include "protocol/UnitDirectory.h"
#include "site/records/RecordPoliceData.h"
#include "site/model/SystemData.h"
#include "platform/ManualResetEvent.h"
#include "viewcore/workers/FrameStatusLine.h"
#include "viewcore/workers/MainViewMovie.h"
#include "viewcore/workers/MainViewSite.h"

#include <filesystem>
#include <sys/stat.h>

namespace {

const char* const kSaveCaption = "Save History Images";
// The lines the loop's message lists of each kind.
constexpr size_t kListed = 20;

// The lines under a heading of the loop's message.
std::string ListedLines(const std::vector<std::string>& lines)
{
    // Each line brings its own leading line break, so the result can follow a heading directly.
    // With 23 lines the first 20 are listed, then "... and 3 more."; an empty list gives an empty
    // text.
    std::string text;
    for (size_t i = 0; i < lines.size() && i < kListed; ++i)
        text += "\n- " + lines[i];
    if (lines.size() > kListed)
        text += "\n- ... and " + std::to_string(lines.size() - kListed) + " more.";
    return text;
}

// The camera and span a file holds, as the loop's message names them.
std::string SpanOf(const std::string& camera, const CDateTime& start, const CDateTime& end)
{
    // The end shows only its time of day, so a span that passes midnight does not show the later
    // date.
    return camera + ", " + start.Format("%d/%m/%Y %H:%M:%S") + " to " + end.Format("%H:%M:%S");
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    // True for a folder of that name as well; a path that stat cannot reach for another reason
    // counts as absent.
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

CSaveHistoryDownload::CSaveHistoryDownload(const CManualResetEvent& run, CMainViewSite& site, CMainViewMovie& movie,
                                           CFrameStatusLine& status, Download download, Message message)
    : m_run(run)
    , m_site(site)
    , m_movie(movie)
    , m_status(status)
    , m_download(std::move(download))
    , m_message(std::move(message))
{
}

std::string CSaveHistoryDownload::PoliceFolder()
{
    return MapWindowsPath(SaveHistory::kPoliceDirectory);
}

bool CSaveHistoryDownload::Stopped() const
{
    return !m_run.IsSet();
}

void CSaveHistoryDownload::Tell(const std::string& text) const
{
    if (m_message)
        m_message(text, kSaveCaption);
}

void CSaveHistoryDownload::ClearTableTexts()
{
    m_movie.SetTexts({});
}

// Returns the line for the loop's closing message in each case. With 40 of 120 announced images it
// says "40 of 120 images arrived" and then the partial file's name. If that file cannot be
// written, WriteMovie lists it too, so the period appears under both headings of the message.
std::string CSaveHistoryDownload::KeepPartial(const std::string& camera, const SDownloadTarget& target,
                                              const SHistoryDownloadResult& result, const std::string& path)
{
    const std::string span = SpanOf(camera, target.Start, target.End);
    std::string line = span + ", from " + IUnitDirectory::DescribeUnit(target.Unit) + ": ";
    if (result.frames == 0)
        return line + "nothing arrived, no file was written";
    line += std::to_string(result.frames) + " of " + std::to_string(result.announced) + " images arrived, ";
    const std::string partial = SaveHistory::PartialFileName(path);
    if (!WriteMovie(partial, span))
        return line + "but they could not be written";
    return line + "kept as \"" + std::filesystem::path(partial).filename().string() + "\"";
}

// True does not mean that the file holds images: a movie without a frame passes too. Callers that
// count files therefore look at FrameCount themselves.
bool CSaveHistoryDownload::WriteMovie(const std::string& path, const std::string& what)
{
    std::string error;
    // A movie without a frame is written whole, and said not to be saved.
    if (m_movie.Write(path, &error) || error == CMWFBuildFile::kNoFrame)
        return true;
    const std::string line = path + " (" + what + ", " + std::to_string(m_movie.FrameCount()) + " images): " + error;
    m_unwritten.push_back(line);
    WriteAppLog("The history file " + line + ".");
    return false;
}

int CSaveHistoryDownload::SaveHistoryLoop(const SSaveHistoryRequest& request)
{
    CSystemData* system = m_site.System();
    const std::string folder = MapWindowsPath(request.Directory);
    int written = 0;
    // Both results belong to one loop run, so they start afresh here. Cameras skipped below get a
    // message of their own and enter neither.
    m_failed = 0;
    m_unwritten.clear();
    std::vector<std::string> failures;
    for (const std::string& name : request.Cameras) {
        if (Stopped())
            break;
        SDownloadTarget target;
        // Without a site model each camera ends here, with one message per name. FindCamera fills
        // the target's four address fields, which the camera code below is made from.
        if (!system || !system->FindCamera(name, target.Unit, target.Card, target.Channel, target.Camera)) {
            Tell("The camera \"" + name + "\" is not known to the site: its history images were not saved.");
            continue;
        }
        // The name comes from the unit and becomes part of a path.
        if (request.AltName.empty() && !IsPlainFileNamePart(name)) {
            // Checked only when the camera's name goes into the path; with an AltName the file is
            // named by that instead.
            Tell("The camera name \"" + name + "\" cannot be used in a file name: its history images were not saved.");
            continue;
        }
        // Card 2, channel 1, camera 3 give 213.
        target.CameraCode = target.Card * 100 + target.Channel * 10 + target.Camera;
        // A step of 0 or less becomes 1.
        target.EveryXth = std::max(1, request.EveryXth);
        for (const SaveHistory::SPeriod& period :
             SaveHistory::CutPeriods(request.Start, request.End, request.FileDurationSec)) {
            target.Start = period.start;
            target.End = period.end;
            // The movie still holds the previous period's frames; left in, they would end up in
            // this period's file.
            m_movie.ClearFrames();
            const SHistoryDownloadResult result = m_download ? m_download(target) : SHistoryDownloadResult{};
            const std::string path = request.AltName.empty()
                                         ? SaveHistory::PeriodFileName(folder, name, period.start, period.end)
                                         : SaveHistory::AlternateFileName(folder, request.AltName, FileExists);
            // A failed period never gets the normal file name. Otherwise the file is written even
            // without images, but only one with images adds to the count, which is why the frames
            // are looked up as well as the result of the write.
            if (result.failed) {
                ++m_failed;
                failures.push_back(KeepPartial(name, target, result, path));
            } else if (const bool images = m_movie.FrameCount() > 0;
                       WriteMovie(path, SpanOf(name, target.Start, target.End)) && images) {
                ++written;
            }
            ClearTableTexts();
            // Asked only after the writing, so that the period just fetched is dealt with before
            // the loop ends. The check at the top of the camera loop then ends the rest.
            if (Stopped())
                break;
        }
    }
    if (m_failed > 0 || !m_unwritten.empty()) {
        // One message at the end, not a box per period: a unit that is gone
        // fails every period after it, a full disk every file.
        const std::string unwritten = std::to_string(m_unwritten.size());
        std::string text = "History files saved: " + std::to_string(written) +
                           ". Downloads that failed: " + std::to_string(m_failed) + ".";
        std::string status = "Saved: " + std::to_string(written) + ", failed: " + std::to_string(m_failed);
        if (!m_unwritten.empty()) {
            text += " Files that could not be written: " + unwritten + ".";
            status += ", not written: " + unwritten;
        }
        // The listed lines begin with a line break, so the single one after the folder already
        // leaves a blank line. The unwritten files need an extra break only when failures were
        // listed before them.
        text += "\n" + FolderLine(folder) + "\n" + ListedLines(failures);
        if (!m_unwritten.empty())
            text += std::string(failures.empty() ? "" : "\n") + "\nFiles not written:" + ListedLines(m_unwritten);
        m_status.Set(status);
        Tell(text);
    } else if (!request.Cameras.empty()) {
        // Nothing else says where the files went.
        m_status.Set("Saved: " + std::to_string(written));
        Tell("History files saved: " + std::to_string(written) + ".\n" + FolderLine(folder));
    }
    return written;
}

std::string CSaveHistoryDownload::FolderLine(const std::string& folder)
{
    return "Folder: " + folder;
}

// Also false when the camera has no usable name or the movie is empty. In the empty case the file
// is still written, but the caller must not mark the event.
bool CSaveHistoryDownload::SavePoliceFile(const SPoliceHistoryRequest& request)
{
    CSystemData* system = m_site.System();
    std::string camera;
    if (!system || !system->GetCameraName(request.Unit, request.Card, request.Channel, request.Camera, camera) ||
        !IsPlainFileNamePart(camera))
        return false;
    const std::string folder = PoliceFolder();
    const std::string path = SaveHistory::PoliceFileName(folder, request.Start, request.End, camera);
    const std::string span = SpanOf(camera, request.Start, request.End);
    // WriteMovie is not reached when the folder is missing, so this branch has to list and log the
    // file itself. The log takes its text from the entry just added.
    if (!MakeFolders(folder)) {
        m_unwritten.push_back(path + " (" + span + "): its folder cannot be made");
        WriteAppLog("The police file " + m_unwritten.back() + ".");
        return false;
    }
    const bool images = m_movie.FrameCount() > 0;
    return WriteMovie(path, span) && images;
}

int CSaveHistoryDownload::PoliceLoop(std::vector<SPoliceHistoryRequest>& requests)
{
    CSystemData* system = m_site.System();
    int marked = 0;
    m_failed = 0;
    m_unwritten.clear();
    for (const SPoliceHistoryRequest& request : requests) {
        if (Stopped())
            break;
        // The request already carries the camera's address, so unlike the save loop no lookup by
        // name is needed before the download.
        SDownloadTarget target;
        target.Unit = request.Unit;
        target.Card = request.Card;
        target.Channel = request.Channel;
        target.Camera = request.Camera;
        target.CameraCode = request.Card * 100 + request.Channel * 10 + request.Camera;
        target.Start = request.Start;
        target.End = request.End;
        target.EveryXth = kPolicePreviewStep;
        m_movie.ClearFrames();
        const SHistoryDownloadResult result = m_download ? m_download(target) : SHistoryDownloadResult{};
        m_failed += result.failed ? 1 : 0;
        // The order matters: after a failed download SavePoliceFile is not called at all, so no
        // partial police file appears.
        const bool saved = !result.failed && SavePoliceFile(request);
        ClearTableTexts();
        if (Stopped())
            break;
        // Only an event whose file is whole counts as downloaded.
        if (!saved)
            continue;
        // The record is found by the camera's address and the event on it by its start time.
        // Without a site model or a record nothing is marked, and the event is not counted.
        if (CRecordPoliceData* police =
                system ? system->FindPoliceData(request.Unit, request.Card, request.Channel, request.Camera)
                       : nullptr) {
            police->SetEventDownloaded(request.Start, CDateTime::GetCurrentTime());
            ++marked;
        }
    }
    // Emptied only here, as the loop above holds references into the vector.
    requests.clear();
    if (!m_unwritten.empty())
        Tell("Police files saved: " + std::to_string(marked) + ". Files that could not be written: " +
             std::to_string(m_unwritten.size()) + ".\n\nFiles not written:" + ListedLines(m_unwritten));
    return marked;
}
