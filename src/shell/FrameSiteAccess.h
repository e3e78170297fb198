#pragma once

#include "site/sitelist/SiteFrame.h"

class CMainFrame;

// The site model's view of the main frame: the logged-on user's rights, the
// camera limit of the command line and the frame's site list. Safe from any
// thread: the rights are atomic, the limit is set once at start-up and the
// site list object lives as long as the frame.
class CFrameSiteAccess : public ISiteFrame {
public:
    explicit CFrameSiteAccess(CMainFrame* frame)
        : m_frame(frame)
    {
    }

    int UserRights() override;
    int CameraLimit() override;
    const CSiteListData* SiteList() override;

private:
    CMainFrame* m_frame;
};
