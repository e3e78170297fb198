// The connection view over simulated units: the connect sequence on its
// worker, what it shows, and which views it returns to.
#include "FrameFixture.h"

#include "framework/CommandIds.h"
#include "framework/StringTable.h"
#include "platform/TcpSocket.h"
#include "platform/Tick.h"
#include "platform/Timeouts.h"
#include "platform/WholeFile.h"
#include "protocol/UnitDirectory.h"
#include "shell/Connecting.h"
#include "shell/EmptyMainView.h"
#include "shell/MainFrame.h"
#include "shell/MainToolBar.h"
#include "shell/VideoToolBar.h"
#include "shell/PasswordListData.h"
#include "site/settings/Registry.h"
#include "site/sitelist/SiteUnitDirectory.h"
#include "site/model/SystemData.h"
#include "support/SimSite.h"
#include "support/TempHome.h"
#include "support/UnitSim.h"
#include "support_gui/ScriptedMessageBoxes.h"
#include "support_gui/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kConnectionPane = 1;

class ConnectingTest : public FrameFixture {
protected:
    // The frame with a stand-in for the site list form above the main view.
    void StartFrameOnSiteList()
    {
        StartFrame();
        if (HasFatalFailure())
            return;
        m_siteList = new CKVFormView(IDD_SITE_LIST);
        m_frame->PushView(m_siteList, IDD_SITE_LIST, false);
    }

    // A network site of the simulated units with an address and a contact;
    // its index.
    int AddSite(const std::string& siteName = "North")
    {
        const int site = AddNetworkSite(m_site.Directory(), "Acme", siteName);
        CSiteListData& sites = m_frame->SiteList();
        sites.SetAddress("1 Dock Road\r\nPort Town");
        sites.SetContactName("Ann");
        return site;
    }

    CConnecting* Connect(int site, bool automatic = false, bool unattended = false)
    {
        auto* view = new CConnecting(*m_frame);
        view->SetSiteIndex(site);
        view->SetAutomatic(automatic, automatic, unattended);
        m_frame->PushView(view, IDD_CONNECTING, false);
        return view;
    }

    static bool Finished(const CConnecting* view) { return view->Button()->text() == "OK" && !view->IsRunning(); }

    CScriptedMessageBoxes m_boxes;
    SimSite m_site{m_home.Path()};
    CKVFormView* m_siteList = nullptr;
};

} // namespace

TEST_F(ConnectingTest, MissingSiteShowsItAtOnceAndOkReturnsToTheSiteList)
{
    StartFrameOnSiteList();
    CConnecting* view = Connect(-1);
    EXPECT_EQ(view->StatusEdit()->text(), "The site does not exist.");
    EXPECT_EQ(view->Button()->text(), "OK");
    EXPECT_FALSE(view->IsRunning());
    EXPECT_FALSE(m_frame->IsConnected());
    view->Button()->click();
    EXPECT_EQ(m_frame->CurrentForm(), static_cast<unsigned>(IDD_SITE_LIST));
    EXPECT_EQ(m_frame->ActiveView(), m_siteList);
}

TEST_F(ConnectingTest, OperatorConnectLoadsTheSiteAndOkReturnsToTheMainView)
{
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("North")));
    StartFrameOnSiteList();
    CConnecting* view = Connect(AddSite());
    EXPECT_EQ(view->CustomerEdit()->text(), "Acme");
    EXPECT_EQ(view->SiteEdit()->text(), "North");
    EXPECT_EQ(view->AddressEdit()->toPlainText(), "1 Dock Road\nPort Town");
    EXPECT_EQ(view->ContactEdit()->text(), "Ann");
    ASSERT_TRUE(WaitUntil([&] { return Finished(view); }, kLoadWait));

    EXPECT_EQ(view->StatusEdit()->text(), "Connected");
    EXPECT_EQ(m_frame->PaneText(kConnectionPane), "Connected: Acme, North");
    EXPECT_TRUE(m_frame->IsConnected());
    EXPECT_EQ(m_frame->SystemData()->GetTotalCameraCount(), 4);
    EXPECT_TRUE(m_boxes.Shown().empty());
    // Waits for the operator.
    QTest::qWait(100);
    EXPECT_EQ(m_frame->ActiveView(), view);

    m_frame->ShowMainToolBars(false);
    // The keyboard's one stop is the button: Tab stays on it, Return presses it.
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    EXPECT_EQ(QApplication::focusWidget(), view->Button());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view->Button());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(m_frame->CurrentForm(), static_cast<unsigned>(IDD_MAIN_VIEW));
    EXPECT_EQ(m_frame->FormStack().size(), 1u);
    EXPECT_TRUE(m_frame->MainToolBar()->isVisible());
    EXPECT_TRUE(m_frame->VideoToolBar()->isVisible());
    // The site stays connected.
    EXPECT_EQ(m_frame->SystemData()->GetUnitCount(), 1);
}

