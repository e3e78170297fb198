// The alarm window and the main view's alarm call: a call handed over on a
// connected socket, checked, acknowledged, routed, announced and connected;
// the heartbeat; calls that are refused without a word.
#include "ViewerFixture.h"

#include "shell/SiteList.h"
#include "viewcore/workers/FakeMixer.h"
#include "viewcore/alarm/RouteTool.h"
#include "viewer/Alarm.h"

#include <QLabel>
#include <QSoundEffect>

#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Each text gets its own NUL, the last one included, so a single text of 9 letters makes 10 bytes.
// A text without its NUL has to be appended by hand.
std::string Texts(std::initializer_list<std::string> texts)
{
    std::string bytes;
    for (const std::string& text : texts) {
        bytes += text;
        bytes.push_back('\0');
    }
    return bytes;
}

// The route tool with its rights and runs stood in for, over a routing table
// given as a file.
class FakeRouteTool : public IRouteTool {
public:
    // The runs go into the caller's vector by reference, because the tool itself is given away to
    // the view as a unique_ptr and the test still has to read them afterwards.
    FakeRouteTool(std::vector<std::vector<std::string>>& runs, bool allowed, std::string table)
        : m_runs(runs)
        , m_allowed(allowed)
        , m_table(std::move(table))
    {
    }
    bool MayChangeRoutes() override { return m_allowed; }
    // Records the arguments and reports success without touching the output text, so a test sees
    // every command in the order it was asked for and no real route changes.
    bool Run(const std::vector<std::string>& arguments, std::string&) override
    {
        m_runs.push_back(arguments);
        return true;
    }
    // Returns the path of the table file, not its contents. A path to no file therefore stands for
    // a table that cannot be read.
    std::string RouteTable() const override { return m_table; }

private:
    std::vector<std::vector<std::string>>& m_runs;
    bool m_allowed;
    std::string m_table;
};

// A machine's routing table: a default route via 192.0.2.1 on its LAN, and
// the further lines.
std::string WriteRouteTable(const std::string& path, const std::string& lines = "")
{
    // Addresses are hexadecimal with the lowest byte first, as in Linux's own table: 010200C0 read
    // from its end is C0 00 02 01, or 192.0.2.1. The temporary stream truncates an earlier table
    // at the same path and is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(path) << "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                           "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                           "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
                        << lines;
    return path;
}

// The alarm window over a fake mixer.
class AlarmWindowTest : public ::testing::Test {
protected:
    FakeMixer m_mixer;
};

TEST_F(AlarmWindowTest, FlashesPlaysAndRaisesTheVolumesThenGivesThemBack)
{
    m_mixer.Install();
    {
        CAlarm alarm;
        alarm.Create();
        EXPECT_EQ(alarm.windowTitle(), "Incomming Video Alarm");
        EXPECT_TRUE(alarm.isVisible());
        EXPECT_EQ(m_mixer.lines[EMixerLine::Speakers].values, (std::vector<int>{100, 100}));
        EXPECT_EQ(m_mixer.lines[EMixerLine::WaveOut].values, (std::vector<int>{65535}));
        EXPECT_TRUE(alarm.SoundPlaying());
        // The sound loads before it plays.
        EXPECT_TRUE(WaitUntil([&] { return alarm.Sound()->isPlaying(); }));
        EXPECT_EQ(alarm.Sound()->loopCount(), QSoundEffect::Infinite);
        EXPECT_EQ(alarm.Sound()->source().toString(), "qrc:/sounds/prio6.wav"); // none in the program's folder

        // Each tick of timer 6 swaps the picture: the second after 1 s, the first after 2 s.
        EXPECT_TRUE(alarm.TimerRunning());
        // Kept as a QImage because QPixmap offers no comparison of its pixels.
        const QImage first = alarm.Picture()->pixmap().toImage();
        // Called by hand, so the test need not wait for the real timer.
        alarm.OnTimer(6);
        EXPECT_EQ(alarm.PictureState(), 2);
        EXPECT_NE(alarm.Picture()->pixmap().toImage(), first);
        alarm.OnTimer(6);
        EXPECT_EQ(alarm.PictureState(), 1);
        EXPECT_EQ(alarm.Picture()->pixmap().toImage(), first);

        alarm.OnOK();
        EXPECT_FALSE(alarm.isVisible());
        EXPECT_FALSE(alarm.TimerRunning());
        EXPECT_FALSE(alarm.Sound()->isPlaying());
        EXPECT_EQ(m_mixer.lines[EMixerLine::Speakers].values, (std::vector<int>{40, 40}));
        EXPECT_EQ(m_mixer.lines[EMixerLine::WaveOut].values, (std::vector<int>{1000}));
        // 55 is neither the level saved at first (40) nor the raised one (100), so a second
        // restore by the destructor would show as 40.
        m_mixer.lines[EMixerLine::Speakers].values = {55, 55};
    }
    // Destroying it after OK gives nothing back a second time.
    EXPECT_EQ(m_mixer.lines[EMixerLine::Speakers].values, (std::vector<int>{55, 55}));

    // Destroyed without OK, it gives them back too.
    {
        CAlarm alarm;
        alarm.Create();
        // This window saved 55 before raising the speakers to 100, so 55 is what its destructor
        // has to put back.
        EXPECT_EQ(m_mixer.lines[EMixerLine::Speakers].values, (std::vector<int>{100, 100}));
    }
    EXPECT_EQ(m_mixer.lines[EMixerLine::Speakers].values, (std::vector<int>{55, 55}));
}

