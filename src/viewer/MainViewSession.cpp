// The main view's side of connecting and disconnecting: the Connect and
// Disconnect commands, the unattended session of the command line, the end
// of a connect attempt and the view's timers.
#include "viewer/MainView.h"

#include "framework/CommandIds.h"
#include "framework/TextCodec.h"
#include "framework/WindowTimers.h"
#include "platform/TcpSocket.h"
#include "platform/Timeouts.h"
#include "shell/MainFrame.h"
#include "shell/MainViewCommandRules.h"
#include "shell/ProgramOptions.h"
#include "shell/SiteList.h"
#include "platform/AppLog.h"
#include "viewer/Alarm.h"
#include "viewer/AutoTestStatusWnd.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

constexpr unsigned kReconnectDelay = 100;
constexpr unsigned kHistoryStartDelay = 50;
constexpr uint64_t kDefaultRetryInterval = 10000;
constexpr uint64_t kMaxRetryInterval = 60000;

// The wait before the next unattended connect after failures failed ones in
// a row: "/ReconnectTime:" seconds (10 when not given), doubled after each
// failure up to 60 s. The connection manager itself waits "/ReconnectTime:"
// before it connects again (60 s for a negative one), so that part is not
// waited here a second time.
uint32_t RetryWait(int failures, const std::string& reconnectTime)
{
    const int seconds = OptionNumber(reconnectTime);
    const uint64_t managerWait = reconnectTime.empty() ? 0 : seconds < 0 ? kMaxRetryInterval : uint64_t(seconds) * 1000;
    uint64_t interval = seconds > 0 ? uint64_t(seconds) * 1000 : kDefaultRetryInterval;
    for (int i = 1; i < failures && interval < kMaxRetryInterval; ++i)
        interval *= 2;
    interval = std::min(interval, kMaxRetryInterval);
    const uint64_t rest = interval > managerWait ? interval - managerWait : 0;
    return std::max<uint32_t>(kReconnectDelay, ScaledTimeout(static_cast<uint32_t>(rest)));
}

} // namespace

void CMainView::BuildSessionCommands()
{
    const auto rule = [this](unsigned command) {
        return [this, command](CCmdUI& state) {
            SMainViewCommandState commandState;
            commandState.rights = m_mainFrame.Rights();
            commandState.connected = m_mainFrame.IsConnected();
            state.Enable(MainViewCommandEnabled(command, commandState).value_or(false));
        };
    };
    Commands().On(
        ID_CONNECT,
        [this] {
            if (!m_mainFrame.IsConnected())
                OnConnect();
        },
        rule(ID_CONNECT));
    // The menu's Disconnect is the tool bar's: one path ends the session
    // and tells the status bar.
    Commands().On(
        ID_DISCONNECT,
        [this] {
            if (m_mainFrame.IsConnected())
                m_mainFrame.Router().Execute(ID_TB_DISCONNECT);
        },
        rule(ID_DISCONNECT));
    const auto autoTestAllowed = [this] { return !m_mainFrame.IsConnected() && !m_pAutoTestStatus; };
    Commands().On(
        ID_AUTO_TEST,
        [this, autoTestAllowed] {
            if (autoTestAllowed())
                OnAutoTest();
        },
        [autoTestAllowed](CCmdUI& state) { state.Enable(autoTestAllowed()); });
}

bool CMainView::TakeHistoryStart(std::string& start, std::string& camera)
{
    if (m_strCmdHistoryStart.empty())
        return false;
    start = std::exchange(m_strCmdHistoryStart, std::string());
    camera = m_strCmdCamera;
    m_strCmdHistoryEnd.clear();
    return true;
}

void CMainView::StartUnattendedSession(const std::string& customer, const std::string& site, const std::string& camera,
                                       const std::string& view, const std::string& save, const std::string& reconnect,
                                       const std::string& histStart, const std::string& histEnd)
{
    m_bUnattended = false;
    m_reconnectFailures = 0;
    m_strCmdCustomer = customer;
    m_strCmdSite = site;
    m_strCmdCamera = camera;
    m_strCmdView = view;
    m_strCmdSave = save;
    m_strCmdReconnect = reconnect;
    m_strCmdHistoryStart = histStart;
    m_strCmdHistoryEnd = histEnd;
    if (!customer.empty()) {
        m_bUnattended = true;
        if (!m_timers->IsRunning(kReconnectTimer))
            m_timers->SetTimer(kReconnectTimer, kReconnectDelay);
    }
}

void CMainView::OnConnect()
{
    // The operator's own connect: nothing of an earlier unattended or alarm
    // session may act on it.
    m_bAlarmConnect = false;
    m_bUnattended = false;
    m_reconnectFailures = 0;
    m_strCmdCustomer.clear();
    m_strCmdSite.clear();
    m_strAlarmText.clear();
    m_strAlarmMask.clear();
    auto* form = new CSiteList(m_mainFrame);
    form->SetConnectMode(true);
    m_mainFrame.PushView(form, IDD_SITE_LIST, false);
}

