#pragma once

#include "site/comms/ReconnectOptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// The values an unattended session starts from: the command line's, in
// the order IMainView::StartUnattendedSession takes them.
struct SUnattendedOptions {
    std::string customer, site, camera, view, save, reconnect, historyStart, historyEnd;
};

// What the view starts once a connect of the session has succeeded.
enum class ESessionStart {
    Nothing,
    AutoTestWorker, // the auto test checks the site it connected to
    HistoryRequest, // the history start of the command line or of an alarm call
    LiveImages,     // recording from the start after an alarm call
};

// What the end of a connect attempt leaves to the view.
struct SConnectEnd {
    // For the status bar: why a connect that nobody saw failed; empty else.
    std::string problem;
    // The wait before the session connects again, when it does.
    std::optional<uint32_t> retryWait;
};

// The main view's session without an operator: the unattended session of
// the command line ("/Customer:", "/Site:" ... "/Reconnect:"), the connect
// an alarm call makes and the auto test's connects. It keeps their values,
// counts the connects that failed in a row and decides what follows a
// connect and a disconnect; the view runs its timers and windows. The
// steps of the session are written to the program's log, each under
// "customer, site".
//
// The interface thread uses it, except that the live worker reads
// Unattended(), Camera() and View() once at its start, on its own thread,
// after the view has set them.
class CUnattendedSession {
public:
    // The wait before the session's connect (and each reconnect after a
    // disconnect), and before the history request after a connect.
    static constexpr unsigned kConnectDelay = 100;
    static constexpr unsigned kHistoryStartDelay = 50;

    // Keeps the values, the failures counted so far forgotten; unattended
    // (true) when they name a customer: the view then connects
    // kConnectDelay later.
    bool Start(const SUnattendedOptions& options);
    // The operator's own connect: nothing of an earlier unattended or alarm
    // session may act on it.
    void EndForOperator();
    // The auto test picks its sites itself: an earlier session's site and
    // alarm call no longer count.
    void EndForAutoTest();
    // Each site of an auto test is connected as unattended; the result of
    // the last connect is forgotten.
    void BeginAutoTestConnect();
    // An accepted alarm call: its site, texts, history start and caller;
    // the connect that follows is the alarm call's.
    void AcceptAlarmCall(const std::string& customer, const std::string& site, const std::string& text,
                         const std::string& mask, const std::string& historyStart, const std::string& caller);

    // What the view starts after a connect of the session (before
    // EndConnect is told of it).
    ESessionStart StartAfterConnect(bool connected, bool autoTestRunning) const;
    // A connect attempt has ended: its result is kept; a failed unattended
    // connect with "/Reconnect:" is counted and tried again after RetryWait,
    // a success after failures ends the count; both are logged.
    // reconnectTime is "/ReconnectTime:".
    SConnectEnd EndConnect(bool connected, const std::string& problem, bool autoTestRunning,
                           const std::string& reconnectTime);
    // After a disconnect (noReconnect: one that must not be made again):
    // true when "/Reconnect:" makes the session connect again
    // kConnectDelay later, which is logged; the session is unattended from
    // then on.
    bool ReconnectAfterDisconnect(bool noReconnect);

    // The history start and camera, taken once: false without a start; the
    // start and end are cleared.
    bool TakeHistoryStart(std::string& start, std::string& camera);
    // Each image composed is saved to this name while the session runs
    // unattended; the unattended export names each image's own file.
    void SetSaveName(std::string path) { m_save = std::move(path); }
    bool SavesUnattended() const { return m_unattended && !m_save.empty(); }

    // The wait before the next unattended connect after `failures` failed
    // ones in a row: "/ReconnectTime:" seconds (10 when not given or not
    // positive), doubled after each failure up to 60 s. The connection
    // manager itself waits ManagerDelayMs before it connects again, so that
    // part is not waited here a second time; at least kConnectDelay, and
    // shortened as every time-out is.
    static uint32_t RetryWait(int failures, const SReconnectTime& reconnectTime);

    bool Unattended() const { return m_unattended; }
    bool AlarmConnect() const { return m_alarmConnect; }
    const std::string& Customer() const { return m_customer; }
    const std::string& Site() const { return m_site; }
    const std::string& Camera() const { return m_camera; }
    const std::string& View() const { return m_view; }
    const std::string& SaveName() const { return m_save; }
    bool Reconnects() const { return m_reconnect; }
    const std::string& HistoryStart() const { return m_historyStart; }
    const std::string& HistoryEnd() const { return m_historyEnd; }
    const std::string& AlarmText() const { return m_alarmText; }
    const std::string& AlarmMask() const { return m_alarmMask; }
    const std::string& CallerAddress() const { return m_callerAddress; }
    // Unattended connects that failed in a row.
    int ReconnectFailures() const { return m_reconnectFailures; }
    // The last connect attempt has ended; it succeeded.
    bool ConnectDone() const { return m_connectDone; }
    bool ConnectSucceeded() const { return m_connectOk; }
    void ForgetConnectResult() { m_connectDone = m_connectOk = false; }

private:
    std::string LogSubject() const { return m_customer + ", " + m_site; }

    std::string m_customer, m_site, m_camera, m_view, m_save, m_historyStart, m_historyEnd;
    bool m_reconnect = false;
    bool m_unattended = false;
    int m_reconnectFailures = 0;
    bool m_connectDone = false;
    bool m_connectOk = false;
    // The alarm call's texts and caller.
    std::string m_alarmText, m_alarmMask, m_callerAddress;
    // The connection was opened by an alarm call.
    bool m_alarmConnect = false;
};
