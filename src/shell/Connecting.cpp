#include "shell/Connecting.h"

#include "framework/CommandIds.h"
#include "framework/InterfaceThread.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/TextCodec.h"
#include "framework/WindowTimers.h"
#include "platform/AppLog.h"
#include "platform/ManualResetEvent.h"
#include "platform/MessagePump.h"
#include "platform/ProgramStop.h"
#include "platform/Tick.h"
#include "platform/Timeouts.h"
#include "protocol/CallBackListener.h"
#include "protocol/UnitDirectory.h"
#include "shell/FrameServices.h"
#include "shell/MainViewInterface.h"
#include "site/comms/Comms.h"
#include "site/comms/CommsStatus.h"
#include "site/settings/Registry.h"
#include "site/sitelist/SiteListData.h"
#include "site/model/SystemData.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>
#include <mutex>
#include <string>

namespace {

constexpr const char* kUpdateStatus = "KelmViewConnectingUpdateStatus";
constexpr const char* kConnectionComplete = "KelmViewConnectingConnectionComplete";
// The worker's message boxes are shown on the interface thread.
constexpr const char* kShowMessage = "KelmViewConnectingShowMessage";
constexpr WPARAM kStatusField = 1;
constexpr WPARAM kStatusBar = 2;
constexpr unsigned kCloseTimer = 1;
constexpr unsigned kCloseDelay = 50;
// How often the units awaited for their call-backs are shown while connecting.
constexpr unsigned kCallBackTimer = 2;
constexpr unsigned kCallBackRefresh = 500;
constexpr uint32_t kStopWait = 60000;

// Which units have no command client and why: a line each, and whether
// one did not answer and one refused the log-on.
struct SFailedUnits {
    std::vector<std::string> lines;
    bool unanswered = false;
    bool refused = false;
};

SFailedUnits FailedUnits(CSystemData& system, int unitCount)
{
    SFailedUnits failed;
    for (int unit = 0; unit < unitCount; ++unit)
        if (!system.GetCommandProcessor(unit)) {
            const std::string problem = system.GetUnitProblem(unit);
            failed.lines.push_back(IUnitDirectory::DescribeUnit(unit) + ": " +
                                   (problem.empty() ? std::string("It could not be made.") : problem));
            (system.UnitRefusedLogOn(unit) ? failed.refused : failed.unanswered) = true;
        }
    return failed;
}

// Which units did not load and why, a line each ("Unit 1 (...): ..."), in
// the order of the units; a unit whose load gave no reason is not listed.
std::vector<std::string> UnloadedUnits(CSystemData& system, int unitCount)
{
    std::vector<std::string> lines;
    for (int unit = 0; unit < unitCount; ++unit) {
        const std::string problem = system.GetUnitProblem(unit);
        if (!problem.empty())
            lines.push_back(IUnitDirectory::DescribeUnit(unit) + ": " + problem);
    }
    return lines;
}

// A box the worker has the interface thread show.
struct SWorkerBox {
    QString text;
    unsigned caption = 0;
};

// The box for them: advice that fits why they failed (waiting helps a unit
// that did not answer, not a refused log-on), then the units' lines.
QString FailedUnitsText(const SFailedUnits& failed)
{
    QString advice = failed.unanswered ? LoadQString(IDS_NO_PROCESSOR_TEXT) : QString();
    if (failed.refused)
        advice += (failed.unanswered ? QStringLiteral("\n\n") : QString()) +
                  QStringLiteral("The site's log-on was refused: check the user name and password of the site in the "
                                 "site list.");
    for (const std::string& line : failed.lines)
        advice += QStringLiteral("\n\n") + FromCore(line);
    return advice;
}

} // namespace

// What the view and its worker share. The relay lives on the interface
// thread and hands the worker's messages to the view while it exists.
struct SConnectRun : ICommsStatus {
    explicit SConnectRun(IFrameServices& owner)
        : frame(owner)
        , relay(new QObject)
    {
    }
    ~SConnectRun() override { relay->deleteLater(); }

    std::string GetText() override
    {
        std::lock_guard<std::mutex> hold(statusLock);
        return statusText;
    }
    void SetText(const std::string& text) override { Report(kStatusField, FromCore(text)); }

    void Report(WPARAM flags, const QString& text)
    {
        SendWindowMessage(relay, RegisterWindowMessage(kUpdateStatus), flags, reinterpret_cast<LPARAM>(&text));
    }
    void Report(WPARAM flags, unsigned textId) { Report(flags, LoadQString(textId)); }
    // Blocks until the operator has closed it.
    void ShowBox(const SWorkerBox& box)
    {
        SendWindowMessage(relay, RegisterWindowMessage(kShowMessage), 0, reinterpret_cast<LPARAM>(&box));
    }

