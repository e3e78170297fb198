// The auto test's checks of a connected site, run on the auto-test worker:
// each unit's clock, drives and live image sizes, and the optional image of
// each camera.
#include "viewcore/MainViewCore.h"

#include "protocol/AutoTestStatus.h"
#include "protocol/CommandProcessor.h"
#include "site/SiteListData.h"
#include "site/SystemData.h"
#include "viewcore/AutoTestRules.h"
#include "viewcore/HistoryRequest.h"
#include "viewcore/ImagingImage.h"
#include "viewcore/MainViewHistory.h"

#include <cstdio>

namespace {

constexpr uint32_t kDriveInfoCommand = 0x38;
constexpr uint32_t kFileSizeCommand = 0x40;

// Puts the name in place of the first %s by plain text replacement, so a percent sign inside a
// name is kept as it is. A format without %s comes back unchanged.
std::string Quoted(const char* format, const std::string& name)
{
    std::string text = format;
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

} // namespace

// The line is dropped when no status can be opened.
void CMainViewCore::AutoTestLine(bool error, const std::string& text)
{
    if (CAutoTestStatus* status = CAutoTestStatus::Open())
        status->AddLine(true, error, text);
}

// Fills the request of the auto test's history object and starts its download. Without that object
// the camera is reported as failed, with an empty name if there is no system to ask.
void CMainViewCore::FetchAutoTestImage(int unit, int card, int channel, int camera)
{
    CMainViewHistory* history = m_pAutoTestHistory;
    if (!history) {
        std::string name;
        if (CSystemData* system = System())
            system->GetCameraName(unit, card, channel, camera, name);
        AutoTestLine(true, Quoted("Could not save image for camera '%s'", name));
        return;
    }
    SHistoryRequest& request = history->m_request;
    request.Unit = unit;
    request.Card = card;
    request.Channel = channel;
    request.Camera = camera;
    // The code is worked out from the request, so unit, card, channel and camera must be filled in
    // first.
    history->m_nCameraCode = RequestCameraCode(request);
    // A save-history request's caption is not this image's.
    history->m_strSaveAltCaption.clear();
    history->DownloadHistory(false, true);
}

// Saves the picture now held by the view as a JPEG in the folder of the day and writes one status
// line, good or bad. The result is true only when the file was written.
bool CMainViewCore::SaveAutoTestImage(int unit, int card, int channel, int camera)
{
    std::string name;
    CSystemData* system = System();
    if (system)
        system->GetCameraName(unit, card, channel, camera, name);
    std::string customer, site;
    // A negative index turns into a very large size_t here, so the single comparison with the list
    // size rejects it too. Customer and site then stay empty.
    const size_t index = static_cast<size_t>(m_nAutoTestIndex);
    if (m_pAutoTestSiteList && index < m_autoTestSites.size()) {
        const int tested = static_cast<int>(m_autoTestSites[index]);
        m_pAutoTestSiteList->GetCustomer(tested, customer);
        m_pAutoTestSiteList->GetSite(tested, site);
    }
    bool saved = false;
    int length = 0;
    std::string path;
    // Without a folder of the day the name would lead to the top folder.
    if (m_movie.GetFrameCount() >= 1 && m_bufField1.Length() > 0 && !m_strAutoTestDir.empty()) {
        CDateTime time;
        int milliseconds = 0;
        m_movie.GetFrameTime(1, time, milliseconds);
        // The size reported is that of the frame stored in the movie, not that of the JPEG written
        // below.
        length = m_movie.GetFrameLength(1);
        if (AutoTestImagePath(m_strAutoTestDir, customer, site, name, time, path))
            if (ImageHandle image = CreateSaveImage())
                saved = image->Save(path, ImageFileFormat::Jpeg);
    }
    if (saved) {
        char size[48];
        std::snprintf(size, sizeof size, " (Size = %d bytes)", length);
        AutoTestLine(false, Quoted("Image saved for camera '%s'", name) + size);
    } else {
        AutoTestLine(true, Quoted("Could not save image for camera '%s'", name));
    }
    return saved;
}

// Goes through the units of the current site: clock, drives, live image sizes, then the optional
// camera images. Clearing m_evAutoTestStep ends the run early, as the event is looked at before
// each unit and again before the steps inside it. Units count from 0, while cards, channels and
// cameras count from 1.
void CMainViewCore::RunAutoTestSteps()
{
    CSystemData* system = System();
    CSiteListData* sites = m_pAutoTestSiteList;
    if (!system || !sites)
        return;
    const int site = sites->GetCurrentSite();
    const int unitCount = system->GetUnitCount();
    for (int unit = 0; unit < unitCount && m_evAutoTestStep.IsSet(); ++unit) {
        std::string unitName;
        bool enabled = false;
        sites->GetUnitName(site, unit, unitName, enabled);
        if (!enabled) {
            AutoTestLine(false, Quoted("Skipping unit '%s' - not enabled", unitName));
            continue;
        }
        AutoTestLine(false, Quoted("Checking unit '%s'", unitName));
        CCommandProcessor* processor = system->GetCommandProcessor(unit);

        CDateTimeSpan offset;
        if (m_evAutoTestStep.IsSet() && system->GetClockOffset(unit, offset)) {
            AutoTestLine(false, FormatClockDifference(offset));
            if (m_bAutoTestSetTime && processor) {
                // Date arithmetic is in days, hence the division by the seconds of a day. A local
                // bias of 3600 and a zone offset of 7200 seconds make 10800 / 86400 = 0.125 day
                // added to the current time.
                const CDateTime unitTime = CDateTime::GetCurrentTime() +
                                           (m_spanLocalBias.GetTotalSeconds() +
                                            system->GetTimeZoneOffset().GetTotalSeconds()) /
                                               86400.0;
                AutoTestLine(false, "Setting time on the system");
                // A refusal is said, not passed over as a time set.
                if (!processor->SetUnitTime(unitTime))
                    AutoTestLine(true, "Could not set the time on the system");
                // The offset fetched above describes the clock before the change, so it is fetched
                // again, also after a refusal.
                system->RefreshClockOffset(unit);
            }
        }

        // Zero means that messages carry no system number, as on a site with one unit. With three
        // units the numbers are 1, 2 and 3.
        const int systemNumber = unitCount > 1 ? unit + 1 : 0;
        // The drive command is sent only to a unit that reports a version for it; for other units
        // the step passes without a line.
        if (m_evAutoTestStep.IsSet() && processor && processor->GetCommandVersion(kDriveInfoCommand) > 0) {
            std::vector<uint32_t> drives;
            std::vector<uint64_t> sizes, freeSpaces, fourth, freeFiles;
            if (processor->GetDriveInfo(drives, sizes, freeSpaces, fourth, freeFiles)) {
                const bool windowsCE = system->IsWindowsCE(unit);
                // The lists come from the unit and may differ in length, so the shortest of the
                // three needed ones sets the end. With 3 drives, 3 sizes and 2 free spaces, two
                // lines are written. A missing count of free files is passed as 0.
                for (size_t d = 0; d < drives.size() && d < sizes.size() && d < freeSpaces.size(); ++d) {
                    const SDriveLine line = FormatDriveLine(windowsCE, systemNumber, drives[d], sizes[d],
                                                            freeSpaces[d], d < freeFiles.size() ? freeFiles[d] : 0);
                    AutoTestLine(line.error, line.text);
                }
            } else if (systemNumber > 0) {
                AutoTestLine(true, "Could not obtain drive info for System " + std::to_string(systemNumber));
            } else {
                AutoTestLine(true, "Could not obtain drive info");
            }
        }

        const bool windowsCE = system->IsWindowsCE(unit);
        // True only with a processor, which is why GetFileSize below is called without another
        // null test.
        const bool knowsFileSize = processor && processor->GetCommandVersion(kFileSizeCommand) > 0;
        for (int card = 1; card <= system->GetCardCount(unit); ++card)
            for (int channel = 1; channel <= system->GetChannelCount(unit, card); ++channel)
                for (int camera = 1; camera <= system->GetCameraCount(unit, card, channel); ++camera) {
                    // After a stop the loops still run to their end, but each remaining camera is
                    // passed over without asking the unit.
                    if (!m_evAutoTestStep.IsSet() || !knowsFileSize)
                        continue;
                    std::string file, name;
                    system->GetCameraImageFile(unit, card, channel, camera, file);
                    system->GetCameraName(unit, card, channel, camera, name);
                    // The folder of the live images depends on the unit's operating system.
                    const std::string path = windowsCE ? "\\Live\\" + file : "/home/ftp/kelm/live/" + file;
                    uint64_t size = 0;
                    if (processor->GetFileSize(path, size)) {
                        char text[64];
                        // The cast makes the argument fit %llu on platforms where uint64_t is
                        // another type. The longest number has 20 digits, so the text stays well
                        // within the buffer.
                        std::snprintf(text, sizeof text, " = %llu bytes", static_cast<unsigned long long>(size));
                        AutoTestLine(false, "Current image size '" + name + "'" + text);
                    } else {
                        AutoTestLine(true, Quoted("Getting image size '%s'", name));
                    }
                }

        if (!m_bAutoTestGetImages)
            continue;
        // A separate pass, so all size lines of a unit come before its image requests. Either
        // event being cleared stops further requests.
        for (int card = 1; card <= system->GetCardCount(unit); ++card)
            for (int channel = 1; channel <= system->GetChannelCount(unit, card); ++channel)
                for (int camera = 1; camera <= system->GetCameraCount(unit, card, channel); ++camera)
                    if (m_evAutoTestStep.IsSet() && m_evHistoryRun.IsSet())
                        FetchAutoTestImage(unit, card, channel, camera);
    }
}
