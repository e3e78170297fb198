// The unattended session without a window: what follows a connect and a
// disconnect, the failures counted in a row with their waits, and the log
// lines it leaves.
#include "viewcore/session/UnattendedSession.h"

#include "platform/AppLog.h"
#include "platform/Timeouts.h"
#include "platform/TumbixLog.h"
#include "support/LogTexts.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Keeps the options consistent: no customer means no site, and the history end is filled only
// together with a start.
SUnattendedOptions Options(const std::string& customer, const std::string& reconnect,
                           const std::string& historyStart = "")
{
    SUnattendedOptions options;
    options.customer = customer;
    options.site = customer.empty() ? "" : "Depot";
    options.camera = "Gate";
    options.view = "4";
    options.save = "/tmp/last.jpg";
    options.reconnect = reconnect;
    options.historyStart = historyStart;
    options.historyEnd = historyStart.empty() ? "" : "20240301110000";
    return options;
}

// Collects the program's log lines of one test in a log of its own.
class SessionLog {
public:
    // The log is installed program-wide as a bare pointer, so one SessionLog at a time can
    // collect, and the destructor must take the pointer back before the log goes.
    SessionLog()
        : m_log(m_home.File("log.txt"))
    {
        EXPECT_TRUE(m_log.Open());
        InstallAppLog(&m_log);
    }
    ~SessionLog()
    {
        InstallAppLog(nullptr);
        m_log.Close();
    }
    // Takes the log out of use and closes it before reading, so the file is complete. Whatever the
    // session logs afterwards is not collected, so call this last. The destructor repeats both
    // steps, which also covers a test that never gets here.
    std::vector<std::string> Lines()
    {
        InstallAppLog(nullptr);
        m_log.Close();
        return LogTexts(m_log.Path());
    }

private:
    // Declared before the log because the log's path lies in it: members are built in this order
    // and destroyed in reverse, so the log goes first.
    TempHome m_home;
    CTumbixLog m_log;
};

// The wait starts at the manager's reconnect time, or at 10 s where that is empty, zero or no
// number, and doubles with each failure up to 60 s. A reconnect time that was set is then taken
// off, never below zero. For "5" and 3 failures: 5, 10, 20 s, less 5, gives 15000. For "20" and 3
// failures: 80 s is cut to 60, less 20, gives 40000. A negative time gives 0 at whatever count is
// tried here.
TEST(UnattendedSessionTest, TheWaitBeforeTheNextConnectDoublesUpToAMinuteLessTheManagersOwnWait)
{
    struct Case {
        int failures;
        const char* reconnectTime;
        uint32_t unscaled; // the wait before the time-outs are shortened
    };
    // The row with 400 failures shows that the doubling must stop at the limit and not overflow in
    // a session that fails for a long time.
    for (const Case& c : {
             Case{1, "", 10000}, Case{2, "", 20000},   Case{3, "", 40000},    Case{4, "", 60000},
             Case{9, "", 60000}, Case{1, "0", 10000},  Case{1, "abc", 10000}, Case{1, "5", 0},
             Case{2, "5", 5000}, Case{3, "5", 15000},  Case{5, "5", 55000},   Case{1, "-3", 0},
             Case{4, "-3", 0},   Case{2, "90", 0},     Case{1, "7", 0},       Case{2, "7", 7000},
             Case{1, " 20", 0},  Case{2, "20", 20000}, Case{3, "20", 40000},  Case{400, "", 60000},
         }) {
        SCOPED_TRACE(std::to_string(c.failures) + " failures, \"" + c.reconnectTime + "\"");
        // The lower limit is applied after scaling, so a row whose wait is 0 still expects
        // kConnectDelay between two connects.
        const uint32_t expected = std::max<uint32_t>(CUnattendedSession::kConnectDelay, ScaledTimeout(c.unscaled));
        EXPECT_EQ(CUnattendedSession::RetryWait(c.failures, ParseReconnectTime(c.reconnectTime)), expected);
    }
}

