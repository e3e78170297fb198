/*
 * Hosts the five automation pages as tabs and runs reading, saving and committing for them. All
 * pages get the same two list pointers, so a change made on one page is there for the others. The
 * lists are read before the pages are built, because the pages fill their controls from them in
 * their initial update. Save asks the pages in tab order and stops at the first failure;
 * committing to flash is a separate step. Leaving the view reads the lists again, which drops
 * unsaved changes.
 */
#include "automation/AutoMain.h"

#include "automation/AutoBase.h"
#include "automation/AutoDeviceConfig.h"
#include "automation/AutoGeneralConfig.h"
#include "automation/AutoImmediateCmd.h"
#include "automation/AutoPortConfig.h"
#include "automation/AutoSchedule.h"
#include "config/UnitChoice.h"
#include "framework/CommandIds.h"
#include "framework/MessageBox.h"
#include "framework/WaitCursor.h"
#include "framework/TextCodec.h"
#include "shell/MainFrame.h"
#include "site/automation/AutoDeviceData.h"
#include "site/automation/AutoPortData.h"
#include "site/model/SystemData.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kCancel = QStringLiteral("Cancel");
const QString kOk = QStringLiteral("OK");

// One line per failure: the unit's name and what it did not do.
QString FailureLines(const CSiteListData& sites, const std::vector<SAutoTransferFailure>& failures)
{
    // Every line starts with its own break, so the result can be appended straight to a heading
    // and is empty without failures. A negative unit gets no name in front: {-1, "the unit has no
    // port list"} shows only the text.
    QString lines;
    for (const SAutoTransferFailure& failure : failures) {
        lines += QStringLiteral("\r\n");
        if (failure.unit >= 0)
            lines += FromCore(UnitDisplayName(sites, sites.GetCurrentSite(), failure.unit)) + QStringLiteral(": ");
        lines += FromCore(failure.what);
    }
    return lines;
}

} // namespace