void CMainView::OnTimer(unsigned id)
{
    switch (id) {
    case kHeartbeatTimer: // also kAutoTestStepTimer
        if (m_core->AutoTest().IsRunning())
            OnAutoTestStep();
        else
            OnHeartbeat();
        return;
    case kReconnectTimer: {
        m_timers->KillTimer(kReconnectTimer);
        auto* form = new CSiteList(m_mainFrame);
        form->SetAutoConnect(m_strCmdCustomer, m_strCmdSite, true, true);
        m_mainFrame.PushView(form, IDD_SITE_LIST, false);
        return;
    }
    case kHistoryStartTimer:
        m_timers->KillTimer(kHistoryStartTimer);
        m_mainFrame.Router().Execute(ID_HISTORY_IMAGES);
        return;
    default:
        return;
    }
}

bool CMainView::TimerRunning(unsigned id) const
{
    return m_timers->IsRunning(id);
}

void CMainView::OnConnectionComplete(bool connected, const std::string& problem)
{
    if (connected && (m_bAlarmConnect || m_bUnattended)) {
        if (m_core->AutoTest().IsRunning() && !m_bAlarmConnect) {
            StartAutoTestWorker();
        } else if (!m_strCmdHistoryStart.empty()) {
            m_timers->SetTimer(kHistoryStartTimer, kHistoryStartDelay);
        } else {
            m_core->SetRecordAtStart(m_bAlarmConnect);
            OnViewLive();
        }
    }
    m_bConnectDone = true;
    m_bConnectOk = connected;
    // Nobody saw the connection view of an unattended connect: the status
    // bar keeps why it failed.
    if (!connected && (m_bUnattended || m_bAlarmConnect) && !m_core->AutoTest().IsRunning() && !problem.empty())
        m_mainFrame.ShowConnectionProblem(
            FromCore("Connecting to " + m_strCmdCustomer + " " + m_strCmdSite + " failed: " + problem));
    // "/Reconnect:" keeps an unattended session trying until the unit
    // answers, each failure told in the log.
    if (connected) {
        if (m_bUnattended && m_reconnectFailures > 0)
            WriteAppLog(m_strCmdCustomer + ", " + m_strCmdSite,
                        "connected again at attempt " + std::to_string(m_reconnectFailures + 1) + ".");
        m_reconnectFailures = 0;
    } else if (m_bUnattended && !m_bAlarmConnect && !m_core->AutoTest().IsRunning() &&
               OptionNumber(m_strCmdReconnect) != 0 && !m_strCmdCustomer.empty()) {
        ++m_reconnectFailures;
        const uint32_t wait = RetryWait(m_reconnectFailures, m_mainFrame.ReconnectTimeOption());
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", wait / 1000.0);
        // Why it failed, the connection view or the site list has logged.
        WriteAppLog(m_strCmdCustomer + ", " + m_strCmdSite, "attempt " + std::to_string(m_reconnectFailures) +
                                                                " to connect failed; the next follows in " + seconds +
                                                                " s.");
        m_timers->SetTimer(kReconnectTimer, wait);
    }
    if (!connected && m_pAutoTestStatus && m_core->AutoTest().IsRunning()) {
        // Which site, and why, as the connection view showed it.
        std::string customer, site;
        m_core->AutoTest().CurrentSite(customer, site);
        m_pAutoTestStatus->AddLine(true, true,
                                   "Could not connect to site. '" + customer + " - " + site + "'" +
                                       (problem.empty() ? std::string(".") : ": " + problem));
        m_timers->SetTimer(kAutoTestStepTimer, 1000);
    }
}

bool CMainView::Disconnect(bool reset, bool noReconnect)
{
    m_timers->KillTimer(kHeartbeatTimer);
    m_alarmSocket.reset();
    m_timers->KillTimer(kReconnectTimer);
    OnStop();
    // Every image worker, not only the one Stop stops; the units are not
    // disconnected under one that still runs.
    m_core->CancelWorkers(false);
    if (!m_core->WaitForWorkers(CMainViewCore::kDisconnectWait))
        m_core->JoinImageWorkers();
    m_core->Layouts().Clear();
    m_core->Frame().DisconnectSite();
    // What the last request said is no part of the next connection.
    m_core->SetFrameStatusText(std::string());
    delete m_pAlarmWnd;
    m_pAlarmWnd = nullptr;
    if (reset) {
        m_core->Frame().SetDisplayMode(ID_SINGLE_CAM);
        m_core->Frame().SetConnectedState(ID_TB_CONNECT);
        UpdateButtons();
    }
    if (!noReconnect && OptionNumber(m_strCmdReconnect) != 0 && !m_strCmdCustomer.empty()) {
        WriteAppLog(m_strCmdCustomer + ", " + m_strCmdSite, "the connection ended; it is made again.");
        m_bUnattended = true;
        if (!m_timers->IsRunning(kReconnectTimer))
            m_timers->SetTimer(kReconnectTimer, kReconnectDelay);
    }
    if (m_pAutoTestStatus)
        m_pAutoTestStatus->AddLine(true, false, "Disconnecting");
    return false;
}