    IFrameServices& frame;
    QObject* relay;
    QPointer<CConnecting> view; // interface thread only
    int siteIndex = -1;
    bool automatic = false;
    bool reconnect = false;
    bool unattended = false;
    QString siteTitle;
    CManualResetEvent idle{true};
    CManualResetEvent running{true};
    // Neither the operator nor a stop request stopped the connect.
    bool GoesOn() const { return running.IsSet() && !ProgramStopRequested(); }
    std::atomic<bool> workerActive{false};
    std::mutex statusLock;
    std::string statusText;
    std::string problem; // why the connect failed, for the main view; worker only until it ends
};

CConnecting::CConnecting(IFrameServices& frame, QWidget* parent)
    : CKVFormView(IDD_CONNECTING, parent)
    , m_frame(frame)
    , m_status(new QLineEdit(this))
    , m_customer(new QLineEdit(this))
    , m_siteName(new QLineEdit(this))
    , m_address(new QPlainTextEdit(this))
    , m_phone(new QLineEdit(this))
    , m_fax(new QLineEdit(this))
    , m_contact(new QLineEdit(this))
    , m_button(new QPushButton(this))
    , m_timers(new CWindowTimers(this,
                                 [this](unsigned id) {
                                     if (id == kCallBackTimer) {
                                         ShowCallBackWaits();
                                         return;
                                     }
                                     if (id != kCloseTimer)
                                         return;
                                     m_timers->KillTimer(kCloseTimer);
                                     m_closeTimer = false;
                                     OnDisconnect();
                                 }))
    , m_run(std::make_shared<SConnectRun>(frame))
{
    // The fields only show: the keyboard's one stop is the button, which
    // takes the focus, so Tab and Return reach it.
    for (QLineEdit* field : {m_status, m_customer, m_siteName, m_phone, m_fax, m_contact}) {
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::ClickFocus);
    }
    m_address->setReadOnly(true);
    m_address->setFocusPolicy(Qt::ClickFocus);
    m_address->setTabChangesFocus(true);
    m_address->setFixedHeight(48);

    // The fields as one block in the middle, the button below them.
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(LoadQString(IDS_LABEL_STATUS), m_status);
    form->addItem(new QSpacerItem(0, 16));
    form->addRow(LoadQString(IDS_LABEL_CUSTOMER), m_customer);
    form->addRow(LoadQString(IDS_LABEL_SITE), m_siteName);
    form->addRow(LoadQString(IDS_LABEL_ADDRESS), m_address);
    form->addRow(LoadQString(IDS_LABEL_CONTACT_PHONE), m_phone);
    form->addRow(LoadQString(IDS_LABEL_CONTACT_FAX), m_fax);
    form->addRow(LoadQString(IDS_LABEL_CONTACT_NAME), m_contact);
    auto* block = new QWidget(this);
    block->setLayout(form);
    block->setFixedWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(block, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    m_button->setText(LoadQString(IDS_BUTTON_DISCONNECT));
    // Return presses the button (Disconnect, then OK).
    SetDialogButtons(m_button, nullptr);
    setFocusProxy(m_button);
    connect(m_button, &QPushButton::clicked, this, &CConnecting::OnDisconnect);
}

CConnecting::~CConnecting()
{
    // A view that goes while its worker connects (the window closed, the
    // program asked to stop) stops the connect as its button does, so that
    // nothing waits out a unit that does not answer. A worker that outlived
    // the stop wait finds no view behind the relay; it sends to this thread
    // while it ends, so it is waited for pumping.
    m_run->view = nullptr;
    StopWorker();
    while (m_run->workerActive.load())
        PumpMessagesFor(10);
    if (m_worker.joinable())
        m_worker.join();
}

void CConnecting::SetSiteIndex(int site)
{
    m_siteIndex = site;
}

void CConnecting::SetAutomatic(bool automatic, bool reconnect, bool unattended)
{
    m_automatic = automatic;
    m_reconnect = reconnect;
    m_unattended = unattended;
}

bool CConnecting::IsRunning() const
{
    return m_run->workerActive.load();
}