TEST(UnattendedSessionTest, ACustomerStartsTheSessionAndEachFailureIsCountedAndLogged)
{
    SessionLog log;
    CUnattendedSession session;
    // Without a customer Start returns false and the session stays off: a failed connect then
    // gives no retry and, as the list at the end shows, no log line.
    EXPECT_FALSE(session.Start(Options("", "1")));
    EXPECT_FALSE(session.Unattended());
    EXPECT_FALSE(session.SavesUnattended());
    EXPECT_EQ(session.EndConnect(false, "No answer.", false, "").retryWait, std::nullopt);

    ASSERT_TRUE(session.Start(Options("Acme", "1")));
    EXPECT_TRUE(session.Unattended());
    EXPECT_TRUE(session.Reconnects());
    EXPECT_TRUE(session.SavesUnattended());
    EXPECT_EQ(session.Camera(), "Gate");
    EXPECT_EQ(session.View(), "4");
    // The failure is counted before its wait is worked out, so the first one already waits
    // RetryWait(1) and not RetryWait(0). ConnectDone says only that a result came, and holds for a
    // failure too.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const SConnectEnd end = session.EndConnect(false, "No answer.", false, "");
        EXPECT_EQ(end.problem, "Connecting to Acme Depot failed: No answer.");
        ASSERT_TRUE(end.retryWait);
        EXPECT_EQ(*end.retryWait, CUnattendedSession::RetryWait(attempt, SReconnectTime{}));
        EXPECT_EQ(session.ReconnectFailures(), attempt);
        EXPECT_TRUE(session.ConnectDone());
        EXPECT_FALSE(session.ConnectSucceeded());
    }
    EXPECT_EQ(session.StartAfterConnect(true, false), ESessionStart::LiveImages);
    // Success sets the count back to 0, so a later failure starts again at the shortest wait. The
    // log line names attempt 4, the three failures plus this connect.
    const SConnectEnd connected = session.EndConnect(true, "", false, "");
    EXPECT_TRUE(connected.problem.empty());
    EXPECT_FALSE(connected.retryWait);
    EXPECT_EQ(session.ReconnectFailures(), 0);
    EXPECT_TRUE(session.ConnectSucceeded());
    // Connected at the first attempt: nothing more to say.
    session.EndConnect(true, "", false, "");

    // A disconnect connects again unless it must not.
    EXPECT_FALSE(session.ReconnectAfterDisconnect(true));
    // Only this disconnect leaves a log line; the one before it, which must not connect again,
    // passes silently.
    EXPECT_TRUE(session.ReconnectAfterDisconnect(false));

    // The seconds are worked out with RetryWait and not written as fixed texts, because the
    // time-outs may be shortened for a test run.
    char seconds[3][16];
    for (int i = 0; i < 3; ++i)
        std::snprintf(seconds[i], sizeof seconds[i], "%.1f",
                      CUnattendedSession::RetryWait(i + 1, SReconnectTime{}) / 1000.0);
    // Comparing the whole list also proves that the calls in between added no lines of their own.
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{
                  "Acme, Depot: attempt 1 to connect failed; the next follows in " + std::string(seconds[0]) + " s.",
                  "Acme, Depot: attempt 2 to connect failed; the next follows in " + std::string(seconds[1]) + " s.",
                  "Acme, Depot: attempt 3 to connect failed; the next follows in " + std::string(seconds[2]) + " s.",
                  "Acme, Depot: connected again at attempt 4.",
                  "Acme, Depot: the connection ended; it is made again.",
              }));
}

// Retrying a failed connect and connecting again after a disconnect are decided separately. An
// alarm call's connect with reconnect "1" is not retried when it fails, yet a lost connection is
// made again. An auto test's failure gives neither a retry nor a text, as its flag is passed to
// EndConnect.
TEST(UnattendedSessionTest, OnlyAnUnattendedSessionWithReconnectTriesAgain)
{
    struct Case {
        const char* what;
        const char* reconnect;
        bool alarm;
        bool autoTest;
        bool retries;
        bool problem;
        bool again; // after a disconnect
    };
    for (const Case& c : {
             Case{"reconnect", "1", false, false, true, true, true},
             Case{"reconnect -1", "-1", false, false, true, true, true},
             Case{"no reconnect", "", false, false, false, true, false},
             Case{"reconnect 0", "0", false, false, false, true, false},
             Case{"an alarm call's connect", "1", true, false, false, true, true},
             Case{"an auto test's connect", "1", false, true, false, false, true},
         }) {
        SCOPED_TRACE(c.what);
        CUnattendedSession session;
        session.Start(Options("Acme", c.reconnect));
        // Comes after Start, since the call is laid over a session that already runs and keeps its
        // reconnect option.
        if (c.alarm)
            session.AcceptAlarmCall("Acme", "Depot", "Door forced", "mask", "", "10.0.0.1");
        const SConnectEnd end = session.EndConnect(false, "No answer.", c.autoTest, "");
        EXPECT_EQ(end.retryWait.has_value(), c.retries);
        EXPECT_EQ(!end.problem.empty(), c.problem);
        // A failure is counted only where a retry follows, so the count stays 0 for the rows that
        // give up.
        EXPECT_EQ(session.ReconnectFailures(), c.retries ? 1 : 0);
        EXPECT_EQ(session.ReconnectAfterDisconnect(false), c.again);
        // Without a reason there is nothing for the status bar.
        EXPECT_TRUE(session.EndConnect(false, "", c.autoTest, "").problem.empty());
    }
}