TEST_F(ConnectingTest, UnitWithoutCommandPortFailsWithABoxOnlyForTheOperator)
{
    // A unit that answers, one whose port nothing listens on, and one that
    // refuses the site's log-on: the box names the two that failed and why.
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("North")));
    m_site.AddDeadUnit();
    ASSERT_TRUE(m_site.AddUnit(R"("password": "other")"));
    StartFrameOnSiteList();
    const int site = AddSite("");
    CConnecting* view = Connect(site);
    ASSERT_TRUE(WaitUntil([&] { return Finished(view); }, kLoadWait));
    EXPECT_EQ(view->StatusEdit()->text(), "No Command Processor");
    EXPECT_EQ(m_frame->PaneText(kConnectionPane), "Disconnected");
    EXPECT_FALSE(m_frame->IsConnected());
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    const QString unit = QStringLiteral("Unit %1 (127.0.0.2:%2): ");
    const auto port = [&](size_t index) { return m_site.Directory().units[index].port; };
    const QString logOnAdvice =
        "The site's log-on was refused: check the user name and password of the site in the site list.";
    EXPECT_EQ(m_boxes.Shown()[0].text, LoadQString(IDS_NO_PROCESSOR_TEXT) + "\n\n" + logOnAdvice + "\n\n" +
                                           unit.arg(2).arg(port(1)) + "The unit refused the connection.\n\n" +
                                           unit.arg(3).arg(port(2)) +
                                           "The unit refused the log-on (user name or password).");
    EXPECT_EQ(m_boxes.Shown()[0].caption, LoadQString(IDS_NO_PROCESSOR_CAPTION));
    EXPECT_EQ(m_frame->SystemData()->GetUnitCount(), 0);
    view->Button()->click();
    EXPECT_EQ(m_frame->ActiveView(), m_siteList);

    // An automatic connection that is not unattended shows no box and goes
    // back to the site list by itself, without telling the main view.
    Connect(site, true, false);
    ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_siteList; }, kLoadWait));
    EXPECT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_TRUE(m_main->ConnectionResults().empty());
}

TEST_F(ConnectingTest, ARefusedLogOnAlonePointsAtTheSitesUserNameAndPassword)
{
    ASSERT_TRUE(m_site.AddUnit(R"("password": "other")"));
    StartFrameOnSiteList();
    CConnecting* view = Connect(AddSite(""));
    ASSERT_TRUE(WaitUntil([&] { return Finished(view); }, kLoadWait));
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(
        m_boxes.Shown()[0].text,
        QStringLiteral("The site's log-on was refused: check the user name and password of the site in the "
                       "site list.\n\nUnit 1 (127.0.0.2:%1): The unit refused the log-on (user name or password).")
            .arg(m_site.Directory().units[0].port));
    EXPECT_FALSE(m_boxes.Shown()[0].text.contains("Retry"));
}

TEST_F(ConnectingTest, AUnitWhoseReplyNeverEndsFailsTheLoadInBoundedTimeAndIsNamed)
{
    // The unit answers the history days (0x78, the load's third step) with
    // frames that say more follows, for ever.
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("North"), {"--fault", "endless-more=78"}));
    StartFrameOnSiteList();
    const auto start = std::chrono::steady_clock::now();
    CConnecting* view = Connect(AddSite());
    ASSERT_TRUE(WaitUntil([&] { return Finished(view); }, kLoadWait));
    // The reply's bound is twelve 5000 ms time-outs, 3 s at 5 %.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(view->StatusEdit()->text(), "Problem requesting Configuration Data");
    EXPECT_EQ(m_frame->PaneText(kConnectionPane), "Disconnected");
    EXPECT_FALSE(m_frame->IsConnected());
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].caption, "Problem requesting Configuration Data");
    EXPECT_EQ(m_boxes.Shown()[0].text,
              QStringLiteral("Unit 1 (127.0.0.2:%1): The unit did not end its reply to command 0x78 within 3 s; the "
                             "command was stopped and, as the unit went on sending, its link closed.")
                  .arg(m_site.Directory().units[0].port));
    const std::vector<std::string> events = FrameLogLines(m_site.LogPath(0), "EV");
    EXPECT_EQ(
        std::count_if(events.begin(), events.end(),
                      [](const std::string& line) { return line.find("fault endless-more starts") != line.npos; }),
        1);
    view->Button()->click();
    EXPECT_EQ(m_frame->ActiveView(), m_siteList);
}

