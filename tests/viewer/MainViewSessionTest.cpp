// The main view's connecting and disconnecting against simulated units: the
// Action menu's rules, the unattended session of the command line with its
// reconnect, the keep-alive ping and a unit that drops out.
#include "ViewerFixture.h"

#include "shell/SiteList.h"
#include "site/settings/AppLog.h"

#include <QAction>

#include <algorithm>
#include <mutex>

namespace {

class MainViewSessionTest : public ViewerFixture {
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        StartViewer();
        ASSERT_FALSE(HasFatalFailure());
        // Live files fetched whole (0x41 version 1): the keep-alive, not a
        // live stream, is what notices a unit that stops answering.
        std::string unit = SimSite::CompleteUnit();
        unit.replace(unit.find(R"("versions": {)"), 13, R"("versions": {"41": 1, )");
        ASSERT_TRUE(m_site.AddUnit(unit));
        AddNetworkSite(m_site.Directory(), "Acme", "Depot");
    }

    bool MenuEnabled(unsigned id) const
    {
        m_frame->Router().UpdateCommands();
        auto* action = m_frame->findChild<QAction*>(QStringLiteral("command%1").arg(id));
        EXPECT_NE(action, nullptr) << id;
        return action && action->isEnabled();
    }

    int Pings() const
    {
        const std::vector<std::string> codes = m_site.RequestCodes(0);
        return static_cast<int>(std::count(codes.begin(), codes.end(), "01"));
    }

    // Waits for a connect the view started and for the main view to be shown again.
    void WaitConnected()
    {
        ASSERT_TRUE(WaitUntil([&] { return m_view->m_bConnectDone; }, kLoadWait));
        ASSERT_TRUE(m_view->m_bConnectOk);
        ASSERT_TRUE(m_frame->IsConnected());
        ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_view; }, kLoadWait));
    }
};

TEST_F(MainViewSessionTest, TheActionMenuFollowsTheConnection)
{
    EXPECT_TRUE(MenuEnabled(ID_CONNECT));
    EXPECT_FALSE(MenuEnabled(ID_DISCONNECT));
    m_frame->findChild<QAction*>(QStringLiteral("command%1").arg(ID_CONNECT))->trigger();
    // The only site is connected at once; the connection view then goes back.
    ASSERT_TRUE(WaitUntil([&] { return m_frame->IsConnected(); }, kLoadWait));
    auto* connecting = qobject_cast<CConnecting*>(m_frame->ActiveView());
    ASSERT_NE(connecting, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !connecting->IsRunning(); }, kLoadWait));
    connecting->OnDisconnect();
    ASSERT_EQ(m_frame->ActiveView(), m_view);
    EXPECT_FALSE(MenuEnabled(ID_CONNECT));
    EXPECT_TRUE(MenuEnabled(ID_DISCONNECT));
    EXPECT_TRUE(m_frame->PaneText(1).startsWith("Connected")) << m_frame->PaneText(1).toStdString();
    m_frame->findChild<QAction*>(QStringLiteral("command%1").arg(ID_DISCONNECT))->trigger();
    EXPECT_FALSE(m_frame->IsConnected());
    EXPECT_EQ(m_frame->PaneText(1), "Disconnected");
    EXPECT_TRUE(MenuEnabled(ID_CONNECT));
    EXPECT_FALSE(MenuEnabled(ID_DISCONNECT));
}

