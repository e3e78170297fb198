#pragma once

#include "viewcore/workers/MainViewFrame.h"

class CKelmProgressCtrl;
class CMainFrame;
class QObject;

// The main frame as the main view's display-free half sees it: every call
// goes to the real frame, texts converted at the boundary. The progress
// control it shows is touched on the interface thread only; work queued
// there is dropped when the context (the view) goes first.
class CMainViewFrameLink : public IMainViewFrame {
public:
    CMainViewFrameLink(CMainFrame& frame, QObject* context);
    ~CMainViewFrameLink() override;

    bool IsConnected() const override;
    uint32_t Rights() const override;
    unsigned DisplayMode() const override;
    bool Interlace() const override;
    bool FlipVideo() const override;
    int MinimumTextSize() const override;
    int MinimumTextWindowWidth() const override;
    int LocalHistorySize() const override;
    int DownloadHistorySize() const override;
    std::string ReconnectOption() const override;
    std::string MaxConnTimeOption() const override;
    SImageSaveOptions ImageSaveOptions() const override;
    SFtpOptions FtpOptions() const override;
    CSystemData* SystemData() const override;
    CComms* Comms() const override;

    void GetSelectedCamera(std::string& name) const override;
    void SelectCamera(const std::string& name) override;
    bool FindAndSelectCamera(const std::string& name) override;

    void DisconnectSite() override;
    void SetConnectedState(unsigned state) override;
    void SetDisplayMode(unsigned mode) override;
    void SetImageState(bool imageShown, int zoom) override;
    void SetCameraLayoutState(bool live, int cameraCount) override;
    void SetMovieState(bool stepAndPlay, bool navigation) override;
    void SetImageSettingsAvailable(bool available) override;

    void SetConnectionText(const std::string& text) override;
    void SetStatusText(const std::string& text) override;
    void BeginProgress(const std::string& text) override;
    void SetProgress(int range, int position) override;
    void SetProgressText(const std::string& text) override;
    void EndProgress() override;

private:
    CMainFrame& m_frame;
    QObject* m_context;
    CKelmProgressCtrl* m_progress = nullptr;
};
