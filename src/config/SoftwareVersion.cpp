/*
 * Shows a unit's system and operating system versions and sends it a software update from a
 * package folder. Choosing a unit refills the boxes and the list of packages; OnUpdate checks the
 * chosen package and starts a worker thread for the transfer. The worker touches no widget: it
 * queues progress steps to the dialog's thread and posts a message at the end, on which
 * OnUpdateComplete joins it and shows the result. While m_running is set, the dialog can neither
 * change unit nor be closed by the user. The cancel flag in the shared SRun is the way to stop the
 * worker early.
 */
#include "config/SoftwareVersion.h"

#include "config/PageControls.h"
#include "config/UnitChoice.h"
#include "framework/MessageBox.h"
#include "framework/TextCodec.h"
#include "framework/WindowMessage.h"
#include "protocol/CommandProcessor.h"
#include "protocol/SoftwareUpdate.h"
#include "shell/MainFrame.h"
#include "shell/MainViewInterface.h"
#include "site/settings/Registry.h"
#include "site/sitelist/SiteListData.h"
#include "site/model/SystemData.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

// These two strings name registered window messages, so the sender and the receiver must use
// exactly the same text.
constexpr const char* kUpdateComplete = "KelmViewSWVersionUpdateComplete";
constexpr const char* kMainViewUpdateButtons = "KelmViewMainViewUpdateButtons";
constexpr WPARAM kResetAndDisconnect = 1;

constexpr const char* kSendingUpdate = "Sending update";
constexpr const char* kUpdateSuccessful = "Update successful";
constexpr const char* kUpdateCancelled = "Update cancelled";
constexpr const char* kUpdateFailed = "Software update failed.";
constexpr const char* kLinkLost = "The connection to the unit ended during the update.";
constexpr const char* kNotWindowsCE = "Software update is only possible for units running Windows CE.";
constexpr const char* kResetQuestion = "A software update has been successful. To make this update active the system "
                                       "needs to be reset.\r\n\r\nReset the system?";

QString Number(int value)
{
    return QString::number(value);
}

// The codes count from 1, so 3 reads "CEPC"; a code outside 1 to 5 is shown as its number.
QString SystemTypeText(int type)
{
    static const char* const names[] = {"PC", "Embedded", "CEPC", "CEPC Embedded", "VIA"};
    return type >= 1 && type <= 5 ? QString::fromLatin1(names[type - 1]) : Number(type);
}

QString SubSystemTypeText(int type)
{
    static const char* const names[] = {"PC", "Shuttle", "Car System"};
    // Code 0 leaves the box empty instead of showing a number.
    if (type == 0)
        return {};
    return type >= 1 && type <= 3 ? QString::fromLatin1(names[type - 1]) : Number(type);
}

QDate ToQDate(const CDateTime& time)
{
    return QDate(time.GetYear(), time.GetMonth(), time.GetDay());
}

QLineEdit* ReadOnlyBox(QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setReadOnly(true);
    return box;
}

} // namespace

// The cancel request, and what the worker hands back when it ends: written
// before the completion message is posted, read after it arrived.
struct CSoftwareVersion::SRun {
    // Atomic because the dialog's thread sets it while the worker is running. The two results
    // below need no lock, since they are read after the worker has been joined.
    std::atomic<bool> cancel{false};
    bool ok = false;
    std::string message;
};