TEST(UnattendedSessionTest, WhatFollowsAConnect)
{
    CUnattendedSession session;
    // The operator's connect is no part of the session.
    EXPECT_EQ(session.StartAfterConnect(true, false), ESessionStart::Nothing);
    session.Start(Options("Acme", "", "20240301100000"));
    // A false first argument gives Nothing even though a history start is waiting, and does not
    // use that start up.
    EXPECT_EQ(session.StartAfterConnect(false, false), ESessionStart::Nothing);
    EXPECT_EQ(session.StartAfterConnect(true, false), ESessionStart::HistoryRequest);
    // A running auto test goes before the waiting history request, which stays in place for
    // TakeHistoryStart below.
    EXPECT_EQ(session.StartAfterConnect(true, true), ESessionStart::AutoTestWorker);

    // The history start is taken once, with the camera; the end goes with it.
    std::string start, camera;
    ASSERT_TRUE(session.TakeHistoryStart(start, camera));
    EXPECT_EQ(start, "20240301100000");
    EXPECT_EQ(camera, "Gate");
    EXPECT_TRUE(session.HistoryStart().empty());
    EXPECT_TRUE(session.HistoryEnd().empty());
    // The start was emptied by the first call, so a second one fails and the next connect falls
    // back to live images.
    EXPECT_FALSE(session.TakeHistoryStart(start, camera));
    EXPECT_EQ(session.StartAfterConnect(true, false), ESessionStart::LiveImages);

    // An alarm call's connect records live images even while an auto test runs.
    session.AcceptAlarmCall("Acme", "North", "Door forced", "mask", "", "10.0.0.1");
    // The call replaces the session's site: "Depot" from the options becomes "North".
    EXPECT_TRUE(session.AlarmConnect());
    EXPECT_EQ(session.Site(), "North");
    EXPECT_EQ(session.AlarmText(), "Door forced");
    EXPECT_EQ(session.CallerAddress(), "10.0.0.1");
    EXPECT_EQ(session.StartAfterConnect(true, true), ESessionStart::LiveImages);
}

TEST(UnattendedSessionTest, TheOperatorAndTheAutoTestEndTheSession)
{
    CUnattendedSession session;
    session.Start(Options("Acme", "1"));
    session.AcceptAlarmCall("Acme", "Depot", "Door forced", "mask", "", "10.0.0.1");
    session.EndConnect(false, "No answer.", false, "");
    // Drops the customer and everything the alarm call brought, but leaves the last connect's
    // result standing until BeginAutoTestConnect clears it.
    session.EndForAutoTest();
    EXPECT_FALSE(session.AlarmConnect());
    EXPECT_TRUE(session.Customer().empty());
    EXPECT_TRUE(session.AlarmText().empty());
    EXPECT_TRUE(session.AlarmMask().empty());
    // Its sites are connected unattended, each result awaited afresh.
    EXPECT_TRUE(session.ConnectDone());
    session.BeginAutoTestConnect();
    EXPECT_TRUE(session.Unattended());
    EXPECT_FALSE(session.ConnectDone());
    // Without a customer nothing connects again.
    EXPECT_FALSE(session.ReconnectAfterDisconnect(false));

    // The same object can be started again after an auto test. One failure gives a count of 1, so
    // nothing is carried over from the first session.
    session.Start(Options("Acme", "1"));
    session.EndConnect(false, "No answer.", false, "");
    ASSERT_EQ(session.ReconnectFailures(), 1);
    // Unlike EndForAutoTest followed by an auto test's connect, this leaves the session attended,
    // so later failures and disconnects are no longer its concern.
    session.EndForOperator();
    EXPECT_FALSE(session.Unattended());
    EXPECT_FALSE(session.SavesUnattended());
    EXPECT_EQ(session.ReconnectFailures(), 0);
    EXPECT_TRUE(session.Customer().empty());
    EXPECT_TRUE(session.Site().empty());
    EXPECT_FALSE(session.ReconnectAfterDisconnect(false));
    EXPECT_EQ(session.EndConnect(false, "No answer.", false, "").retryWait, std::nullopt);
}

} // namespace
