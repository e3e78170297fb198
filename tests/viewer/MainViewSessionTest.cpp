// The main view's connecting and disconnecting against simulated units: the
// Action menu's rules, the unattended session of the command line with its
// reconnect, the keep-alive ping and a unit that drops out.
#include "ViewerFixture.h"

#include "shell/KelmViewApp.h"
#include "shell/SiteList.h"
#include "platform/AppLog.h"
#include "platform/Timeouts.h"
#include "platform/TumbixLog.h"
#include "site/sitelist/SiteListData.h"
#include "support/LogTexts.h"
#include "support_gui/ScriptedMessageBoxes.h"

#include <QAction>

#include <algorithm>
#include <chrono>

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
        ASSERT_TRUE(WaitUntil([&] { return m_view->Session().ConnectDone(); }, kLoadWait));
        ASSERT_TRUE(m_view->Session().ConnectSucceeded());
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
    EXPECT_TRUE(m_view->Session().Unattended());
    EXPECT_TRUE(m_view->TimerRunning(kReconnectTimer));
    WaitConnected();
    ASSERT_FALSE(HasFatalFailure());

    // A disconnect (here as the live worker's maximum connection time makes
    // one) connects again 100 ms later.
    m_view->Session().ForgetConnectResult();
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
        m_view->Session().ForgetConnectResult();
        WaitConnected();
        ASSERT_FALSE(HasFatalFailure());
        m_view->Disconnect(true, false);
        EXPECT_FALSE(m_view->TimerRunning(kReconnectTimer)) << option;
    }

    // The operator's own connect ends the unattended session.
    m_view->OnConnect();
    EXPECT_FALSE(m_view->Session().Unattended());
    EXPECT_TRUE(m_view->Session().Customer().empty());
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
    m_view->Session().ForgetConnectResult();
    WaitConnected();
    ASSERT_FALSE(HasFatalFailure());
    m_site.Sim(0).Stop();
    EXPECT_TRUE(WaitUntil([&] { return !m_frame->IsConnected(); }, 20000));
    EXPECT_EQ(m_frame->PaneText(0), "A unit stopped answering: the site was disconnected.");
    EXPECT_EQ(m_frame->PaneText(1), "Disconnected");
}

TEST_F(MainViewSessionTest, AnOutageOfThirtySecondsLeavesEachAttemptInTheProgramsLog)
{
    // Before, the log had no file: nothing of this was kept.
    CTumbixLog log;
    ASSERT_TRUE(log.Open());
    InstallAppLog(&log);
    m_view->StartUnattendedSession("Acme", "Depot", "", "", "", "1", "", "");
    WaitConnected();
    ASSERT_FALSE(HasFatalFailure());

    // Time-outs run at 5 %: the 30 s outage is 1.5 s, the waits of 10 and
    // 20 s between attempts are 0.5 and 1 s.
    m_site.Sim(0).Stop();
    m_view->Session().ForgetConnectResult();
    ASSERT_TRUE(WaitUntil([&] { return !m_frame->IsConnected(); }, 20000));
    QTest::qWait(static_cast<int>(ScaledTimeout(30000)));
    ASSERT_TRUE(m_site.RestartUnit(0));
    EXPECT_TRUE(WaitUntil(
        [&] {
            return m_view->Session().ConnectSucceeded() && m_frame->IsConnected() && m_frame->ActiveView() == m_view;
        },
        30000));
    m_view->Disconnect(true, true);
    InstallAppLog(nullptr);
    log.Close();

    const std::vector<std::string> all = LogTexts(log.Path());
    std::string text;
    for (const std::string& line : all)
        text += line + "\n";
    const auto count = [&](const std::string& start) {
        return std::count_if(all.begin(), all.end(), [&](const std::string& line) { return line.starts_with(start); });
    };
    // Each failed attempt: why (the unit, then the site), then when the next follows.
    const auto failed = count("Acme, Depot: attempt ");
    EXPECT_GE(failed, 2) << text;
    EXPECT_EQ(count("Acme, Depot: the connection failed: Unit 1 (127.0.0."), failed) << text;
    EXPECT_GE(count("Unit 1 (127.0.0."), failed) << text;
    std::vector<std::string> session;
    for (const std::string& line : all)
        if (line.starts_with("Acme, Depot: ") && !line.starts_with("Acme, Depot: the connection failed"))
            session.push_back(line);
    ASSERT_EQ(session.size(), static_cast<size_t>(failed + 5)) << text;
    EXPECT_EQ(session[0], "Acme, Depot: connected.");
    EXPECT_TRUE(session[1] == "Acme, Depot: a unit stopped answering the keep-alive; the site was disconnected." ||
                session[1] == "Acme, Depot: the link to a unit was lost; the site was disconnected.")
        << session[1];
    EXPECT_EQ(session[2], "Acme, Depot: the connection ended; it is made again.");
    for (int attempt = 1; attempt <= failed; ++attempt) {
        const std::string& line = session[static_cast<size_t>(attempt + 2)];
        EXPECT_TRUE(line.starts_with("Acme, Depot: attempt " + std::to_string(attempt) +
                                     " to connect failed; the next follows in "))
            << line;
    }
    EXPECT_EQ(session[3], "Acme, Depot: attempt 1 to connect failed; the next follows in 0.5 s.");
    EXPECT_EQ(session[4], "Acme, Depot: attempt 2 to connect failed; the next follows in 1.0 s.");
    EXPECT_EQ(session[session.size() - 2], "Acme, Depot: connected.");
    EXPECT_EQ(session.back(), "Acme, Depot: connected again at attempt " + std::to_string(failed + 1) + ".");
}

