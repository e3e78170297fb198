/*
 * Runs the configuration editor from opening to leaving. Pages are made from the facts of the
 * units, put into tabs and initialised, and their order in m_pages then governs saving and
 * reverting. A full save leads on to the commit and reload questions, while a failed one ends in a
 * report. Two flags steer the rest: m_modified sets the buttons and the question on leaving,
 * m_saved decides how OnCancel brings the site data back in line.
 */
#include "config/ConfigMain.h"

#include "config/ConfigPageFactory.h"
#include "config/UnitChoice.h"
#include "controls/DelayDialog.h"
#include "framework/CommandIds.h"
#include "framework/MessageBox.h"
#include "framework/WaitCursor.h"
#include "framework/StringTable.h"
#include "framework/TextCodec.h"
#include "shell/MainFrame.h"
#include "site/model/SystemData.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

const QString kCancel = QStringLiteral("Cancel");
const QString kOk = QStringLiteral("OK");

// True for Yes alone, so closing the box counts as No.
bool Ask(QWidget* owner, const char* text, const char* caption)
{
    return ShowMessageBox(owner, QString::fromLatin1(text), QString::fromLatin1(caption), MessageButtons::YesNo,
                          MessageIcon::Question) == IDYES;
}

void Tell(QWidget* owner, const QString& text, const char* caption, MessageIcon icon)
{
    ShowMessageBox(owner, text, QString::fromLatin1(caption), MessageButtons::Ok, icon);
}

} // namespace

CConfigMain::CConfigMain(CMainFrame& frame, PageFactory factory, QWidget* parent)
    : CKVFormView(IDD_CONFIG_MAIN, parent)
    , m_frame(frame)
    , m_factory(factory ? std::move(factory) : PageFactory(&CreateConfigPage))
    , m_cancelButton(new QPushButton(kCancel, this))
    , m_saveButton(new QPushButton(QStringLiteral("Save"), this))
    , m_tabs(new QTabWidget(this))
    , m_system(frame.SystemData())
{
    setObjectName("configMain");
    m_cancelButton->setObjectName("cancel");
    m_saveButton->setObjectName("save");
    m_tabs->setObjectName("tabs");
    connect(m_saveButton, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { OnCancel(); });
}

void CConfigMain::OnInitialUpdate()
{
    // Hidden for as long as the editor is open; OnCancel shows both bars again.
    m_frame.ShowMainToolBars(false);
    m_frame.ShowVideoToolBar(false);

    // Without a system there are no unit facts, which leaves the four pages that need none.
    const std::vector<EConfigPage> kinds = m_system ? ConfigPageSet(UnitPageFacts(*m_system)) : ConfigPageSet({});
    for (EConfigPage kind : kinds)
        if (CConfigBase* page = m_factory(kind, m_frame)) {
            // The tab window becomes the owner of the page. m_pages gets the same pages in the
            // same order, so "tab order" holds for saving as well.
            m_tabs->addTab(page, page->Title());
            m_pages.push_back(page);
        }
    for (CConfigBase* page : m_pages)
        page->OnInitialUpdate();

    // The tab window fills the view above a centred row of Save and Cancel.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_cancelButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    // Cancel was made first; Tab reaches the buttons after the pages, as
    // they stand.
    setTabOrder(m_tabs, m_saveButton);
    setTabOrder(m_saveButton, m_cancelButton);

    // The caption flag starts as true while nothing is modified, so this first call turns Cancel
    // into OK and disables Save.
    UpdateButtons();
    // Counts down so that each page is current once and the first is left showing: with four tabs
    // 3, 2, 1, 0.
    for (int i = m_tabs->count() - 1; i >= 0; --i)
        m_tabs->setCurrentIndex(i);
}

void CConfigMain::SetModified(bool modified)
{
    m_modified = modified;
    UpdateButtons();
}

void CConfigMain::UpdateButtons()
{
    m_saveButton->setEnabled(m_modified);
    // m_cancelCaption remembers what the button reads, so the text is set just when the state
    // flips.
    if (m_modified != m_cancelCaption) {
        m_cancelCaption = m_modified;
        m_cancelButton->setText(m_cancelCaption ? kCancel : kOk);
    }
}

