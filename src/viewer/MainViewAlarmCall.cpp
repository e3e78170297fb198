// The main view's handling of an incoming alarm call and its heartbeat.
#include "viewer/MainView.h"

#include "framework/CommandIds.h"
#include "framework/TextCodec.h"
#include "framework/WindowTimers.h"
#include "platform/TcpSocket.h"
#include "platform/Timeouts.h"
#include "shell/MainFrame.h"
#include "shell/SiteList.h"
#include "viewcore/alarm/AlarmCall.h"
#include "viewcore/alarm/RouteTool.h"
#include "viewer/Alarm.h"

namespace {

constexpr unsigned kHeartbeatInterval = 20000;
// How long the call's bytes may take to arrive after the connect.
constexpr uint32_t kCallReadWait = 2000;
constexpr uint32_t kReplySendWait = 1000;

// The text is taken by value because a closing zero byte is added and sent with it: "HEARTBEAT"
// goes out as 10 bytes. A partly sent text counts as a failure.
bool SendText(CTcpSocket& socket, std::string text)
{
    text.push_back('\0');
    return socket.Send(text.data(), text.size(), kReplySendWait) == static_cast<int>(text.size());
}

} // namespace

void CMainView::OnHeartbeat()
{
    // A tick that finds no connected site ends the timer; the next accepted call starts it again.
    if (!m_mainFrame.IsConnected()) {
        m_timers->KillTimer(kHeartbeatTimer);
        return;
    }
    // A caller that went away gets no more heartbeats.
    if (m_alarmSocket && !SendText(*m_alarmSocket, "HEARTBEAT"))
        m_alarmSocket.reset();
}

LRESULT CMainView::OnSocketMessage(WPARAM wParam, LPARAM lParam)
{
    // Owned before any check, so every early return below also deletes the socket.
    std::unique_ptr<CTcpSocket> socket(reinterpret_cast<CTcpSocket*>(lParam));
    if (wParam != 0 || !socket)
        return 0;
    // One more byte than a call may hold tells a call that is too long.
    char buffer[kMaxAlarmCallBytes + 1];
    int read = 0;
    if (socket->WaitReadable(ScaledTimeout(kCallReadWait)))
        read = socket->Receive(buffer, sizeof buffer);
    if (read <= 0)
        return 0;

    SAlarmCall call;
    SAlarmRoute route;
    std::string reason;
    const uint32_t caller = socket->PeerAddress();
    // The call is checked against the site list only once it has parsed, and a failure of either
    // step ends in the same status line.
    if (!ParseAlarmCall(buffer, static_cast<size_t>(read), call, reason) ||
        !CheckAlarmCall(call, m_mainFrame.SiteList(), caller, route, reason)) {
        m_mainFrame.SetStatusText(FromCore("An alarm call was ignored: " + reason + "."));
        return 0;
    }
    // The session takes the call first, since the acknowledgement and the connect below read their
    // alarm text, customer and site from it.
    m_session.AcceptAlarmCall(call.customer, call.site, call.alarmText, call.mask, call.historyStart, route.gateway);
    m_alarmSocket = std::move(socket);

    // A route that could not be changed is only reported; the call still goes on.
    std::string error;
    if (!ChangeAlarmRoute(*m_routeTool, route, error))
        m_mainFrame.SetStatusText(FromCore("The route to " + route.network + " was not changed: " + error + "."));
    if (!m_timers->IsRunning(kHeartbeatTimer))
        m_timers->SetTimer(kHeartbeatTimer, kHeartbeatInterval);
    // A failed acknowledgement drops only the socket: the alarm window and the connect still
    // follow, and OnHeartbeat then sends nothing.
    if (!SendText(*m_alarmSocket, "Acknowledge " + m_session.AlarmText()))
        m_alarmSocket.reset();

    delete m_pAlarmWnd;
    m_pAlarmWnd = new CAlarm(this);
    m_pAlarmWnd->Create();

    auto* form = new CSiteList(m_mainFrame);
    form->SetAutoConnect(m_session.Customer(), m_session.Site(), false, false);
    m_mainFrame.PushView(form, IDD_SITE_LIST, false);
    return 0;
}

void CMainView::SetRouteTool(std::unique_ptr<IRouteTool> tool)
{
    m_routeTool = std::move(tool);
}