void CConnecting::OnInitialUpdate()
{
    m_run->view = this;
    m_button->setFocus();
    auto* relay = new CMessageMap(m_run->relay);
    relay->On(kUpdateStatus, [run = m_run.get()](WPARAM flags, LPARAM text) -> LRESULT {
        return run->view ? run->view->OnUpdateStatus(flags, reinterpret_cast<const QString*>(text)) : 0;
    });
    relay->On(kConnectionComplete, [run = m_run.get()](WPARAM connected, LPARAM) -> LRESULT {
        if (run->view)
            run->view->FinishConnection(connected == 1);
        return 0;
    });
    relay->On(kShowMessage, [run = m_run.get()](WPARAM, LPARAM box) -> LRESULT {
        const SWorkerBox& shown = *reinterpret_cast<const SWorkerBox*>(box);
        ShowMessageBox(run->view, shown.text, LoadQString(shown.caption), MessageButtons::Ok, MessageIcon::None);
        return 0;
    });

    const CSiteListData& sites = m_frame.SiteList();
    std::string customer;
    if (!sites.GetCustomer(m_siteIndex, customer)) {
        m_status->setText(LoadQString(IDS_SITE_MISSING));
        FinishConnection(false);
        return;
    }
    m_customer->setText(FromCore(customer));
    QString title = FromCore(customer);
    std::string text;
    if (sites.GetSite(m_siteIndex, text)) {
        m_siteName->setText(FromCore(text));
        title += QStringLiteral(", ") + FromCore(text);
    }
    if (sites.GetAddress(m_siteIndex, text))
        m_address->setPlainText(FromCore(text));
    if (sites.GetContactPhone(m_siteIndex, text))
        m_phone->setText(FromCore(text));
    if (sites.GetContactFax(m_siteIndex, text))
        m_fax->setText(FromCore(text));
    if (sites.GetContactName(m_siteIndex, text))
        m_contact->setText(FromCore(text));

    if (!m_run->idle.IsSet())
        return;
    m_run->siteIndex = m_siteIndex;
    m_run->automatic = m_automatic;
    m_run->reconnect = m_reconnect;
    m_run->unattended = m_unattended;
    m_run->siteTitle = title;
    m_run->idle.Reset();
    m_run->workerActive = true;
    if (m_worker.joinable())
        m_worker.join(); // the last run's, ended already
    m_timers->SetTimer(kCallBackTimer, kCallBackRefresh);
    m_worker = std::jthread([run = m_run] {
        RunConnect(run);
        // The very last step: the stop wait ends on it.
        run->workerActive = false;
    });
}

bool CConnecting::RunConnect(const std::shared_ptr<SConnectRun>& run)
{
    IFrameServices& frame = run->frame;
    bool result = false;
    bool checkPing = false;
    CRegistry().ReadCheckPing(checkPing);
    run->Report(kStatusField, IDS_STATUS_CONNECTING);
    run->Report(kStatusBar, LoadQString(IDS_CONNECTING_TO) + run->siteTitle);

    CComms* comms = frame.Comms();
    CSystemData* system = frame.SystemData();
    if (system) {
        system->DeleteUnits();
        system->AllowConnect();
    }
    // A stop that came before the units' cancel was allowed again is seen here.
    if (comms && system && run->GoesOn()) {
        comms->SaveAutodial();
        bool notDialUp = false;
        int unitCount = 0;
        if (comms->Connect(run->siteIndex, notDialUp, unitCount, run.get(), run->automatic, run->reconnect)) {
            system->CreateUnits(unitCount, checkPing, run->unattended, 1);
            bool everyUnit = true;
            for (int unit = 0; unit < unitCount && everyUnit; ++unit)
                everyUnit = system->GetCommandProcessor(unit) != nullptr;
            if (everyUnit) {
                run->Report(kStatusField, IDS_STATUS_GETTING_CONFIGURATION);
                // Every unit object is made and connected anew before the load.
                system->CreateUnits(unitCount, checkPing, run->unattended, 1);
                result = frame.RefreshSiteData(true);
                if (!result) {
                    // Which units did not load and why, before their objects go.
                    const std::vector<std::string> lines = UnloadedUnits(*system, unitCount);
                    QString text;
                    for (const std::string& line : lines) {
                        run->problem += (run->problem.empty() ? "" : " ") + line;
                        text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + FromCore(line);
                    }
                    run->Report(kStatusField, IDS_STATUS_CONFIGURATION_PROBLEM);
                    system->DeleteUnits();
                    if (!text.isEmpty() && !run->unattended && !run->automatic && run->GoesOn())
                        run->ShowBox({text, IDS_STATUS_CONFIGURATION_PROBLEM});
                }
            } else {
                // Which units failed and why, before their objects go.
                const SFailedUnits failed = FailedUnits(*system, unitCount);
                const QString text = FailedUnitsText(failed);
                for (const std::string& line : failed.lines)
                    run->problem += (run->problem.empty() ? "" : " ") + line;
                system->DeleteUnits();
                run->Report(kStatusField, IDS_STATUS_NO_PROCESSOR);
                // A stopped connect fails every unit: the operator asked for it.
                if (!run->unattended && !run->automatic && run->GoesOn())
                    run->ShowBox({text, IDS_NO_PROCESSOR_CAPTION});
            }
        }
    }
    if (!run->GoesOn()) {
        // Stopped after the units were connected: they log off now, not at
        // the next connect.
        if (result && system)
            system->DeleteUnits();
        result = false;
    }
    if (system)
        system->AllowConnect();
    SendWindowMessage(run->relay, RegisterWindowMessage(kConnectionComplete), result ? 1 : 0, 0);
    const std::string site = ToCore(run->siteTitle);
    if (result) {
        WriteAppLog(site, "connected.");
        run->Report(kStatusField, IDS_STATUS_CONNECTED);
        run->Report(kStatusBar, LoadQString(IDS_CONNECTED_TO) + run->siteTitle);
    } else {
        if (comms)
            comms->RestoreAutodial();
        if (run->problem.empty())
            run->problem = run->GetText();
        WriteAppLog(site, run->GoesOn() ? "the connection failed: " + run->problem : "the connection was stopped.");
        run->Report(kStatusBar, IDS_DISCONNECTED);
    }
    run->idle.Set();
    return result;
}