// Every page in tab order until one fails; the report names that page's
// failures, unit by unit.
bool CConfigMain::SavePages(QString& report)
{
    // Pages saved before the failing one are not undone. If Time fails, Camera has been saved and
    // Comms is not tried.
    for (CConfigBase* page : m_pages) {
        if (page->SaveData())
            continue;
        report = QStringLiteral("The saving of the data failed!");
        if (!page->SaveFailures().empty())
            report += QStringLiteral("\r\n\r\n%1:").arg(page->Title());
        CSiteListData& sites = m_frame.SiteList();
        // Both values go into one arg call, so a percent sign with a digit in a unit name is not
        // taken for a placeholder.
        for (const SSaveFailure& failure : page->SaveFailures())
            report += QStringLiteral("\r\n%1: %2")
                          .arg(FromCore(UnitDisplayName(sites, sites.GetCurrentSite(), failure.unit)),
                               FromCore(failure.what));
        return false;
    }
    return true;
}

void CConfigMain::OnSave()
{
    bool saved = false;
    QString report;
    {
        // The inner block ends the wait cursor and the delay dialog before a question or report
        // appears.
        CWaitCursor wait;
        std::unique_ptr<CDelayDialog> pleaseWait = CDelayDialog::Open(this, IDS_SAVING_DATA, IDS_PLEASE_WAIT);
        m_cancelButton->setEnabled(false);
        m_saveButton->setEnabled(false);
        saved = SavePages(report);
        // Asks the pages anew after a full save. After a failure m_modified keeps its value, so
        // UpdateButtons enables Save again for another try.
        if (saved)
            m_modified =
                std::any_of(m_pages.begin(), m_pages.end(), [](const CConfigBase* page) { return page->IsModified(); });
        // Set after a failed save too, since earlier pages may have reached the units; OnCancel
        // must then refresh from the units instead of reverting.
        m_saved = true;
        UpdateButtons();
    }
    if (saved)
        CommitAndReload();
    else
        Tell(this, report, "Save Data", MessageIcon::Warning);
    // UpdateButtons leaves the enabled state of Cancel alone, so it is restored here, after the
    // last message box.
    m_cancelButton->setEnabled(true);
}

// Commit and reload are separate choices. Declining the commit still offers the reload, but a
// failed commit ends the method without it.
void CConfigMain::CommitAndReload()
{
    bool reload = false;
    if (Ask(this, "All data has beed saved to the system successfully.\r\nCommit the data to flash?", "Save Data")) {
        bool committed = false;
        {
            CWaitCursor wait;
            std::unique_ptr<CDelayDialog> pleaseWait = CDelayDialog::Open(this, IDS_COMMITTING_DATA, IDS_PLEASE_WAIT);
            // A missing system counts as a failed commit; the reload below treats it the same way.
            committed = m_system && m_system->CommitToFlash();
        }
        if (!committed) {
            Tell(this, QStringLiteral("The commit process failed!"), "Commit Data", MessageIcon::Warning);
            return;
        }
        reload = Ask(this,
                     "All data has beed committed to Flash on the system successfully.\r\nReload the data to make it "
                     "take effect?",
                     "Commit Data");
    } else {
        reload = Ask(this, "Realod the data in the Drovantis?", "Reload Data");
    }
    if (!reload)
        return;
    bool reloaded = false;
    {
        CWaitCursor wait;
        std::unique_ptr<CDelayDialog> pleaseWait = CDelayDialog::Open(this, IDS_RELOADING_DATA, IDS_PLEASE_WAIT);
        reloaded = m_system && m_system->ReloadData();
    }
    if (reloaded)
        Tell(this, QStringLiteral("All data has been reloaded in the Drovantis."), "Reload Data",
             MessageIcon::Information);
    else
        Tell(this, QStringLiteral("The Drovantis failed to reload all data."), "Reload Data", MessageIcon::Warning);
}

void CConfigMain::OnCancel()
{
    // With nothing modified the view closes without a question. Just an explicit No keeps it open.
    if (m_modified &&
        ShowMessageBox(
            this, QStringLiteral("The site's configuration has changed.\r\nExit without saving the configuration?"),
            QStringLiteral("Site Configuration Changed"), MessageButtons::YesNo, MessageIcon::None) == IDNO)
        return;
    m_cancelButton->setEnabled(false);
    m_saveButton->setEnabled(false);
    {
        CWaitCursor wait;
        // After a save the units' own values replace the model's copies.
        if (m_saved)
            m_frame.RefreshSiteData(false);
        else
            for (CConfigBase* page : m_pages)
                if (!page->Revert())
                    break;
    }
    m_frame.ShowMainToolBars(true);
    m_frame.ShowVideoToolBar(true);
    // Comes last, once the site data and the toolbars are back in place.
    m_frame.PopViews(true, 1);
}
