/*
 * Passes the site model's questions straight to the main frame and keeps no copies.
 */
#include "shell/FrameSiteAccess.h"

#include "shell/MainFrame.h"

int CFrameSiteAccess::UserRights()
{
    return static_cast<int>(m_frame->Rights());
}

int CFrameSiteAccess::CameraLimit()
{
    return m_frame->GetLimitCamView();
}

const CSiteListData* CFrameSiteAccess::SiteList()
{
    return &m_frame->SiteList();
}