TEST_F(AlarmWindowTest, AVolumeThatCannotBeReadIsNotRestoredAndNoMixerChangesNothing)
{
    m_mixer.failReads = true; // saves -1: nothing to give back
    m_mixer.Install();
    {
        CAlarm alarm;
        alarm.Create();
        // The volumes are raised even though they could not be read first; only the giving back is
        // left out.
        EXPECT_EQ(m_mixer.lines[EMixerLine::Speakers].values, (std::vector<int>{100, 100}));
        // Clears the count after the raising, so that what is left to count are the writes made
        // when the window is destroyed.
        m_mixer.writes = 0;
    }
    EXPECT_EQ(m_mixer.writes, 0);

    // With no mixer at all the window must still show, sound, swap its picture and close.
    SetSystemMixer(nullptr);
    CAlarm alarm;
    alarm.Create();
    EXPECT_TRUE(alarm.isVisible());
    EXPECT_TRUE(WaitUntil([&] { return alarm.Sound()->isPlaying(); }));
    alarm.OnTimer(6);
    EXPECT_EQ(alarm.PictureState(), 2);
    alarm.OnOK();
}

// Gives each test a running viewer, a network site with one complete unit, a route tool that may
// change routes, and a listener on the loopback. The listener belongs to the test: it only
// produces connected sockets, which reach the view by a window message.
class AlarmCallTest : public ViewerFixture {
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        StartViewer();
        // An ASSERT that fails inside StartViewer returns from that function only, so without this
        // check the set-up would go on with a viewer that did not start.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit()));
        m_siteIndex = AddNetworkSite(m_site.Directory(), "Acme", "Depot");
        m_view->SetRouteTool(std::make_unique<FakeRouteTool>(m_routes, true, WriteRouteTable(m_home.File("route"))));
        // Port 0 lets the system pick a free port; Call asks the listener which one it got.
        ASSERT_TRUE(m_listener.Create(0, "127.0.0.1"));
        ASSERT_TRUE(m_listener.Listen(4));
    }

    // Connects from the address, sends the bytes and hands the accepted
    // socket to the view; the caller's end.
    std::unique_ptr<CTcpSocket> Call(const std::string& from, const std::string& bytes)
    {
        auto caller = std::make_unique<CTcpSocket>();
        // Binding the caller's end first decides which address the view sees as the sender's, and
        // with it whether the call comes from a unit of the site list.
        EXPECT_TRUE(caller->Create(0, from));
        const int started = caller->Connect("127.0.0.1", m_listener.LocalPort());
        // The connect may finish at once or still be under way. The listener's backlog completes
        // it before Accept is called, so one thread can play both ends.
        EXPECT_TRUE(started == kSocketOk || caller->WaitConnected(2000) == kSocketOk);
        // A bare pointer, because the message carries it as an LPARAM. The test never deletes it.
        auto* accepted = new CTcpSocket;
        EXPECT_EQ(m_listener.Accept(*accepted, 2000), kSocketOk);
        // Sent before the message, so the view has a call to read when it is handed the socket.
        EXPECT_EQ(caller->Send(bytes.data(), bytes.size()), static_cast<int>(bytes.size()));
        SendWindowMessage(m_view, SocketMessageMessage(), 0, reinterpret_cast<LPARAM>(accepted));
        return caller;
    }

    // What the caller received until the view closed its end or 1 s passed.
    static std::string Reply(CTcpSocket& caller, size_t expected)
    {
        // Ends as soon as the expected count is reached, so a good answer costs no waiting; the
        // second applies to each wait, not to the whole. Surplus bytes that arrive in the same
        // read are returned too and make the comparison fail.
        std::string bytes;
        char buffer[256];
        while (bytes.size() < expected && caller.WaitReadable(1000)) {
            const int read = caller.Receive(buffer, sizeof buffer);
            if (read <= 0)
                break;
            bytes.append(buffer, static_cast<size_t>(read));
        }
        return bytes;
    }

    CTcpSocket m_listener;
    std::vector<std::vector<std::string>> m_routes;
    int m_siteIndex = -1;
};