// A relay site whose first unit never calls back: before, the view said
// "Connecting Pellorin Server 1" for the whole wait. Now it names the unit
// awaited and how long it has been waited for, and the units wait side by
// side (three listens for the whole site).
TEST_F(ConnectingTest, ARelaySiteNamesTheUnitAwaitedForItsCallBack)
{
    UnitSim relay;
    const std::string relayFile = WriteUnitFile(m_home.Path(), R"({"user": "acct", "password": "secret",
        "sites": [{"customer": "AcmeRelay", "site": "DepotRelay", "units": [
            {"number": 1, "address": "127.0.0.4", "port": 5200, "viaRelay": true, "callBackDelayMs": 600000},
            {"number": 2, "address": "127.0.0.6", "port": 5200, "viaRelay": true, "user": "op",
             "password": "pw"}]}]})",
                                                "relay.json");
    ASSERT_TRUE(relay.Start(
        {"--listen", "127.0.0.2:0", "--mode", "relay", "--unit", relayFile, "--frame-log", m_home.File("relay.log")}));
    ASSERT_TRUE(CRegistry().WritePellorinServers("acct", "secret", {0x7F000002}, {relay.Port()}, {true}));
    ASSERT_TRUE(CRegistry().WriteCallBack(0x7F000001, FreePort("127.0.0.1")));
    StartFrameOnSiteList();
    CSiteListData& sites = m_frame->SiteList();
    sites.AddSite();
    sites.SetCustomer("Acme");
    sites.SetSite("Relay");
    sites.SetConnectionType(3);
    sites.SetUnits({0, 0}, {5200, 5200}, {true, true}, "op", "pw");
    sites.SetPellorinAccount("AcmeRelay", "DepotRelay");
    const auto RelayLog = [&] {
        std::string text;
        ReadWholeFile(m_home.File("relay.log"), text);
        return text;
    };
    const uint32_t start = GetTickCount();
    CConnecting* view = Connect(sites.GetCurrentSite());
    const QString awaited = "Awaiting the call-back of Unit 1: ";
    ASSERT_TRUE(WaitUntil([&] { return view->StatusEdit()->text().startsWith(awaited); }, 10000))
        << view->StatusEdit()->text().toStdString() << RelayLog();
    EXPECT_TRUE(view->StatusEdit()->text().endsWith(" of 1.5 s")) << view->StatusEdit()->text().toStdString();
    view->grab().save(QString::fromStdString(m_home.File("connecting-relay.png")));
    ASSERT_TRUE(WaitUntil([&] { return Finished(view); }, kLoadWait));
    const uint32_t took = TicksSince(start);
    // Three listens of 1.5 s (30 s at 5 %), and the second unit's load.
    EXPECT_LT(took, 3 * ScaledTimeout(30000) + 4000);
    EXPECT_FALSE(view->StatusEdit()->text().startsWith("Awaiting the call-back"));
}

TEST_F(ConnectingTest, UnattendedFailureReturnsToTheMainViewAndTellsIt)
{
    m_site.AddDeadUnit();
    StartFrameOnSiteList();
    Connect(AddSite(), true, true);
    ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_main; }, kLoadWait));
    EXPECT_EQ(m_main->ConnectionResults(), std::vector<bool>{false});
    EXPECT_TRUE(m_boxes.Shown().empty());
    EXPECT_EQ(m_frame->FormStack().size(), 1u);
}

TEST_F(ConnectingTest, DisconnectDuringTheConnectWaitsForTheWorkerAndReturnsToTheSiteList)
{
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("North")));
    StartFrameOnSiteList();
    CConnecting* view = Connect(AddSite());
    EXPECT_EQ(view->Button()->text(), "Disconnect");
    view->Button()->click();
    EXPECT_FALSE(view->IsRunning());
    EXPECT_EQ(m_frame->ActiveView(), m_siteList);
    EXPECT_FALSE(m_frame->IsConnected());
    EXPECT_EQ(m_frame->PaneText(kConnectionPane), "Disconnected");
}

