#pragma once

#include "platform/DateTime.h"
#include "platform/DateTimeSpan.h"
#include "platform/ManualResetEvent.h"
#include "viewcore/image/ImagingImage.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CSiteListData;
class CSystemData;

// The auto test of the ticked sites: which sites it tests and the one being
// tested, the folder of the day, the options read at its start, and the
// checks of a connected site. The interface thread begins, steps, stops and
// ends a test; the checks and the image saves run on the auto-test and
// history workers, which read the state while the interface thread waits
// for the site's end (only the stop flag and the options change meanwhile,
// and those are atomic).
class CAutoTest {
public:
    // The sites ticked for the auto test in the list, by index.
    static std::vector<uint32_t> TickedSites(const CSiteListData& sites);

    // Begins a test over those sites of the list (which outlives the test),
    // from the first: the test runs while it has sites. Also sets the test
    // going again after a stop.
    void Begin(CSiteListData* sites, std::vector<uint32_t> siteIndexes);
    // The folder of the day the images and the log go to; empty when none.
    void SetFolder(const std::string& folder) { m_folder = folder; }
    const std::string& Folder() const { return m_folder; }
    // "Get Images", "Set Time" and the time of the image saved per camera.
    void SetOptions(bool getImages, bool setTime, const CDateTime& imageTime);
    const CDateTime& ImageTime() const { return m_imageTime; }

    bool IsRunning() const { return !m_sites.empty(); }
    // The customer and site names of the site being tested; false when
    // there is none.
    bool CurrentSite(std::string& customer, std::string& site) const;
    // On to the next site; false, leaving the position, when the test was
    // stopped or that was the last site.
    bool NextSite();
    // Asks the checks to stop; no further site is tested.
    void Stop() { m_goOn.Reset(); }
    bool IsStopped() const { return !m_goOn.IsSet(); }
    // The test has ended: it has no sites any more.
    void End() { m_sites.clear(); }

    // The checks of the connected site (the site list's current site), on
    // the auto-test worker, while the test is not stopped: every unit's
    // clock against the computer's time in the unit's zone (set with "Set
    // Time" when it is off; localBias is the computer's time-zone bias,
    // universal minus local time), its drives and each camera's live image size, all
    // logged to the open auto-test window. With "Get Images" fetchImage is
    // then called for each camera while historyRun is set.
    void RunChecks(CSystemData& system, const CDateTimeSpan& localBias, const CManualResetEvent& historyRun,
                   const std::function<void(int unit, int card, int channel, int camera)>& fetchImage) const;
    // The image a fetch brought for the camera: with frameTime (none when
    // nothing came) compose makes it as for saving, and it is written as
    // "<customer> - <site> - <camera> - YYYYMMDD - HHMMSS.jpg" (the frame's
    // time) into the folder of the day, then "Image saved for camera" with
    // the frame's chunk length. A name part that could lead out of the
    // folder, no folder, or a failed write: the error line "Could not save
    // image for camera". true when saved.
    bool SaveImage(const std::string& camera, const CDateTime* frameTime, int frameLength,
                   const std::function<ImageHandle()>& compose) const;
    // Logs to the open auto-test window, if any.
    static void Line(bool error, const std::string& text);
    // The error line of a camera whose image could not be saved.
    static void ImageNotSaved(const std::string& camera);

private:
    std::vector<uint32_t> m_sites;
    size_t m_index = 0;
    CSiteListData* m_siteList = nullptr;
    std::string m_folder;
    CManualResetEvent m_goOn{true};
    std::atomic<bool> m_getImages{false};
    std::atomic<bool> m_setTime{false};
    CDateTime m_imageTime;
};
