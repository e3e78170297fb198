// The main view's side of connecting and disconnecting: the Connect and
// Disconnect commands, the unattended session of the command line, the end
// of a connect attempt and the view's timers.
#include "viewer/MainView.h"

#include "framework/CommandIds.h"
#include "framework/TextCodec.h"
#include "framework/WindowTimers.h"
#include "platform/TcpSocket.h"
#include "shell/MainFrame.h"
#include "shell/MainViewCommandRules.h"
#include "shell/SiteList.h"
#include "viewer/Alarm.h"
#include "viewer/AutoTestStatusWnd.h"

// Each handler checks the connection state again instead of relying on the enabling rule, so a
// command that arrives while its menu item is greyed does nothing.
void CMainView::BuildSessionCommands()
{
    // Makes the enabling rule for one command. The command id is copied into the inner lambda,
    // while rights and connection are read from the frame at each update. A command that
    // MainViewCommandEnabled gives no answer for stays disabled.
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
    // The handler and the enabling rule share this one test, so they cannot disagree: no
    // connection, and no status window of an auto test already there.
    const auto autoTestAllowed = [this] { return !m_mainFrame.IsConnected() && !m_pAutoTestStatus; };
    Commands().On(
        ID_AUTO_TEST,
        [this, autoTestAllowed] {
            if (autoTestAllowed())
                OnAutoTest();
        },
        [autoTestAllowed](CCmdUI& state) { state.Enable(autoTestAllowed()); });
}

void CMainView::StartUnattendedSession(const std::string& customer, const std::string& site, const std::string& camera,
                                       const std::string& view, const std::string& save, const std::string& reconnect,
                                       const std::string& histStart, const std::string& histEnd)
{
    // A reconnect timer that is already running is left alone, so its wait is not started over.
    // The connect itself happens in OnTimer, when the timer ticks.
    if (m_session.Start(SUnattendedOptions{customer, site, camera, view, save, reconnect, histStart, histEnd}) &&
        !m_timers->IsRunning(kReconnectTimer))
        m_timers->SetTimer(kReconnectTimer, CUnattendedSession::kConnectDelay);
}

void CMainView::OnConnect()
{
    // The unattended session gives way before the form opens, so the site list pushed here is the
    // operator's own, in connect mode and without the automatic connect that OnTimer asks for.
    m_session.EndForOperator();
    auto* form = new CSiteList(m_mainFrame);
    form->SetConnectMode(true);
    m_mainFrame.PushView(form, IDD_SITE_LIST, false);
}

void CMainView::OnTimer(unsigned id)
{
    switch (id) {
    // Both timers have one id, so the tick itself does not tell which is meant; whether an auto
    // test is running decides.
    case kHeartbeatTimer: // also kAutoTestStepTimer
        if (m_core->AutoTest().IsRunning())
            OnAutoTestStep();
        else
            OnHeartbeat();
        return;
    case kReconnectTimer: {
        // Killed first, so that one tick opens one form. A further try needs the timer set again,
        // as OnConnectionComplete and Disconnect do.
        m_timers->KillTimer(kReconnectTimer);
        auto* form = new CSiteList(m_mainFrame);
        form->SetAutoConnect(m_session.Customer(), m_session.Site(), true, true);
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
    const bool autoTest = m_core->AutoTest().IsRunning();
    switch (m_session.StartAfterConnect(connected, autoTest)) {
    case ESessionStart::AutoTestWorker:
        StartAutoTestWorker();
        break;
    case ESessionStart::HistoryRequest:
        m_timers->SetTimer(kHistoryStartTimer, CUnattendedSession::kHistoryStartDelay);
        break;
    case ESessionStart::LiveImages:
        // The record setting has to be in place before OnViewLive starts the images.
        m_core->SetRecordAtStart(m_session.AlarmConnect());
        OnViewLive();
        break;
    case ESessionStart::Nothing:
        break;
    }
    // The auto test is asked for its state again, as the switch above may have called
    // StartAutoTestWorker or OnViewLive since autoTest was read.
    const SConnectEnd end =
        m_session.EndConnect(connected, problem, m_core->AutoTest().IsRunning(), m_mainFrame.ReconnectTimeOption());
    if (!end.problem.empty())
        m_mainFrame.ShowConnectionProblem(FromCore(end.problem));
    // An empty retryWait means that no further attempt is due.
    if (end.retryWait)
        m_timers->SetTimer(kReconnectTimer, *end.retryWait);
    if (!connected && m_pAutoTestStatus && m_core->AutoTest().IsRunning()) {
        // Which site, and why, as the connection view showed it.
        std::string customer, site;
        m_core->AutoTest().CurrentSite(customer, site);
        m_pAutoTestStatus->AddLine(true, true,
                                   "Could not connect to site. '" + customer + " - " + site + "'" +
                                       (problem.empty() ? std::string(".") : ": " + problem));
        // The failed site does not end the test: after a second OnTimer calls OnAutoTestStep.
        m_timers->SetTimer(kAutoTestStepTimer, 1000);
    }
}

// The order matters: timers and alarm socket go first, then the workers are stopped and waited
// for, and only then is the site disconnected. A reconnect is set up last, since the timer for it
// is killed at the start.
bool CMainView::Disconnect(bool reset, bool noReconnect)
{
    m_timers->KillTimer(kHeartbeatTimer);
    m_alarmSocket.reset();
    m_timers->KillTimer(kReconnectTimer);
    OnStop();
    // Every image worker, not only the one Stop stops; the units are not
    // disconnected under one that still runs.
    m_core->CancelWorkers(false);
    // The first wait has a limit; if it runs out, JoinImageWorkers waits for the image workers
    // before the units are touched.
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
    if (m_session.ReconnectAfterDisconnect(noReconnect) && !m_timers->IsRunning(kReconnectTimer))
        m_timers->SetTimer(kReconnectTimer, CUnattendedSession::kConnectDelay);
    if (m_pAutoTestStatus)
        m_pAutoTestStatus->AddLine(true, false, "Disconnecting");
    return false;
}