void CConnecting::ShowCallBackWaits()
{
    // The status field names the units awaited and how long they were; the
    // worker's own text comes back once none is.
    const std::string awaited = CCallBackListener::AwaitedText();
    if (!awaited.empty()) {
        // Its start names the unit; the whole text is the field's tip.
        m_status->setText(FromCore(awaited));
        m_status->setCursorPosition(0);
        m_status->setToolTip(m_status->text());
        m_callBackShown = true;
    } else if (m_callBackShown) {
        std::lock_guard<std::mutex> hold(m_run->statusLock);
        m_status->setText(FromCore(m_run->statusText));
        m_status->setToolTip({});
        m_callBackShown = false;
    }
    if (!IsRunning() && !m_callBackShown)
        m_timers->KillTimer(kCallBackTimer);
}

LRESULT CConnecting::OnUpdateStatus(WPARAM flags, const QString* text)
{
    if (!text)
        return 0;
    if (flags & kStatusField) {
        m_status->setText(*text);
        std::lock_guard<std::mutex> hold(m_run->statusLock);
        m_run->statusText = ToCore(*text);
    }
    if (flags & kStatusBar)
        m_frame.SetConnectionText(*text);
    return 0;
}

void CConnecting::FinishConnection(bool connected)
{
    m_frame.SetConnectedState(connected ? ID_TB_DISCONNECT : ID_TB_CONNECT);
    m_button->setText(LoadQString(IDS_BUTTON_OK));
    m_result = connected;
    m_popCount = connected ? 2 : 1;
    if (m_automatic) {
        if (m_unattended)
            m_popCount = 2;
        m_closeTimer = true;
        m_timers->SetTimer(kCloseTimer, kCloseDelay);
    }
}

void CConnecting::StopWorker()
{
    if (m_run->workerActive.load())
        if (CComms* comms = m_frame.Comms())
            comms->Disconnect();
    if (!m_run->idle.IsSet()) {
        m_run->running.Reset();
        // Every unit's connect or load under way ends now, not after its attempts.
        if (CSystemData* system = m_frame.SystemData())
            system->CancelConnect();
    }
}

void CConnecting::OnDisconnect()
{
    if (m_closeTimer) {
        m_timers->KillTimer(kCloseTimer);
        m_closeTimer = false;
    }
    StopWorker();
    m_button->setEnabled(false);
    // The worker sends to this thread while it ends: wait pumping.
    const uint32_t start = GetTickCount();
    const uint32_t limit = ScaledTimeout(kStopWait);
    while (m_run->workerActive.load() && TicksSince(start) < limit)
        PumpMessagesFor(10);
    if (m_popCount == 2) {
        m_frame.ShowMainToolBars(true);
        m_frame.ShowVideoToolBar(true);
        if (m_automatic)
            if (IMainView* main = m_frame.MainView())
                main->OnConnectionComplete(m_result, m_result ? std::string() : m_run->problem);
    }
    m_frame.PopViews(true, m_popCount);
}