CAutoMain::CAutoMain(CMainFrame& frame, QWidget* parent)
    : CKVFormView(IDD_AUTO_MAIN, parent)
    , m_frame(frame)
    , m_save(new QPushButton(QStringLiteral("Save"), this))
    , m_commit(new QPushButton(QStringLiteral("Commit to Flash"), this))
    , m_cancel(new QPushButton(kCancel, this))
    , m_tabs(new QTabWidget(this))
{
    setObjectName("autoMain");
    m_save->setObjectName("save");
    m_commit->setObjectName("commit");
    m_cancel->setObjectName("cancel");
    m_tabs->setObjectName("tabs");
    m_save->setProperty("controlId", 1004);
    m_commit->setProperty("controlId", 1069);
    m_cancel->setProperty("controlId", 1043);
    connect(m_save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_commit, &QPushButton::clicked, this, [this] { OnCommit(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancelButton(); });
}

void CAutoMain::ReadUnreadLists()
{
    QString unread;
    {
        // The inner block ends the wait cursor before the message box opens.
        CWaitCursor wait;
        // A list that is missing or already read is passed over; only a failed read adds its
        // error, so one message covers both lists.
        if (m_ports && !m_ports->IsRead() && !m_ports->ReadFile())
            unread += QStringLiteral("\r\n") + FromCore(m_ports->LastError());
        if (m_devices && !m_devices->IsRead() && !m_devices->ReadFile())
            unread += QStringLiteral("\r\n") + FromCore(m_devices->LastError());
    }
    if (!unread.isEmpty())
        ShowMessageBox(this,
                       QStringLiteral("The automation data could not be read from the system:") + unread +
                           QStringLiteral("\r\n\r\nWhat was not read cannot be saved."),
                       QStringLiteral("Automation Data"), MessageButtons::Ok, MessageIcon::Warning);
}

void CAutoMain::OnInitialUpdate()
{
    // The toolbars stay hidden while the view is open; OnCancelButton shows them again.
    m_frame.ShowMainToolBars(false);
    m_frame.ShowVideoToolBar(false);

    CSystemData* system = m_frame.SystemData();
    // Without system data both lists are null, which the pages have to cope with.
    m_ports = system ? system->GetAutoPortData(0) : nullptr;
    m_devices = system ? system->GetAutoDeviceData(0) : nullptr;
    ReadUnreadLists();

    auto* general = new CAutoGeneralConfig(m_frame);
    auto* portConfig = new CAutoPortConfig(m_frame);
    auto* deviceConfig = new CAutoDeviceConfig(m_frame);
    auto* immediate = new CAutoImmediateCmd(m_frame);
    auto* schedule = new CAutoSchedule(m_frame);
    // This order is both the order of the tabs and the order in which OnSave writes.
    m_pages = {general, portConfig, deviceConfig, immediate, schedule};
    for (CAutoBase* page : m_pages) {
        page->SetLists(m_ports, m_devices);
        m_tabs->addTab(page, page->Title());
    }
    // A second loop, so that all pages have their lists and their tabs before the first one starts
    // filling its controls.
    for (CAutoBase* page : m_pages)
        page->OnInitialUpdate();

    // The tab window fills the view above a centred row of the buttons.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_commit);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    UpdateButtons();

    // Makes each tab current once, from the last to the first (4, 3, 2, 1, 0), and then settles on
    // index 3, the Immediate Command page.
    for (int i = m_tabs->count() - 1; i >= 0; --i)
        m_tabs->setCurrentIndex(i);
    if (m_tabs->count() >= 4)
        m_tabs->setCurrentIndex(3);
}

void CAutoMain::SetModified(bool modified)
{
    m_modified = modified;
    UpdateButtons();
}

void CAutoMain::UpdateButtons()
{
    m_save->setEnabled(m_modified);
    // m_cancelCaption remembers which text the button shows, true for Cancel, so the text is set
    // only when it changes. With nothing unsaved the button reads OK.
    if (m_modified != m_cancelCaption) {
        m_cancelCaption = m_modified;
        m_cancel->setText(m_cancelCaption ? kCancel : kOk);
    }
    m_commit->setEnabled(m_saved);
}

void CAutoMain::OnSave()
{
    bool ok = true;
    QString report;
    {
        CWaitCursor wait;
        // The first page that fails ends the loop. Pages before it have been written; those after
        // it are not asked and keep their modified flags.
        for (CAutoBase* page : m_pages) {
            if (page->Save())
                continue;
            ok = false;
            report = QStringLiteral("\r\n\r\n%1:").arg(page->Title()) +
                     FailureLines(m_frame.SiteList(), page->SaveFailures());
            break;
        }
        // After a failure m_modified is left as it was, so Save stays enabled although the failing
        // page has cleared its own flag. After a success the flag is worked out anew from the
        // pages.
        if (ok) {
            m_modified = false;
            for (CAutoBase* page : m_pages)
                m_modified = m_modified || page->IsModified();
        }
        // Records that a save was tried, whatever its result; UpdateButtons enables Commit from
        // it.
        m_saved = true;
        UpdateButtons();
    }
    if (ok)
        ShowMessageBox(
            this, QStringLiteral("All data has beed saved to the system successfully.\r\nCommit the data to flash?"),
            QStringLiteral("Save Data"), MessageButtons::Ok, MessageIcon::Information);
    else
        ShowMessageBox(this, QStringLiteral("The saving of the data failed!") + report, QStringLiteral("Save Data"),
                       MessageButtons::Ok, MessageIcon::Warning);
}

void CAutoMain::OnCommit()
{
    // The commit goes through the port list alone, so without one there is nothing to call.
    if (!m_ports)
        return;
    std::vector<SAutoTransferFailure> failures;
    bool committed = false;
    {
        // The scope restores the cursor before either message appears.
        CWaitCursor wait;
        committed = m_ports->Commit(failures);
    }
    if (committed)
        ShowMessageBox(this,
                       QStringLiteral("All Automation data has beed committed to Flash on the system successfully."),
                       QStringLiteral("Commit Automation Data"), MessageButtons::Ok, MessageIcon::Information);
    else
        ShowMessageBox(
            this, QStringLiteral("The Automation commit process failed!") + FailureLines(m_frame.SiteList(), failures),
            QStringLiteral("Commit Automation Data"), MessageButtons::Ok, MessageIcon::Warning);
}

void CAutoMain::OnCancelButton()
{
    // The question is asked only when there are unsaved changes; No keeps the view open with
    // everything as it was.
    if (m_modified &&
        ShowMessageBox(
            this, QStringLiteral("The site's configuration has changed.\r\nExit without saving the configuration?"),
            QStringLiteral("Site Configuration Changed"), MessageButtons::YesNo, MessageIcon::None) == IDNO)
        return;
    // Disabled before the reading starts, so that no button can begin another action while the
    // view is closing.
    m_cancel->setEnabled(false);
    m_commit->setEnabled(false);
    m_save->setEnabled(false);
    {
        // The unit's files replace the unsaved changes in the lists.
        CWaitCursor wait;
        // The lists come from the system data, and ReadUnreadLists passes over those already read.
        // Without this reading, a view opened later could still find the dropped changes in them.
        if (m_ports)
            m_ports->ReadFile();
        if (m_devices)
            m_devices->ReadFile();
    }
    m_frame.ShowMainToolBars(true);
    m_frame.ShowVideoToolBar(true);
    // Comes last, so that nothing of this view is used once the frame has been told to remove it.
    m_frame.PopViews(true, 1);
}