CSoftwareVersion::CSoftwareVersion(CMainFrame& frame, QWidget* parent)
    : QDialog(parent)
    , m_frame(frame)
    , m_siteList(frame.SiteList())
    , m_system(frame.SystemData())
    , m_siteIndex(frame.SiteList().GetCurrentSite())
    , m_unitList(new QComboBox(this))
    , m_systemType(ReadOnlyBox(this))
    , m_subSystemType(ReadOnlyBox(this))
    , m_systemVersion(ReadOnlyBox(this))
    , m_packageDate(ReadOnlyBox(this))
    , m_updateTime(ReadOnlyBox(this))
    , m_osType(ReadOnlyBox(this))
    , m_osVersion(ReadOnlyBox(this))
    , m_osBuild(ReadOnlyBox(this))
    , m_updateList(new QComboBox(this))
    , m_update(new QPushButton(QStringLiteral("Update"), this))
    , m_status(ReadOnlyBox(this))
    , m_progress(new QProgressBar(this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel Update"), this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
    , m_note(new QLabel(this))
{
    setObjectName("softwareVersion");
    setWindowTitle(QStringLiteral("Video System Version"));
    auto* grid = new QGridLayout;
    int row = 0;
    // Puts a label and its field into the next grid row; the captured row counter moves on with
    // each call, so the order of the calls is the order on screen.
    const auto add = [&](const char* label, QWidget* field) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        grid->addWidget(field, row++, 1);
    };
    add("Unit:", m_unitList);
    add("System Type:", m_systemType);
    add("Sub System Type:", m_subSystemType);
    add("System Version:", m_systemVersion);
    add("Package Date:", m_packageDate);
    add("Update Date/Time:", m_updateTime);

    auto* os = new QGroupBox(QStringLiteral("Operating System"), this);
    auto* osGrid = new QGridLayout(os);
    osGrid->addWidget(new QLabel(QStringLiteral("Type:"), os), 0, 0);
    osGrid->addWidget(m_osType, 0, 1);
    osGrid->addWidget(new QLabel(QStringLiteral("Version:"), os), 1, 0);
    osGrid->addWidget(m_osVersion, 1, 1);
    osGrid->addWidget(new QLabel(QStringLiteral("Build:"), os), 2, 0);
    osGrid->addWidget(m_osBuild, 2, 1);

    auto* update = new QGroupBox(QStringLiteral("Software Update:"), this);
    auto* updateGrid = new QGridLayout(update);
    updateGrid->addWidget(new QLabel(QStringLiteral("Available Updates:"), update), 0, 0);
    updateGrid->addWidget(m_updateList, 0, 1);
    updateGrid->addWidget(m_update, 0, 2);
    updateGrid->addWidget(m_note, 1, 0, 1, 3);
    updateGrid->addWidget(new QLabel(QStringLiteral("Status:"), update), 2, 0);
    updateGrid->addWidget(m_status, 2, 1, 1, 2);
    updateGrid->addWidget(m_progress, 3, 0, 1, 2);
    updateGrid->addWidget(m_cancel, 3, 2);
    m_note->setWordWrap(true);
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(os);
    layout->addWidget(update);
    layout->addWidget(m_ok, 0, Qt::AlignRight);
    m_ok->setDefault(true);

    connect(m_unitList, &QComboBox::activated, this, [this] { OnUnitChange(); });
    connect(m_update, &QPushButton::clicked, this, &CSoftwareVersion::OnUpdate);
    connect(m_cancel, &QPushButton::clicked, this, &CSoftwareVersion::OnCancelUpdate);
    connect(m_ok, &QPushButton::clicked, this, &CSoftwareVersion::OnOK);
    // Direct: the frame disconnects the units as soon as this returns.
    connect(
        &frame, &CMainFrame::SiteDisconnecting, this,
        [this] {
            // Recorded before the worker is stopped, because StopWorker sets the same cancel flag
            // as the Cancel button. OnUpdateComplete uses it to report a lost connection instead
            // of a cancelled update.
            m_linkLost = m_running;
            StopWorker();
        },
        Qt::DirectConnection);
    auto* messages = new CMessageMap(this);
    messages->On(kUpdateComplete, [this](WPARAM, LPARAM) {
        OnUpdateComplete();
        return LRESULT{0};
    });

    std::vector<std::pair<QString, int>> entries;
    for (const SUnitChoice& choice : UnitChoices(m_siteList, m_siteIndex, false))
        entries.emplace_back(FromCore(choice.text), choice.unit);
    FillChoices(m_unitList, std::move(entries));
    if (m_unitList->count() > 0)
        m_unitList->setCurrentIndex(0);
    // Needed for the first display: the combo box emits activated for a choice made by the user,
    // not for setCurrentIndex.
    OnUnitChange();
}

CSoftwareVersion::~CSoftwareVersion()
{
    // Only when the frame itself goes during an update.
    StopWorker();
}

// Asks the worker to cancel and waits until it has ended, so the caller blocks for as long as the
// transfer takes to react. Calling it again, or without a worker, does nothing harmful. It leaves
// m_running set; the completion message that the worker has posted clears it.
void CSoftwareVersion::StopWorker()
{
    // The flag has to be set before the join. The jthread's own destructor would join as well, but
    // it would not set this flag, and the wait would last until the transfer ended by itself.
    if (m_run)
        m_run->cancel = true;
    if (m_worker.joinable())
        m_worker.join();
}

int CSoftwareVersion::DoModal()
{
    return exec();
}

// Rereads all that is shown for the chosen unit. It does nothing during an update, so
// OnUpdateComplete must clear m_running before calling it.
void CSoftwareVersion::OnUnitChange()
{
    if (m_running)
        return;
    // An empty unit list gives -1, which leaves the boxes blank and the update controls disabled.
    m_unit = SelectedData(m_unitList, -1);
    for (QLineEdit* box : {m_systemType, m_subSystemType, m_systemVersion, m_packageDate, m_updateTime, m_osType,
                           m_osVersion, m_osBuild})
        box->clear();
    if (m_system && m_unit >= 0) {
        m_systemType->setText(SystemTypeText(m_system->GetSystemType(m_unit)));
        m_subSystemType->setText(SubSystemTypeText(m_system->GetSubSystemType(m_unit)));
        // The -1 marks an unknown version: unless the call sets a major number of 0 or more, the
        // version and date boxes stay empty.
        int major = -1, minor = 0, build = 0;
        CDateTime packageDate, updateTime;
        m_system->GetSystemVersion(m_unit, major, minor, build, packageDate, updateTime);
        if (major >= 0) {
            const QLocale locale;
            m_systemVersion->setText(QStringLiteral("V%1.%2.%3").arg(major).arg(minor).arg(build));
            m_packageDate->setText(locale.toString(ToQDate(packageDate), QLocale::ShortFormat));
            m_updateTime->setText(locale.toString(ToQDate(updateTime), QLocale::ShortFormat) + ' ' +
                                  QTime(updateTime.GetHour(), updateTime.GetMinute(), updateTime.GetSecond())
                                      .toString(QStringLiteral("HH:mm:ss")));
        }
        CServerData::COSVersion version{};
        m_system->GetOSVersion(m_unit, version);
        if (m_system->IsWindowsCE(m_unit)) {
            m_osType->setText(QStringLiteral("Windows CE"));
            m_osVersion->setText(
                QStringLiteral("V%1.%2").arg(static_cast<unsigned>(version[1])).arg(static_cast<unsigned>(version[2])));
            m_osBuild->setText(QString::number(static_cast<unsigned>(version[3])));
        } else {
            m_osType->setText(QStringLiteral("Linux"));
        }
    }
    FindUpdates();
    UpdateButtons();
}

// Refills the package list for the current unit. The entries of m_updateList and m_updates stay in
// the same order, because OnUpdate uses the combo box index to pick from the vector.
void CSoftwareVersion::FindUpdates()
{
    m_updates.clear();
    m_updateList->clear();
    if (!m_system || m_unit < 0)
        return;
    std::string folder;
    CRegistry().ReadSoftwareUpdateDir(folder);
    // The leading colons select the free function; without them the name would mean this method.
    m_updates = ::FindUpdates(folder, m_system->GetSystemType(m_unit));
    for (const SUpdate& update : m_updates)
        m_updateList->addItem(QStringLiteral("V%1.%2.%3").arg(update.major).arg(update.minor).arg(update.build));
    // Preselects the last package found. With an empty list this is -1, which is no selection.
    m_updateList->setCurrentIndex(m_updateList->count() - 1);
}

// Derives the state of the controls from the members, so it has to run after each change to
// m_running, m_cancellable, the cancel flag or the package list.
void CSoftwareVersion::UpdateButtons()
{
    // Only units running Windows CE say where a package goes.
    const bool takesUpdates = m_system && m_unit >= 0 && m_system->IsWindowsCE(m_unit);
    m_note->setText(m_unit >= 0 && !takesUpdates ? QString::fromLatin1(kNotWindowsCE) : QString());
    m_note->setVisible(!m_note->text().isEmpty());
    const bool offered = !m_updates.empty() && !m_running && takesUpdates;
    m_unitList->setEnabled(m_unitList->count() > 1 && !m_running);
    m_updateList->setEnabled(offered);
    m_update->setEnabled(offered);
    // Disabled again once a cancel has been requested, so the request is made once per run.
    m_cancel->setEnabled(m_running && m_cancellable && m_run && !m_run->cancel);
    m_ok->setEnabled(!m_running);
}

// The button state already rules out most of these cases, but the conditions are tested again here
// since the unit may have changed after the buttons were last updated.
void CSoftwareVersion::OnUpdate()
{
    const int chosen = m_updateList->currentIndex();
    if (m_running || !m_system || m_unit < 0 || chosen < 0 || static_cast<size_t>(chosen) >= m_updates.size() ||
        !m_system->IsWindowsCE(m_unit))
        return;
    CCommandProcessor* client = m_system->GetCommandProcessor(m_unit);
    if (!client)
        return;
    const SUpdate update = m_updates[static_cast<size_t>(chosen)];
    std::string why;
    // Checked before any member changes, so a refused package leaves the dialog as it was.
    if (!CheckPackage(update, m_system->GetSystemType(m_unit), why)) {
        ShowMessageBox(this, FromCore(why), windowTitle(), MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    // Shared by the dialog and the worker, so the flag and the results live until the last of the
    // two lets go of them.
    auto run = std::make_shared<SRun>();
    m_run = run;
    m_running = true;
    m_cancellable = true;
    m_success = false;
    m_linkLost = false;
    // The completion handler needs the unit that was updated, whatever m_unit holds by then.
    m_updateUnit = m_unit;
    m_status->setText(QString::fromLatin1(kSendingUpdate));
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    UpdateButtons();
    // The worker keeps its own copies: the client, the package path and the
    // run's state, never the dialog's members.
    m_worker = std::jthread([this, client, path = update.path, run] {
        // Called on the worker thread. The queued call takes a copy of the step and runs
        // ShowProgress on the dialog's thread, the one that may touch widgets.
        const auto progress = [this](const CSoftwareUpdate::Progress& step) {
            QMetaObject::invokeMethod(
                this, [this, step] { ShowProgress(step); }, Qt::QueuedConnection);
        };
        // The results must be stored before the message is posted, because the message is what
        // makes the dialog read them.
        run->ok = CSoftwareUpdate::Run(*client, true, path, progress, run->cancel, run->message);
        PostWindowMessage(this, RegisterWindowMessage(kUpdateComplete), 0, 0);
    });
}

void CSoftwareVersion::ShowProgress(const CSoftwareUpdate::Progress& step)
{
    // Steps are queued, so one can still arrive after the run has been closed; it must not
    // overwrite the final status.
    if (!m_running)
        return;
    if (step.installing)
        m_status->setText(QString::fromStdString(step.text));
    // The bar counts in kilobytes, so that files over 2 GB cannot overflow it.
    const int total = static_cast<int>(std::min<uint64_t>(step.total / 1024, INT32_MAX));
    // A 3 GB file makes 3145728 steps. A value that would still not fit an int is capped.
    const int position = static_cast<int>(std::min<uint64_t>(step.position / 1024, INT32_MAX));
    // A total of 0 leaves the bar alone. A file of 500 bytes rounds down to 0 kilobytes, so the
    // range is raised to 1: Qt shows a range of 0 to 0 as a busy indicator.
    if (step.total != 0) {
        m_progress->setRange(0, std::max(total, 1));
        m_progress->setValue(std::min(position, std::max(total, 1)));
    }
    // Goes one way: once a step forbids cancelling, the button stays off until OnUpdate starts
    // another run.
    if (m_cancellable && !step.cancellable) {
        m_cancellable = false;
        UpdateButtons();
    }
}

// Only requests the cancel. The update counts as running until the worker has ended and its
// message has arrived.
void CSoftwareVersion::OnCancelUpdate()
{
    // Once the unit writes its flash a cancel is refused.
    if (m_running && m_cancellable && m_run)
        m_run->cancel = true;
    UpdateButtons();
}

// Closes the run on the dialog's thread. The check of m_running makes a second message harmless,
// as m_run is empty by then.
void CSoftwareVersion::OnUpdateComplete()
{
    if (!m_running)
        return;
    // Posting was the worker's last act, so this wait is short; after a lost connection StopWorker
    // has already joined it.
    if (m_worker.joinable())
        m_worker.join();
    const std::shared_ptr<SRun> run = std::move(m_run);
    // A cancel that came too late does not count: if the run succeeded, it is reported as
    // successful. A flag set because the connection ended is not a cancel by the user either.
    const bool cancelled = !run->ok && run->cancel && !m_linkLost;
    m_running = false;
    m_success = run->ok;
    if (run->ok) {
        m_status->setText(QString::fromLatin1(kUpdateSuccessful));
        m_status->setToolTip({});
    } else {
        m_status->setText(QString::fromLatin1(cancelled ? kUpdateCancelled : kUpdateFailed));
        m_status->setToolTip(FromCore(m_linkLost ? std::string(kLinkLost) : run->message));
        m_progress->setRange(0, 1);
        m_progress->setValue(0);
    }
    if (m_system) {
        // The client was used on the worker thread, so it is attached to this thread before the
        // system information is reloaded. The unit may have no client by now.
        if (CCommandProcessor* client = m_system->GetCommandProcessor(m_updateUnit))
            client->AttachToCurrentThread(false);
        m_system->ReloadSystemInfo(m_updateUnit);
    }
    const QString status = m_status->text();
    // Shows the version after the reload and enables the controls again, which works because
    // m_running is already false.
    OnUnitChange();
    m_status->setText(status);
}

// After a successful update it asks about the reset first: Cancel keeps the dialog open, No closes
// it without a reset, and Yes posts the request to the main view and closes it. The answer depends
// on the last run, as OnUpdate clears m_success.
void CSoftwareVersion::OnOK()
{
    if (m_running)
        return;
    if (m_success) {
        const int answer = ShowMessageBox(this, QString::fromLatin1(kResetQuestion), QStringLiteral("Reboot"),
                                          MessageButtons::YesNoCancel, MessageIcon::Question);
        if (answer == IDCANCEL)
            return;
        if (answer == IDYES)
            PostWindowMessage(dynamic_cast<QObject*>(m_frame.MainView()), RegisterWindowMessage(kMainViewUpdateButtons),
                              kResetAndDisconnect, 0);
    }
    accept();
}

// Closing the window during an update would take away the receiver of the progress and completion
// messages, so the request is dropped.
void CSoftwareVersion::closeEvent(QCloseEvent* event)
{
    if (m_running)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// Escape comes here without a close event, so it needs the same check.
void CSoftwareVersion::reject()
{
    if (!m_running)
        QDialog::reject();
}