TEST_F(MainViewSessionTest, AnUnattendedSessionConnectsAndReconnectsOnlyWhenAsked)
{
    m_view->StartUnattendedSession("Acme", "Depot", "", "", "", "1", "", "");
    EXPECT_TRUE(m_view->m_bUnattended);
    EXPECT_TRUE(m_view->TimerRunning(kReconnectTimer));
    WaitConnected();
    ASSERT_FALSE(HasFatalFailure());

    // A disconnect (here as the live worker's maximum connection time makes
    // one) connects again 100 ms later.
    m_view->m_bConnectDone = false;
    m_view->Disconnect(true, false);
    EXPECT_FALSE(m_frame->IsConnected());
    EXPECT_TRUE(m_view->TimerRunning(kReconnectTimer));
    WaitConnected();
    ASSERT_FALSE(HasFatalFailure());

    // Without the no-reconnect flag only; and not for a reconnect option of 0
    // or none.
    m_view->Disconnect(true, true);
    EXPECT_FALSE(m_view->TimerRunning(kReconnectTimer));
    for (const char* option : {"0", ""}) {
        m_view->StartUnattendedSession("Acme", "Depot", "", "", "", option, "", "");
        m_view->m_bConnectDone = false;
        WaitConnected();
        ASSERT_FALSE(HasFatalFailure());
        m_view->Disconnect(true, false);
        EXPECT_FALSE(m_view->TimerRunning(kReconnectTimer)) << option;
    }

    // The operator's own connect ends the unattended session.
    m_view->OnConnect();
    EXPECT_FALSE(m_view->m_bUnattended);
    EXPECT_TRUE(m_view->m_strCmdCustomer.empty());
    ASSERT_TRUE(WaitUntil([&] { return m_frame->IsConnected(); }, kLoadWait));
}

TEST_F(MainViewSessionTest, TheKeepAlivePingsWhileConnectedAndNoticesADroppedUnit)
{
    // Time-outs run at 5 %: the 10 s interval becomes half a second.
    m_view->StartUnattendedSession("Acme", "Depot", "", "", "", "", "", "");
    WaitConnected();
    ASSERT_FALSE(HasFatalFailure());
    const int before = Pings();
    EXPECT_TRUE(WaitUntil([&] { return Pings() >= before + 2; }, 10000));

    m_view->Disconnect(true, true);
    const int disconnected = Pings();
    QTest::qWait(1200);
    EXPECT_EQ(Pings(), disconnected);

    m_view->StartUnattendedSession("Acme", "Depot", "", "", "", "", "", "");
    m_view->m_bConnectDone = false;
    WaitConnected();
    ASSERT_FALSE(HasFatalFailure());
    m_site.Sim(0).Stop();
    EXPECT_TRUE(WaitUntil([&] { return !m_frame->IsConnected(); }, 20000));
    EXPECT_EQ(m_frame->PaneText(0), "A unit stopped answering: the site was disconnected.");
    EXPECT_EQ(m_frame->PaneText(1), "Disconnected");
}

TEST_F(MainViewSessionTest, ReconnectKeepsTryingUntilTheUnitIsBackAndLogsEachFailure)
{
    // Time-outs run at 5 %: the waits of 10, 20 and 40 s between attempts
    // are 0.5, 1 and 2 s here.
    std::vector<std::string> log;
    std::mutex logMutex;
    InstallAppLogSink([&](const std::string& line) {
        std::lock_guard lock(logMutex);
        if (line.rfind("Connecting to ", 0) == 0)
            log.push_back(line);
    });
    const auto failures = [&] {
        std::lock_guard lock(logMutex);
        return log.size();
    };
    m_view->StartUnattendedSession("Acme", "Depot", "", "", "", "1", "", "");
    WaitConnected();
    ASSERT_FALSE(HasFatalFailure());

    m_site.Sim(0).Stop();
    m_view->m_bConnectDone = false;
    ASSERT_TRUE(WaitUntil([&] { return !m_frame->IsConnected(); }, 20000));
    // Before, one attempt was made and nothing tried again.
    ASSERT_TRUE(WaitUntil([&] { return failures() >= 3; }, 30000));
    EXPECT_FALSE(m_frame->IsConnected());
    {
        std::lock_guard lock(logMutex);
        EXPECT_EQ(log[1], "Connecting to Acme Depot failed (attempt 2); the next attempt follows in 1.0 s.");
        EXPECT_EQ(log[0], "Connecting to Acme Depot failed (attempt 1); the next attempt follows in 0.5 s.");
    }

    ASSERT_TRUE(m_site.RestartUnit(0));
    EXPECT_TRUE(WaitUntil(
        [&] { return m_view->m_bConnectOk && m_frame->IsConnected() && m_frame->ActiveView() == m_view; }, 30000));
    const auto failed = failures();
    m_view->Disconnect(true, true);
    InstallAppLogSink(nullptr);
    EXPECT_GE(failed, 3u);
}

} // namespace
