/*
 * Keeps the state of a session that runs without an operator, whether begun by start options, an
 * alarm call or an auto test, and decides what follows each connect or disconnect. Start or
 * AcceptAlarmCall sets the target, EndConnect records the result and any wait before a retry, and
 * StartAfterConnect picks the work to begin. Two flags steer this: m_unattended and
 * m_alarmConnect. An empty customer name rules out retries and reconnects.
 */
#include "viewcore/session/UnattendedSession.h"

#include "platform/AppLog.h"
#include "platform/Timeouts.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

constexpr uint64_t kDefaultRetryInterval = 10000;
constexpr uint64_t kMaxRetryInterval = 60000;

} // namespace

bool CUnattendedSession::Start(const SUnattendedOptions& options)
{
    m_reconnectFailures = 0;
    m_customer = options.customer;
    m_site = options.site;
    m_camera = options.camera;
    m_view = options.view;
    m_save = options.save;
    m_reconnect = ParseReconnect(options.reconnect);
    m_historyStart = options.historyStart;
    m_historyEnd = options.historyEnd;
    // A customer name alone makes the session unattended; the other options do not.
    m_unattended = !m_customer.empty();
    return m_unattended;
}

void CUnattendedSession::EndForOperator()
{
    m_alarmConnect = false;
    m_unattended = false;
    m_reconnectFailures = 0;
    m_customer.clear();
    m_site.clear();
    m_alarmText.clear();
    m_alarmMask.clear();
}

// Unlike EndForOperator, this leaves m_unattended and the failure count as they are.
void CUnattendedSession::EndForAutoTest()
{
    m_customer.clear();
    m_site.clear();
    m_alarmText.clear();
    m_alarmMask.clear();
    m_alarmConnect = false;
}

void CUnattendedSession::BeginAutoTestConnect()
{
    m_unattended = true;
    ForgetConnectResult();
}

// The history start is replaced even by an empty one, so an alarm without it leads to live images.
// m_unattended stays unchanged.
void CUnattendedSession::AcceptAlarmCall(const std::string& customer, const std::string& site, const std::string& text,
                                         const std::string& mask, const std::string& historyStart,
                                         const std::string& caller)
{
    m_customer = customer;
    m_site = site;
    m_alarmText = text;
    m_alarmMask = mask;
    m_historyStart = historyStart;
    m_callerAddress = caller;
    m_alarmConnect = true;
}

ESessionStart CUnattendedSession::StartAfterConnect(bool connected, bool autoTestRunning) const
{
    if (!connected || !(m_alarmConnect || m_unattended))
        return ESessionStart::Nothing;
    // An alarm call takes precedence over the auto test.
    if (autoTestRunning && !m_alarmConnect)
        return ESessionStart::AutoTestWorker;
    if (!m_historyStart.empty())
        return ESessionStart::HistoryRequest;
    return ESessionStart::LiveImages;
}

SConnectEnd CUnattendedSession::EndConnect(bool connected, const std::string& problem, bool autoTestRunning,
                                           const std::string& reconnectTime)
{
    m_connectDone = true;
    m_connectOk = connected;
    SConnectEnd end;
    // Nobody saw the connection view of an unattended connect: the status
    // bar keeps why it failed.
    if (!connected && (m_unattended || m_alarmConnect) && !autoTestRunning && !problem.empty())
        end.problem = "Connecting to " + m_customer + " " + m_site + " failed: " + problem;
    // "/Reconnect:" keeps an unattended session trying until the unit
    // answers, each failure told in the log.
    if (connected) {
        // The count holds failures only, so success after two of them is attempt 3.
        if (m_unattended && m_reconnectFailures > 0)
            WriteAppLog(LogSubject(), "connected again at attempt " + std::to_string(m_reconnectFailures + 1) + ".");
        m_reconnectFailures = 0;
    } else if (m_unattended && !m_alarmConnect && !autoTestRunning && m_reconnect && !m_customer.empty()) {
        // Counted before the wait is computed, so the first failure passes 1 and gets the interval
        // without doubling.
        ++m_reconnectFailures;
        const uint32_t wait = RetryWait(m_reconnectFailures, ParseReconnectTime(reconnectTime));
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", wait / 1000.0);
        // Why it failed, the connection view or the site list has logged.
        WriteAppLog(LogSubject(), "attempt " + std::to_string(m_reconnectFailures) +
                                      " to connect failed; the next follows in " + seconds + " s.");
        end.retryWait = wait;
    }
    return end;
}

bool CUnattendedSession::ReconnectAfterDisconnect(bool noReconnect)
{
    if (noReconnect || !m_reconnect || m_customer.empty())
        return false;
    WriteAppLog(LogSubject(), "the connection ended; it is made again.");
    // Without this flag, a failure of the new connect would not be retried by EndConnect.
    m_unattended = true;
    return true;
}

bool CUnattendedSession::TakeHistoryStart(std::string& start, std::string& camera)
{
    if (m_historyStart.empty())
        return false;
    // Emptying the start makes the request happen once: the next StartAfterConnect finds none and
    // chooses live images. When there is no start, the caller's strings stay untouched.
    start = std::exchange(m_historyStart, std::string());
    camera = m_camera;
    m_historyEnd.clear();
    return true;
}

// Doubles the interval with each further failure up to a limit. With no configured seconds,
// failures 1 to 4 give 10000, 20000, 40000 and 60000 ms, the last cut from 80000. A configured 90
// seconds is cut to 60000 at once.
uint32_t CUnattendedSession::RetryWait(int failures, const SReconnectTime& reconnectTime)
{
    const uint64_t managerWait = reconnectTime.ManagerDelayMs();
    uint64_t interval = reconnectTime.seconds > 0 ? uint64_t(reconnectTime.seconds) * 1000 : kDefaultRetryInterval;
    // Stopping at the limit also keeps a long run of failures from overflowing the interval.
    for (int i = 1; i < failures && interval < kMaxRetryInterval; ++i)
        interval *= 2;
    interval = std::min(interval, kMaxRetryInterval);
    // The manager's own delay counts as part of the interval; the comparison keeps the unsigned
    // subtraction from wrapping when that delay is longer.
    const uint64_t rest = interval > managerWait ? interval - managerWait : 0;
    // kConnectDelay is the least wait, even when nothing of the interval is left.
    return std::max<uint32_t>(kConnectDelay, ScaledTimeout(static_cast<uint32_t>(rest)));
}