TEST_F(AlarmCallTest, AUnitsCallIsAcknowledgedRoutedAnnouncedAndConnectsRecording)
{
    FakeMixer mixer;
    // Installed before the call, since the alarm window raises the volumes when it is created.
    mixer.Install();
    std::unique_ptr<CTcpSocket> caller = Call("127.0.0.2", Texts({"Acme", "Depot", "Door forced", "255.255.255.0"}));
    const std::string ack = Texts({"Acknowledge Door forced"});
    EXPECT_EQ(Reply(*caller, ack.size()), ack);

    // The mask clears the last byte of the caller's address and has 24 leading ones, which gives
    // the /24 network; the caller itself becomes the gateway. The old route has to go before the
    // new one is added, and the comparison checks that order.
    const std::vector<std::vector<std::string>> routes = {
        {"route", "del", "127.0.0.0/24"},
        {"route", "add", "127.0.0.0/24", "via", "127.0.0.2"},
    };
    EXPECT_EQ(m_routes, routes);
    EXPECT_EQ(m_view->Session().AlarmText(), "Door forced");
    // A call of four texts carries no history start; the optional fifth text, used further down,
    // sets it.
    EXPECT_EQ(m_view->Session().HistoryStart(), "");
    EXPECT_TRUE(m_view->TimerRunning(1));

    CAlarm* alarm = m_view->AlarmWindow();
    ASSERT_NE(alarm, nullptr);
    EXPECT_TRUE(alarm->isVisible());
    EXPECT_TRUE(alarm->SoundPlaying());
    alarm->OnTimer(6);
    EXPECT_EQ(alarm->PictureState(), 2);
    EXPECT_EQ(mixer.lines[EMixerLine::Speakers].values, (std::vector<int>{100, 100}));

    // The site list form connects to the named site; live images are to record.
    ASSERT_TRUE(WaitUntil([&] { return m_view->Session().ConnectDone(); }, kLoadWait));
    EXPECT_TRUE(m_view->Session().ConnectSucceeded());
    EXPECT_TRUE(m_frame->IsConnected());
    EXPECT_TRUE(m_view->Session().AlarmConnect());
    // Once the live images run, their worker has taken the flag and started
    // the recording.
    EXPECT_TRUE(m_view->Core().RecordAtStart() || m_view->Core().IsRecording());

    // The heartbeat (timer 1, 20 s) while connected; stopped once not.
    m_view->OnTimer(1);
    const std::string beat = Texts({"HEARTBEAT"});
    EXPECT_EQ(Reply(*caller, beat.size()), beat);
    // The connecting ran in the site list form, so the main view must be active again before it is
    // told to disconnect.
    ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_view; }, kLoadWait));
    m_view->Disconnect(true, false);
    m_view->OnTimer(1);
    EXPECT_FALSE(m_view->TimerRunning(1));

    // A second call replaces the alarm window; closing it gives the volumes back.
    caller = Call("127.0.0.2", Texts({"Acme", "Depot", "Smoke", "255.255.255.0", "20261215103000"}));
    // "Acknowledge Smoke" is 17 characters, 18 bytes with its NUL.
    EXPECT_EQ(Reply(*caller, 18), Texts({"Acknowledge Smoke"}));
    EXPECT_EQ(m_view->Session().HistoryStart(), "20261215103000");
    ASSERT_NE(m_view->AlarmWindow(), nullptr);
    m_view->AlarmWindow()->OnOK();
    // This holds only if the first window gave its volumes back before the second one saved them;
    // otherwise the second would have saved 100 and restored 100.
    EXPECT_EQ(mixer.lines[EMixerLine::Speakers].values, (std::vector<int>{40, 40}));
    // Lets the second call's connecting finish before the fixture is torn down.
    ASSERT_TRUE(WaitUntil([&] { return m_frame->IsConnected(); }, kLoadWait));
}

