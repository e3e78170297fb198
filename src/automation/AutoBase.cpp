/*
 * Base of the automation forms: it takes the site list, current site and system data from the main
 * frame, and passes changes up to the enclosing CAutoMain.
 */
#include "automation/AutoBase.h"

#include "automation/AutoMain.h"
#include "shell/MainFrame.h"

#include <QApplication>

CAutoBase::CAutoBase(unsigned formId, const QString& title, CMainFrame& frame, QWidget* parent)
    : CKVFormView(formId, parent)
    , m_title(title)
    , m_frame(frame)
    , m_siteList(frame.SiteList())
    , m_siteIndex(frame.SiteList().GetCurrentSite())
    , m_system(frame.SystemData())
{
    setWindowTitle(title);
}

void CAutoBase::SetModified(bool modified)
{
    m_modified = modified;
    if (!modified)
        return;
    // Only setting the mark travels upward; clearing it stays local. The search starts at the
    // parent, so a view never finds itself.
    for (QWidget* window = parentWidget(); window; window = window->parentWidget())
        if (auto* view = qobject_cast<CAutoMain*>(window)) {
            view->SetModified(true);
            return;
        }
}

int CAutoBase::GetFocusedControlId() const
{
    const QWidget* focus = QApplication::focusWidget();
    // Zero also results when the focused widget has no controlId property.
    if (!focus || !isAncestorOf(focus))
        return 0;
    return focus->property("controlId").toInt();
}
