#include "shell/EmptyMainView.h"

#include "framework/CommandIds.h"

CEmptyMainView::CEmptyMainView(QWidget* parent)
    : CKVFormView(IDD_MAIN_VIEW, parent)
{
}

void CEmptyMainView::StartUnattendedSession(const std::string& customer, const std::string& site,
                                            const std::string& camera, const std::string& view,
                                            const std::string& save, const std::string& reconnect,
                                            const std::string& histStart, const std::string& histEnd)
{
    m_sessions.push_back({customer, site, camera, view, save, reconnect, histStart, histEnd});
}
