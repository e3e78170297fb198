/*
 * Passes the view core's calls to the main frame, turns core strings into QString with FromCore,
 * and packs the frame's many-argument option getters into structs. The one state of its own is the
 * progress bar: the frame creates and destroys the control through the address of m_progress, so
 * that pointer tells whether a bar is up. BeginProgress comes first, SetProgress and
 * SetProgressText then change the bar, and EndProgress takes it away. The two setters do nothing
 * when no bar is up.
 */
#include "viewer/MainViewFrameLink.h"

#include "controls/KelmProgressCtrl.h"
#include "framework/InterfaceThread.h"
#include "framework/TextCodec.h"
#include "shell/MainFrame.h"

#include <functional>

CMainViewFrameLink::CMainViewFrameLink(CMainFrame& frame, QObject* context)
    : m_frame(frame)
    , m_context(context)
{
}

CMainViewFrameLink::~CMainViewFrameLink()
{
    // A bar still up is taken down here, while m_progress, whose address the frame works through,
    // still exists.
    if (m_progress)
        m_frame.DestroyProgressBar(&m_progress);
}

bool CMainViewFrameLink::IsConnected() const
{
    return m_frame.IsConnected();
}

uint32_t CMainViewFrameLink::Rights() const
{
    return m_frame.Rights();
}

unsigned CMainViewFrameLink::DisplayMode() const
{
    return m_frame.DisplayMode();
}

bool CMainViewFrameLink::Interlace() const
{
    return m_frame.Interlace();
}

bool CMainViewFrameLink::FlipVideo() const
{
    return m_frame.FlipVideo();
}

int CMainViewFrameLink::MinimumTextSize() const
{
    return m_frame.MinimumTextSize();
}

int CMainViewFrameLink::MinimumTextWindowWidth() const
{
    return m_frame.MinimumTextWindowWidth();
}

int CMainViewFrameLink::LocalHistorySize() const
{
    return m_frame.LocalHistorySize();
}

int CMainViewFrameLink::DownloadHistorySize() const
{
    return m_frame.DownloadHistorySize();
}

std::string CMainViewFrameLink::ReconnectOption() const
{
    return m_frame.ReconnectOption();
}

std::string CMainViewFrameLink::MaxConnTimeOption() const
{
    return m_frame.MaxConnTimeOption();
}

SFtpOptions CMainViewFrameLink::FtpOptions() const
{
    SFtpOptions options;
    // Filled by position, so the order of these four has to follow the frame's parameter list.
    m_frame.GetFtpOptions(options.addresses, options.folder, options.user, options.password);
    return options;
}

SImageSaveOptions CMainViewFrameLink::ImageSaveOptions() const
{
    SImageSaveOptions o;
    // Filled by position too: the crop edges go left, right, top, bottom, then come the scale and
    // thumbnail sizes, each width before height.
    m_frame.GetImageSaveOptions(o.cropLeft, o.cropRight, o.cropTop, o.cropBottom, o.scaleWidth, o.scaleHeight,
                                o.thumbWidth, o.thumbHeight, o.prename, o.saveCT, o.jpegQuality);
    return o;
}

CSystemData* CMainViewFrameLink::SystemData() const
{
    return m_frame.SystemData();
}

CComms* CMainViewFrameLink::Comms() const
{
    return m_frame.Comms();
}

void CMainViewFrameLink::GetSelectedCamera(std::string& name) const
{
    m_frame.GetSelectedCamera(name);
}

void CMainViewFrameLink::SelectCamera(const std::string& name)
{
    m_frame.SelectCamera(name);
}

bool CMainViewFrameLink::FindAndSelectCamera(const std::string& name)
{
    return m_frame.FindAndSelectCamera(name);
}

void CMainViewFrameLink::DisconnectSite()
{
    m_frame.DisconnectSite();
}

void CMainViewFrameLink::SetConnectedState(unsigned state)
{
    m_frame.SetConnectedState(state);
}

void CMainViewFrameLink::SetDisplayMode(unsigned mode)
{
    m_frame.SetDisplayMode(mode);
}

void CMainViewFrameLink::SetImageState(bool imageShown, int zoom)
{
    m_frame.SetImageState(imageShown, zoom);
}

void CMainViewFrameLink::SetCameraLayoutState(bool live, int cameraCount)
{
    m_frame.SetCameraLayoutState(live, cameraCount);
}

void CMainViewFrameLink::SetMovieState(bool stepAndPlay, bool navigation)
{
    m_frame.SetMovieState(stepAndPlay, navigation);
}

void CMainViewFrameLink::SetImageSettingsAvailable(bool available)
{
    m_frame.SetImageSettingsAvailable(available);
}

void CMainViewFrameLink::SetConnectionText(const std::string& text)
{
    m_frame.SetConnectionText(FromCore(text));
}

void CMainViewFrameLink::SetStatusText(const std::string& text)
{
    m_frame.SetStatusText(FromCore(text));
}

// The frame makes and removes the control on the interface thread, also
// when asked from a worker.
void CMainViewFrameLink::BeginProgress(const std::string& text)
{
    // Only one control can be remembered. A second begin without an end would overwrite the
    // pointer and leave the earlier bar with nothing here to remove it.
    if (m_progress)
        m_frame.DestroyProgressBar(&m_progress);
    const QString caption = FromCore(text);
    m_frame.CreateProgressBar(&m_progress, &caption, 0, 10, -1, 1);
}

void CMainViewFrameLink::SetProgress(int range, int position)
{
    // The pointer is tested when the work runs, not when it is queued, because EndProgress may
    // have removed the bar in between.
    RunNowOrOnInterfaceThread(m_context, [this, range, position] {
        if (m_progress) {
            // The range goes first, so that the position is set against the new range and not the
            // one before.
            m_progress->setRange(0, range);
            m_progress->setValue(position);
        }
    });
}

void CMainViewFrameLink::SetProgressText(const std::string& text)
{
    // The text is converted before queueing and the work owns the result, since the caller's
    // string may be gone by the time it runs.
    RunNowOrOnInterfaceThread(m_context, [this, format = FromCore(text)] {
        if (m_progress)
            m_progress->SetWindowText(format);
    });
}

void CMainViewFrameLink::EndProgress()
{
    m_frame.DestroyProgressBar(&m_progress);
    // The status bar is emptied as well, so text set through SetStatusText before this call does
    // not stay.
    m_frame.SetStatusText(QString());
}
