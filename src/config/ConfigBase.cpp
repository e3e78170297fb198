/*
 * Implements what the pages share: passing the modified flag up to the editor, filling and reading
 * a unit list, and chaining the tab order. Handlers that a page's own filling can trigger should
 * go through MarkModified, as SetModified does not look at the filling flag.
 */
#include "config/ConfigBase.h"

#include "config/UnitChoice.h"
#include "framework/TextCodec.h"
#include "shell/MainFrame.h"

#include <QComboBox>

CConfigBase::CConfigBase(unsigned templateId, const QString& title, CMainFrame& frame, QWidget* parent)
    : CKVFormView(templateId, parent)
    , m_templateId(templateId)
    , m_title(title)
    , m_frame(frame)
    , m_siteList(frame.SiteList())
    , m_siteIndex(frame.SiteList().GetCurrentSite())
    , m_system(frame.SystemData())
{
    setWindowTitle(title);
}

void CConfigBase::SetModified(bool modified)
{
    m_modified = modified;
    if (modified)
        if (IConfigEditor* editor = Editor())
            editor->SetModified(true);
}

// The nearest window above the page that is an editor; none for a page
// shown on its own.
IConfigEditor* CConfigBase::Editor() const
{
    // The search begins at the parent, so a page is never taken for its own editor. The cast goes
    // across from QWidget to an interface unrelated to it, which needs dynamic_cast.
    for (QWidget* window = parentWidget(); window; window = window->parentWidget())
        if (auto* editor = dynamic_cast<IConfigEditor*>(window))
            return editor;
    return nullptr;
}

void CConfigBase::MarkModified()
{
    if (!m_filling)
        SetModified(true);
}

void CConfigBase::FillUnitCombo(QComboBox* combo, bool allUnits)
{
    // May nest inside a caller's filling: the flag returns to its earlier value, not to false.
    CFilling filling(*this);
    combo->clear();
    for (const SUnitChoice& choice : UnitChoices(m_siteList, m_siteIndex, allUnits))
        combo->addItem(FromCore(choice.text), choice.unit);
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    combo->setEnabled(combo->count() > 1);
}

int CConfigBase::SelectedUnit(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? -1 : combo->currentData().toInt();
}

std::string CConfigBase::UnitName(int unit) const
{
    return UnitDisplayName(m_siteList, m_siteIndex, unit);
}

void CConfigBase::SetTabOrder(std::initializer_list<QWidget*> controls)
{
    QWidget* previous = nullptr;
    for (QWidget* control : controls) {
        // Null entries are skipped without breaking the chain: for a, null, b the order runs from
        // a to b.
        if (previous && control)
            setTabOrder(previous, control);
        if (control)
            previous = control;
    }
}