TEST_F(ConnectingTest, DisconnectWhileUnitsHangStopsThemAtOnceWithoutABox)
{
    // Two units that take the connection and never answer, and one that
    // answers: Disconnect ends both hung log-ons at once.
    for (int unit = 0; unit < 2; ++unit)
        ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("Hung"), {"--fault", "stall"}));
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("North")));
    StartFrameOnSiteList();
    CConnecting* view = Connect(AddSite());
    ASSERT_TRUE(WaitUntil(
        [&] {
            return !FrameLogLines(m_site.LogPath(0), "EV").empty() && !FrameLogLines(m_site.LogPath(1), "EV").empty();
        },
        kLoadWait));
    const auto start = std::chrono::steady_clock::now();
    view->Button()->click();
    // A stalled unit alone gives up only after its three log-on attempts.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_FALSE(view->IsRunning());
    EXPECT_EQ(m_frame->ActiveView(), m_siteList);
    EXPECT_FALSE(m_frame->IsConnected());
    EXPECT_TRUE(m_boxes.Shown().empty());
    EXPECT_EQ(m_frame->SystemData()->GetUnitCount(), 0);
}

// Every way a connection ends logs each unit off (command 4) and closes its
// link: each unit is connected twice per connection, so each sees two.
class ConnectingLogOffTest : public ConnectingTest {
protected:
    void ExpectEveryUnitLoggedOffTwice()
    {
        for (size_t unit = 0; unit < m_site.Count(); ++unit) {
            SCOPED_TRACE(unit);
            const auto count = [&](const std::string& prefix, const std::string& text) {
                size_t n = 0;
                for (const std::string& line : FrameLogLines(m_site.LogPath(unit), prefix))
                    n += line.find(text) != std::string::npos;
                return n;
            };
            EXPECT_TRUE(WaitUntil([&] { return count("EV", " closed") == count("EV", " connected"); }));
            const std::vector<std::string> codes = m_site.RequestCodes(unit);
            EXPECT_EQ(std::count(codes.begin(), codes.end(), "04"), 2);
        }
    }
};

TEST_F(ConnectingLogOffTest, TheDisconnectButtonLogsEveryUnitOff)
{
    for (const char* name : {"North", "South"})
        ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit(name)));
    StartFrameOnSiteList();
    CConnecting* view = Connect(AddSite());
    ASSERT_TRUE(WaitUntil([&] { return Finished(view); }, kLoadWait));
    ASSERT_TRUE(m_frame->IsConnected());
    view->Button()->click();
    ASSERT_EQ(m_frame->ActiveView(), m_main);

    auto* button = m_frame->findChild<QAction*>(QStringLiteral("button%1").arg(ID_TB_DISCONNECT));
    ASSERT_NE(button, nullptr);
    button->trigger();
    EXPECT_FALSE(m_frame->IsConnected());
    EXPECT_EQ(m_main->Disconnects(), (std::vector<std::pair<bool, bool>>{{true, false}}));
    EXPECT_EQ(m_frame->PaneText(kConnectionPane), "Disconnected");
    ExpectEveryUnitLoggedOffTwice();
}

TEST_F(ConnectingLogOffTest, StoppingTheConnectWhileTheUnitsLoadLogsThemOff)
{
    // Every reply late, so that the load is still running: its thirty-odd
    // remaining requests would take three seconds.
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("North"), {"--fault", "delay=100"}));
    StartFrameOnSiteList();
    CConnecting* view = Connect(AddSite());
    // The load has begun on the second connection (its first request, 0x88).
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<std::string> codes = m_site.RequestCodes(0);
            return std::find(codes.begin(), codes.end(), "88") != codes.end();
        },
        kLoadWait));
    const auto start = std::chrono::steady_clock::now();
    view->Button()->click();
    // The load stops at once, not after its remaining requests (the bound
    // leaves room for a busy machine and the log-off).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_EQ(m_frame->ActiveView(), m_siteList);
    EXPECT_FALSE(m_frame->IsConnected());
    ExpectEveryUnitLoggedOffTwice();
}