// The status bar of an unattended station tells why its last connect
// failed, and a reconnect that succeeds ends that: before, "Connecting to
// ... failed: ..." stayed beside "Connected" for the rest of the session.
TEST_F(MainViewSessionTest, AReconnectClearsTheLastFailureFromTheStatusBar)
{
    EXPECT_EQ(m_frame->PaneText(0), "Ready");
    m_view->StartUnattendedSession("Acme", "Depot", "", "", "", "1", "", "");
    WaitConnected();
    ASSERT_FALSE(HasFatalFailure());

    // The unit loses its power; each attempt to connect again fails.
    m_site.Sim(0).Kill();
    ASSERT_TRUE(WaitUntil([&] { return !m_frame->IsConnected(); }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return m_frame->PaneText(0).startsWith("Connecting to Acme Depot failed: "); }, 20000))
        << m_frame->PaneText(0).toStdString();
    EXPECT_EQ(m_frame->PaneText(1), "Disconnected");

    m_view->Session().ForgetConnectResult();
    ASSERT_TRUE(m_site.RestartUnit(0));
    EXPECT_TRUE(WaitUntil(
        [&] {
            return m_view->Session().ConnectSucceeded() && m_frame->IsConnected() && m_frame->ActiveView() == m_view;
        },
        30000));
    EXPECT_TRUE(m_frame->PaneText(1).startsWith("Connected")) << m_frame->PaneText(1).toStdString();
    EXPECT_EQ(m_frame->PaneText(0), "Ready");
    m_view->Disconnect(true, true);
}

// The program itself, started unattended from its command line: its own
// frame, site list file, connection view and main view.
class UnattendedStartTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("KELMVIEW_TIMEOUT_PERCENT", "5", 1);
        setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    }
    static void TearDownTestSuite() { unsetenv("KELMVIEW_TIMEOUT_PERCENT"); }

    TempHome m_home;
    SimSite m_site{m_home.Path()};
};

TEST_F(UnattendedStartTest, AUnitWhoseReplyNeverEndsEndsTheStartInBoundedTimeWithTheUnitNamed)
{
    // The unit answers the history days of the load with frames that say
    // more follows, for ever.
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("North"), {"--fault", "endless-more=78"}));
    const uint16_t port = m_site.Directory().units[0].port;
    {
        CPasswordListData users;
        users.ParseLine("bob\t15\tpw", '\t');
        ASSERT_TRUE(users.Save());
        CSiteListData sites;
        ASSERT_TRUE(sites.AddSite());
        ASSERT_TRUE(sites.SetCustomer("Acme"));
        ASSERT_TRUE(sites.SetSite("North"));
        ASSERT_TRUE(sites.SetUnits({0x7F000002}, {port}, {true}, "op", "pw"));
        ASSERT_TRUE(sites.Save());
    }
    CScriptedMessageBoxes boxes;
    CKelmViewApp app;
    app.SetDesktopDataFolder(m_home.File("data"));
    app.SetFormFactory(&CreateViewerForm);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(app.InitInstance({"/User:bob", "/Password:pw", "/Customer:Acme", "/Site:North"}));
    auto* view = qobject_cast<CMainView*>(app.MainFrame()->ActiveView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(
        WaitUntil([&] { return view->Session().ConnectDone() && app.MainFrame()->ActiveView() == view; }, 30000));
    // The reply's bound is twelve 5000 ms time-outs, 3 s at 5 %.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_FALSE(view->Session().ConnectSucceeded());
    EXPECT_FALSE(app.MainFrame()->IsConnected());
    EXPECT_EQ(app.MainFrame()->PaneText(0),
              QStringLiteral("Connecting to Acme North failed: Unit 1 (127.0.0.2:%1): The unit did not end its reply "
                             "to command 0x78 within 3 s; the command was stopped and, as the unit went on sending, "
                             "its link closed.")
                  .arg(port));
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(app.ExitInstance(), 0);
}

} // namespace
