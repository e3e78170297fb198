// The auto test's state and its checks of a connected site: each unit's
// clock, drives and live image sizes, and the optional image of each camera.
#include "viewcore/workers/AutoTest.h"

#include "protocol/AutoTestStatus.h"
#include "protocol/CommandProcessor.h"
#include "site/sitelist/SiteListData.h"
#include "site/model/SystemData.h"
#include "viewcore/rules/AutoTestRules.h"

#include <cstdio>

namespace {

// A unit is asked for drive info or file sizes only when GetCommandVersion gives more than 0 for
// the matching number here.
constexpr uint32_t kDriveInfoCommand = 0x38;
constexpr uint32_t kFileSizeCommand = 0x40;

// The name goes in as plain text and not through printf, so a percent sign in it stays as it is.
// Only the first "%s" is replaced; a format without one comes back unchanged.
std::string Quoted(const char* format, const std::string& name)
{
    std::string text = format;
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

} // namespace

std::vector<uint32_t> CAutoTest::TickedSites(const CSiteListData& sites)
{
    std::vector<uint32_t> ticked;
    for (int site = 0; site < sites.GetSiteCount(); ++site) {
        bool on = false;
        if (sites.GetAutoTest(site, on) && on)
            ticked.push_back(static_cast<uint32_t>(site));
    }
    return ticked;
}

// An empty index list leaves IsRunning false. The folder and the options are not touched here;
// they have their own setters.
void CAutoTest::Begin(CSiteListData* sites, std::vector<uint32_t> siteIndexes)
{
    m_goOn.Set();
    m_siteList = sites;
    m_sites = std::move(siteIndexes);
    m_index = 0;
}

void CAutoTest::SetOptions(bool getImages, bool setTime, const CDateTime& imageTime)
{
    m_getImages = getImages;
    m_setTime = setTime;
    m_imageTime = imageTime;
}

// The index check also covers the time after End, which empties m_sites but leaves m_index: with
// m_index 2 and no sites, 2 >= 0 gives false.
bool CAutoTest::CurrentSite(std::string& customer, std::string& site) const
{
    if (!m_siteList || m_index >= m_sites.size())
        return false;
    const int tested = static_cast<int>(m_sites[m_index]);
    return m_siteList->GetCustomer(tested, customer) && m_siteList->GetSite(tested, site);
}

bool CAutoTest::NextSite()
{
    // Adding 1 to the index, instead of taking 1 from the size, keeps an empty list from wrapping
    // round. With three sites and index 2, 3 >= 3 ends the test and the index stays 2.
    if (IsStopped() || m_index + 1 >= m_sites.size())
        return false;
    ++m_index;
    return true;
}

void CAutoTest::Line(bool error, const std::string& text)
{
    if (CAutoTestStatus* status = CAutoTestStatus::Open())
        status->AddLine(true, error, text);
}

void CAutoTest::ImageNotSaved(const std::string& camera)
{
    Line(true, Quoted("Could not save image for camera '%s'", camera));
}

bool CAutoTest::SaveImage(const std::string& camera, const CDateTime* frameTime, int frameLength,
                          const std::function<ImageHandle()>& compose) const
{
    std::string customer, site;
    CurrentSite(customer, site);
    // This turns true only when the path, the composed image and the write have all succeeded. The
    // tests run in that order, so frameTime is checked before it is read and nothing is composed
    // for a name that was refused.
    bool saved = false;
    std::string path;
    // Without a folder of the day the name would lead to the top folder.
    if (frameTime && !m_folder.empty() && AutoTestImagePath(m_folder, customer, site, camera, *frameTime, path))
        if (ImageHandle image = compose())
            saved = image->Save(path, ImageFileFormat::Jpeg);
    if (!saved) {
        ImageNotSaved(camera);
        return false;
    }
    // The longest int has 11 characters, so the text needs at most 27 and its terminator.
    char size[48];
    std::snprintf(size, sizeof size, " (Size = %d bytes)", frameLength);
    Line(false, Quoted("Image saved for camera '%s'", camera) + size);
    return true;
}

// Each enabled unit goes through clock, drives, image sizes and then the optional fetches before
// the next unit starts. The stop flag is looked at between these steps, so a request already under
// way is finished first.
void CAutoTest::RunChecks(CSystemData& system, const CDateTimeSpan& localBias, const CManualResetEvent& historyRun,
                          const std::function<void(int unit, int card, int channel, int camera)>& fetchImage) const
{
    CSiteListData* sites = m_siteList;
    if (!sites)
        return;
    const int site = sites->GetCurrentSite();
    const int unitCount = system.GetUnitCount();
    for (int unit = 0; unit < unitCount && !IsStopped(); ++unit) {
        std::string unitName;
        // Starting from false means that a unit is checked only when GetUnitName reports it as
        // enabled.
        bool enabled = false;
        sites->GetUnitName(site, unit, unitName, enabled);
        if (!enabled) {
            Line(false, Quoted("Skipping unit '%s' - not enabled", unitName));
            continue;
        }
        Line(false, Quoted("Checking unit '%s'", unitName));
        // The processor can be null. The clock difference is still logged then, but the steps that
        // send commands to the unit are left out.
        CCommandProcessor* processor = system.GetCommandProcessor(unit);

        CDateTimeSpan offset;
        if (!IsStopped() && system.GetClockOffset(unit, offset)) {
            // The offset is against the computer's own local time; the unit
            // keeps the time of its zone.
            const CDateTimeSpan zone = system.GetTimeZoneOffset(unit);
            const CDateTimeSpan difference = UnitClockDifference(offset, localBias, zone);
            Line(false, FormatClockDifference(difference));
            if (m_setTime && processor && ClockNeedsSetting(difference)) {
                // Local time plus the bias is universal time, and adding the zone gives the unit's
                // time; the division turns seconds into days. With a bias of -3600 and a zone of
                // 7200, the unit is set 3600 seconds, or 1/24 day, ahead of the computer.
                const CDateTime unitTime =
                    CDateTime::GetCurrentTime() + (localBias.GetTotalSeconds() + zone.GetTotalSeconds()) / 86400.0;
                Line(false, "Setting time on the system");
                // A refusal is said, not passed over as a time set.
                if (!processor->SetUnitTime(unitTime))
                    Line(true, "Could not set the time on the system");
                // This runs after a refusal too, so the offset is taken again whatever the unit
                // answered.
                system.RefreshClockOffset(unit);
            }
        }

        // A lone unit gets 0, which keeps the number out of the error line below; with several
        // units, index 0 is System 1.
        const int systemNumber = unitCount > 1 ? unit + 1 : 0;
        if (!IsStopped() && processor && processor->GetCommandVersion(kDriveInfoCommand) > 0) {
            std::vector<uint32_t> drives;
            std::vector<uint64_t> sizes, freeSpaces, fourth, freeFiles;
            if (processor->GetDriveInfo(drives, sizes, freeSpaces, fourth, freeFiles)) {
                const bool windowsCE = system.IsWindowsCE(unit);
                // The loop ends with the shortest of the three lists it indexes. The free file
                // counts may be shorter still, and 0 stands in for a missing one.
                for (size_t d = 0; d < drives.size() && d < sizes.size() && d < freeSpaces.size(); ++d) {
                    const SDriveLine line = FormatDriveLine(windowsCE, systemNumber, drives[d], sizes[d], freeSpaces[d],
                                                            d < freeFiles.size() ? freeFiles[d] : 0);
                    Line(line.error, line.text);
                }
            } else if (systemNumber > 0) {
                Line(true, "Could not obtain drive info for System " + std::to_string(systemNumber));
            } else {
                Line(true, "Could not obtain drive info");
            }
        }

        const bool windowsCE = system.IsWindowsCE(unit);
        // The version is asked once for each unit, not again for every camera.
        const bool knowsFileSize = processor && processor->GetCommandVersion(kFileSizeCommand) > 0;
        for (int card = 1; card <= system.GetCardCount(unit); ++card)
            for (int channel = 1; channel <= system.GetChannelCount(unit, card); ++channel)
                for (int camera = 1; camera <= system.GetCameraCount(unit, card, channel); ++camera) {
                    // The loops run on after a stop, but no further request is sent.
                    if (IsStopped() || !knowsFileSize)
                        continue;
                    std::string file, name;
                    system.GetCameraImageFile(unit, card, channel, camera, file);
                    system.GetCameraName(unit, card, channel, camera, name);
                    const std::string path = windowsCE ? "\\Live\\" + file : "/home/ftp/kelm/live/" + file;
                    uint64_t size = 0;
                    if (processor->GetFileSize(path, size)) {
                        char text[64];
                        // Only the number goes through the fixed buffer; the camera name is joined
                        // on afterwards, so a long name is not cut.
                        std::snprintf(text, sizeof text, " = %llu bytes", static_cast<unsigned long long>(size));
                        Line(false, "Current image size '" + name + "'" + text);
                    } else {
                        Line(true, Quoted("Getting image size '%s'", name));
                    }
                }

        // The option is read anew for each unit, and this goes on to the next unit, not out of the
        // checks.
        if (!m_getImages)
            continue;
        for (int card = 1; card <= system.GetCardCount(unit); ++card)
            for (int channel = 1; channel <= system.GetChannelCount(unit, card); ++channel)
                for (int camera = 1; camera <= system.GetCameraCount(unit, card, channel); ++camera)
                    if (!IsStopped() && historyRun.IsSet())
                        fetchImage(unit, card, channel, camera);
    }
}
