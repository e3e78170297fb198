#pragma once

#include "viewcore/workers/FTPSender.h"

#include <cstdint>
#include <string>

class CComms;
class CSystemData;

// The command-line image options the main view copies at its creation.
struct SImageSaveOptions {
    int cropLeft = 0;
    int cropRight = 0;
    int cropTop = 0;
    int cropBottom = 0;
    int scaleWidth = 0;
    int scaleHeight = 0;
    int thumbWidth = 0;
    int thumbHeight = 0;
    std::string prename; // "/Prename:"
    std::string saveCT;  // "/SaveCT:"
    int jpegQuality = 0; // "/JPGQuality:", 0 when not given
};

// What the main view's display-free half asks of the main frame. The viewer
// installs one over the real frame; every call may come from any thread (the
// frame keeps these values atomic or under its own locks and has the bars
// redrawn on the interface thread). Texts are the core's bytes.
class IMainViewFrame {
public:
    virtual ~IMainViewFrame() = default;

    // ---- state ----------------------------------------------------------
    virtual bool IsConnected() const = 0;
    // The logged-on user's rights: 1 viewing, 2 edit site list, 4 edit
    // configuration, 8 edit user list.
    virtual uint32_t Rights() const = 0;
    // The layout chosen on the camera tool bar: 33102 to 33105.
    virtual unsigned DisplayMode() const = 0;
    virtual bool Interlace() const = 0;
    virtual bool FlipVideo() const = 0;
    virtual int MinimumTextSize() const = 0;
    virtual int MinimumTextWindowWidth() const = 0;
    virtual int LocalHistorySize() const = 0;
    virtual int DownloadHistorySize() const = 0;
    virtual std::string ReconnectOption() const = 0;
    virtual std::string MaxConnTimeOption() const = 0;
    virtual SImageSaveOptions ImageSaveOptions() const = 0;
    // The "/FTPAddr:", "/FTPDir:", "/FTPUser:" and "/FTPPwd:" options.
    virtual SFtpOptions FtpOptions() const = 0;
    // Null until the frame has made them.
    virtual CSystemData* SystemData() const = 0;
    virtual CComms* Comms() const = 0;

    // ---- the camera choice ------------------------------------------------
    virtual void GetSelectedCamera(std::string& name) const = 0;
    virtual void SelectCamera(const std::string& name) = 0;
    virtual bool FindAndSelectCamera(const std::string& name) = 0;

    // Ends the connection to the site: every unit logs off and closes its
    // link, then the connection manager ends the site's link.
    virtual void DisconnectSite() = 0;

    // ---- state the view reports for the bars -----------------------------
    // 33000 not connected, 33001 connected.
    virtual void SetConnectedState(unsigned state) = 0;
    virtual void SetDisplayMode(unsigned mode) = 0;
    // zoom -1 leaves it unchanged.
    virtual void SetImageState(bool imageShown, int zoom) = 0;
    virtual void SetCameraLayoutState(bool live, int cameraCount) = 0;
    virtual void SetMovieState(bool stepAndPlay, bool navigation) = 0;
    virtual void SetImageSettingsAvailable(bool available) = 0;

    // ---- status bar -----------------------------------------------------
    virtual void SetConnectionText(const std::string& text) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    // A progress control with the text in the status bar's first pane (the
    // control shows its own caption where the text has "%s"); one at a time.
    virtual void BeginProgress(const std::string& text) = 0;
    virtual void SetProgress(int range, int position) = 0;
    virtual void SetProgressText(const std::string& text) = 0;
    virtual void EndProgress() = 0;
};
