/*
 * Lets the main view's code run without a window: its questions are answered from public fields
 * that a test sets, and its reports are stored, counted or dropped. What may be touched from
 * several threads is either atomic or, for the movie states and the progress, guarded by one
 * mutex. The other fields have no guard, so set them before the view starts work. A test that
 * hands the frame over to the core should fill in the options first.
 */
#pragma once

// The main frame as the main view's display-free half sees it, with its
// state in plain fields and the reports it received recorded.
#include "viewcore/workers/MainViewFrame.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CFakeViewFrame : public IMainViewFrame {
public:
    bool IsConnected() const override { return connected.load(); }
    uint32_t Rights() const override { return rights; }
    unsigned DisplayMode() const override { return displayMode; }
    bool Interlace() const override { return interlace; }
    bool FlipVideo() const override { return flip; }
    int MinimumTextSize() const override { return 12; }
    int MinimumTextWindowWidth() const override { return minimumTextWindowWidth; }
    int LocalHistorySize() const override { return 1000; }
    int DownloadHistorySize() const override { return 25; }
    std::string ReconnectOption() const override { return {}; }
    std::string MaxConnTimeOption() const override { return {}; }
    SImageSaveOptions ImageSaveOptions() const override { return saveOptions; }
    SFtpOptions FtpOptions() const override { return ftpOptions; }
    CSystemData* SystemData() const override { return site.load(); }
    CComms* Comms() const override { return nullptr; }
    void GetSelectedCamera(std::string& name) const override { name.clear(); }
    void SelectCamera(const std::string&) override {}
    bool FindAndSelectCamera(const std::string&) override { return false; }
    void DisconnectSite() override { ++siteDisconnects; }
    // Only 33001 counts as connected; every other state makes IsConnected false.
    void SetConnectedState(unsigned state) override { connected = state == 33001; }
    void SetDisplayMode(unsigned mode) override { displayMode = mode; }
    void SetImageState(bool, int) override {}
    void SetCameraLayoutState(bool, int) override {}
    // Appended and not overwritten, so a test can check the order and repeats of the reports.
    void SetMovieState(bool stepAndPlay, bool navigation) override
    {
        std::lock_guard hold(lock);
        movieStates.emplace_back(stepAndPlay, navigation);
    }
    void SetImageSettingsAvailable(bool) override {}
    void SetConnectionText(const std::string&) override {}
    void SetStatusText(const std::string&) override {}
    void BeginProgress(const std::string&) override {}
    // Only the latest range and position are kept, unlike the texts, which are all collected.
    void SetProgress(int range, int position) override
    {
        std::lock_guard hold(lock);
        progress = {range, position};
    }
    void SetProgressText(const std::string& text) override
    {
        std::lock_guard hold(lock);
        progressTexts.push_back(text);
    }
    void EndProgress() override {}

    std::atomic<bool> connected{true};
    uint32_t rights = 15;
    unsigned displayMode = 33102;
    bool interlace = true;
    bool flip = false;
    int minimumTextWindowWidth = 0;
    SImageSaveOptions saveOptions;
    SFtpOptions ftpOptions;
    std::atomic<int> siteDisconnects{0};
    // Not owned: the test keeps the site alive for as long as the frame may hand it out. Null
    // until one is set.
    std::atomic<CSystemData*> site{nullptr};

    // Guards the three fields below; a test must hold it too when it reads them while the view's
    // threads run.
    std::mutex lock;
    std::vector<std::pair<bool, bool>> movieStates;
    std::pair<int, int> progress{0, 0};
    std::vector<std::string> progressTexts;
};