TEST_F(AlarmCallTest, CallsFromElsewhereOrMalformedChangeNothingAndGetNoAnswer)
{
    // A call of 30 bytes that would be accepted from the unit's address. The rows below each spoil
    // one thing; the 600-byte one adds 570 letters to it.
    const std::string good = Texts({"Acme", "Depot", "Door", "255.255.255.0"});
    // The bad mask has a gap in its ones, and the bad history start names a day 32.
    const struct {
        const char* from;
        std::string bytes;
        const char* what;
    } refused[] = {
        {"127.0.0.1", good, "an address outside the site list"},
        {"127.0.0.2", Texts({"Acme", "Nowhere", "Door", "255.255.255.0"}), "a site not in the list"},
        {"127.0.0.2", Texts({"Acme", "Depot", "Door", "255.255.0.255"}), "a bad mask"},
        {"127.0.0.2", Texts({"Acme", "Depot", "Door"}) + "255.255.255.0", "a text without its NUL"},
        {"127.0.0.2", good + std::string(600 - good.size(), 'x'), "600 bytes"},
        {"127.0.0.2", Texts({"Acme", "Depot", "Door", "255.255.255.0", "20261232000000"}), "a bad history start"},
    };
    for (const auto& c : refused) {
        std::unique_ptr<CTcpSocket> caller = Call(c.from, c.bytes);
        // Asking for one byte makes Reply wait for any answer at all, so even a single byte sent
        // back is caught.
        EXPECT_EQ(Reply(*caller, 1), "") << c.what;
        EXPECT_TRUE(m_routes.empty()) << c.what;
        EXPECT_EQ(m_view->AlarmWindow(), nullptr) << c.what;
        EXPECT_FALSE(m_view->TimerRunning(1)) << c.what;
        EXPECT_EQ(m_frame->ActiveView(), m_view) << c.what;
        EXPECT_FALSE(m_view->Session().AlarmConnect()) << c.what;
        // The caller learns nothing, but the operator is told in the status bar.
        EXPECT_TRUE(m_frame->PaneText(0).startsWith("An alarm call was ignored")) << c.what;
    }
}

TEST_F(AlarmCallTest, ANetworkTheMachineRoutesAlreadyOrAnUnreadableTableChangesNoRoute)
{
    // The added line, read lowest byte first, is a /16 that contains the /24 the call asks for.
    // The default route in the same table contains it as well but does not count as an overlap, or
    // the accepted call above could change no route.
    const struct {
        std::string table;
        std::string told;
    } cases[] = {
        // The machine's own route to the unit's network, on the loopback.
        {WriteRouteTable(m_home.File("route"), "lo\t0000007F\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"),
         "the network overlaps this machine's route to 127.0.0.0/16"},
        {m_home.File("missing"), "this machine's routing table (" + m_home.File("missing") + ") cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        m_view->SetRouteTool(std::make_unique<FakeRouteTool>(m_routes, true, c.table));
        // Without this the second round's wait for ConnectDone could end at once on the first
        // round's result.
        m_view->Session().ForgetConnectResult();
        std::unique_ptr<CTcpSocket> caller = Call("127.0.0.2", Texts({"Acme", "Depot", "Door", "255.255.255.0"}));
        EXPECT_EQ(Reply(*caller, 17), Texts({"Acknowledge Door"}));
        // Only the route is given up: the call is still acknowledged, and the site is still
        // connected below.
        EXPECT_TRUE(m_routes.empty());
        EXPECT_EQ(m_frame->PaneText(0),
                  QString::fromStdString("The route to 127.0.0.0 was not changed: " + c.told + "."));
        ASSERT_TRUE(WaitUntil([&] { return m_view->Session().ConnectDone(); }, kLoadWait));
        // Back to the main view for the next call.
        m_view->Disconnect(true, true);
        ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_view; }, kLoadWait));
    }
}

TEST_F(AlarmCallTest, WithoutTheRightToChangeRoutesNothingIsRunAndTheStatusBarSaysSo)
{
    // The table is the ordinary one that lets a route through, so the missing right is the only
    // reason left for refusing.
    m_view->SetRouteTool(std::make_unique<FakeRouteTool>(m_routes, false, WriteRouteTable(m_home.File("route"))));
    std::unique_ptr<CTcpSocket> caller = Call("127.0.0.2", Texts({"Acme", "Depot", "Door", "255.255.255.0"}));
    EXPECT_EQ(Reply(*caller, 17), Texts({"Acknowledge Door"}));
    // Not even the delete may run, since it would take a route away without putting one in its
    // place.
    EXPECT_TRUE(m_routes.empty());
    EXPECT_EQ(m_frame->PaneText(0),
              "The route to 127.0.0.0 was not changed: changing routes needs administrator rights.");
    ASSERT_TRUE(WaitUntil([&] { return m_view->Session().ConnectDone(); }, kLoadWait));
}

} // namespace

TEST_F(AlarmCallTest, AMaskShorterThanASixteenIsRefusedWithTheStatusBarLine)
{
    // 128.0.0.0 would send half of IPv4 through the caller.
    std::unique_ptr<CTcpSocket> caller = Call("127.0.0.2", Texts({"Acme", "Depot", "Door", "128.0.0.0"}));
    EXPECT_EQ(Reply(*caller, 17), Texts({"Acknowledge Door"}));
    EXPECT_TRUE(m_routes.empty());
    // The mask keeps only the top bit of the caller's address, which is 0 in a first byte of 127,
    // so the network named here is all zeros.
    EXPECT_EQ(m_frame->PaneText(0), "The route to 0.0.0.0 was not changed: a mask shorter than /16 is refused.");
    ASSERT_TRUE(WaitUntil([&] { return m_view->Session().ConnectDone(); }, kLoadWait));
}
