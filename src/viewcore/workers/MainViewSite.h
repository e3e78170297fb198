#pragma once

#include <atomic>

class CComms;
class CSystemData;
class IMainViewFrame;

// The site the main view's jobs work on: the frame's site model and
// connection manager, taken at the view's first update or as soon as the
// frame has them (they live as long as the frame), and the logged-on
// user's Viewing right. Any thread: the workers ask for them too.
class CMainViewSite {
public:
    explicit CMainViewSite(IMainViewFrame& frame)
        : m_frame(frame)
    {
    }
    CMainViewSite(const CMainViewSite&) = delete;
    CMainViewSite& operator=(const CMainViewSite&) = delete;

    // Takes what the frame has now (the first update).
    void Take();
    CSystemData* System();
    CComms* Comms();
    // The logged-on user may view live and history images (Viewing right).
    // Every start of live or history viewing checks it.
    bool MayViewImages() const;

private:
    IMainViewFrame& m_frame;
    std::atomic<CSystemData*> m_pSystem{nullptr};
    std::atomic<CComms*> m_pComms{nullptr};
};
