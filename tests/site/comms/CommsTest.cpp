// The connection manager bringing up network, relay and dial-up sites, with
// a fake dialler, a fake clock and relay services played by the simulator.
#include "platform/Dialler.h"
#include "platform/NmcliDialler.h"
#include "platform/TcpSocket.h"
#include "platform/Tick.h"
#include "platform/Timeouts.h"
#include "protocol/CallBackListener.h"
#include "protocol/CommandProcessor.h"
#include "site/comms/Comms.h"
#include "site/comms/CommsClock.h"
#include "site/comms/CommsStatus.h"
#include "site/model/SystemData.h"
#include "site/settings/Registry.h"
#include "site/sitelist/SiteListData.h"
#include "site/sitelist/SiteUnitDirectory.h"
#include "support/PollUntil.h"
#include "support/TempHome.h"
#include "support/UnitSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// Keeps each text in order, so that tests can compare the whole sequence an operator would see.
// The mutex is there because one thread connects and sets texts while another asks Shows.
class FakeStatus : public ICommsStatus {
public:
    std::string GetText() override
    {
        std::lock_guard lock(m_mutex);
        // Until a text has been set this gives the starting text, which the delay test expects to
        // be put back.
        return texts.empty() ? initial : texts.back();
    }
    void SetText(const std::string& text) override
    {
        {
            std::lock_guard lock(m_mutex);
            texts.push_back(text);
        }
        // Runs after the lock is released. A test may block in here until another thread has found
        // the text through Shows, which takes the same mutex; calling it under the lock would
        // leave both waiting for good.
        if (onText)
            onText(text);
    }
    bool Shows(const std::string& text)
    {
        std::lock_guard lock(m_mutex);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    std::string initial = "before";
    // Tests read this directly without the lock, which is in order only while no other thread is
    // connecting.
    std::vector<std::string> texts;
    std::function<void(const std::string&)> onText; // called on the connecting thread

private:
    std::mutex m_mutex;
};

// Time passes only as the manager sleeps.
class FakeClock : public ICommsClock {
public:
    uint32_t Now() override { return now; }
    void Sleep(uint32_t milliseconds) override
    {
        now += milliseconds;
        slept += milliseconds;
    }
    uint32_t now = 1000;
    // Kept apart from the time itself, so a test can set it to 0 between connects without turning
    // the clock back.
    uint64_t slept = 0;
};

// Reports the scripted states from inside Dial, as a fast link would.
class FakeDialler : public IDialler {
public:
    // The arguments of one notifier call.
    struct Step {
        int state;
        int error;
        std::string text;
    };

    bool ListEntries(std::vector<std::string>& names, std::string& error) override
    {
        names = entries;
        error = listError;
        return listError.empty();
    }
    // Notes the parameters before it can fail, so a refused dial also counts as an attempt. The
    // steps are reported before the call returns, so the manager has to cope with a state, even
    // the final one, arriving while it is still inside Dial.
    bool Dial(const SDialParameters& parameters, Notifier notifier, std::string& error) override
    {
        dialled.push_back(parameters);
        if (!dialError.empty()) {
            error = dialError;
            return false;
        }
        // Kept after the call so that HangUp can still report a late connection.
        m_notifier = std::move(notifier);
        for (const Step& step : steps)
            m_notifier(step.state, step.error, step.text);
        // Set last: a thread that sees it true also finds the notifier stored and the steps
        // already reported.
        dialling = true;
        return true;
    }
    void HangUp() override
    {
        ++hangUps;
        if (hangUpCounter)
            ++*hangUpCounter;
        // A dial that comes up just as the operator cancels.
        if (connectOnHangUp && m_notifier)
            m_notifier(kConnected, 0, {});
    }

    // "Linux" is the entry the manager dials unless the command line options name another one.
    std::vector<std::string> entries = {"Linux", "Other"};
    std::string listError;
    std::string dialError;
    std::vector<Step> steps;
    bool connectOnHangUp = false;
    std::vector<SDialParameters> dialled;
    std::atomic<bool> dialling{false}; // a dial has started and not ended
    std::atomic<int> hangUps{0};
    // Points to a counter owned by the test, because a test that destroys the manager can no
    // longer read the fake itself.
    std::atomic<int>* hangUpCounter = nullptr; // counts also after the manager deleted the dialler

private:
    Notifier m_notifier;
};

class CommsTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. Timeouts shrink to a tenth, so 30 s become 3
    // s; the bounds checked below are computed with the same scale or chosen to fit it.
    static void SetUpTestSuite()
    {
        setenv("KELMVIEW_TIMEOUT_PERCENT", "10", 1);
        setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    }

    void SetUp() override
    {
        // The manager takes ownership and the fixture keeps a plain pointer to steer the fake.
        // That pointer must not be used any more once a test sets another dialler.
        auto dialler = std::make_unique<FakeDialler>();
        m_dialler = dialler.get();
        m_comms.SetDialler(std::move(dialler));
    }

    // A site of the type with units at the addresses; its index.
    int AddSite(const std::string& name, int32_t type, const std::vector<uint32_t>& addresses,
                const std::vector<uint32_t>& ports)
    {
        // The setters below work on the current site, which is the one just added, so this has to
        // come first.
        m_list.AddSite();
        m_list.SetCustomer("Acme");
        m_list.SetSite(name);
        m_list.SetConnectionType(type);
        m_list.SetSystemPhone("0123 456");
        // All units are enabled and share the user and password that the simulated units are
        // started with.
        m_list.SetUnits(addresses, ports, std::vector<bool>(addresses.size(), true), "op", "pw");
        return m_list.GetCurrentSite();
    }

    // With both flags false this is a connect by the operator. Automatic alone stands for
    // answering a call, and both together for a reconnect.
    bool Connect(int site, bool automatic = false, bool reconnect = false)
    {
        m_list.SetCurrentSite(site);
        return m_comms.Connect(site, m_notDialUp, m_unitCount, &m_status, automatic, reconnect);
    }

    uint32_t Autodial(int which)
    {
        // Preset to 9, a value no test writes, so a read that leaves them alone is noticed.
        uint32_t values[2] = {9, 9};
        CRegistry().ReadAutodial(values[0], values[1]);
        return values[which];
    }

    // The order of these members matters. The manager holds a pointer to the list and writes the
    // automatic dialling setting back when it is destroyed, so it has to go before the list and
    // before the temporary home.
    TempHome m_home;
    CSiteListData m_list;
    CComms m_comms{&m_list};
    FakeDialler* m_dialler = nullptr;
    FakeStatus m_status;
    bool m_notDialUp = false;
    int m_unitCount = -1;
};

TEST_F(CommsTest, NetworkSiteUsesTheUnitsOwnEndpoints)
{
    UnitSim unit;
    // Port 0 lets the system pick a free port, which is then asked for with Port().
    ASSERT_TRUE(unit.Start({"--listen", "127.0.0.2:0", "--user", "op", "--password", "pw"}));
    // Only the first unit has a simulator behind it. The connect still succeeds, as bringing up a
    // network site does not depend on reaching its units.
    const int site = AddSite("Yard", 2, {0x7F000002, 0x0A000001}, {unit.Port(), 5300});
    ASSERT_TRUE(CRegistry().WriteAutodial(1, 2));
    // Has to come before the connect, which sets the values to 0: the 1 and 2 saved here are what
    // Disconnect puts back.
    m_comms.SaveAutodial();

    ASSERT_TRUE(Connect(site));
    EXPECT_TRUE(m_notDialUp);
    EXPECT_EQ(m_unitCount, 2);
    EXPECT_EQ(m_comms.GetCurrentSite(), site);
    EXPECT_TRUE(m_dialler->dialled.empty());
    EXPECT_EQ(Autodial(0), 0u); // switched off around the connection
    uint32_t address = 0, port = 0;
    // Preset to the opposite of what is expected, so the answers must come from the call.
    bool enabled = false, viaRelay = true;
    ASSERT_TRUE(m_list.GetUnitEndpoint(site, 1, address, port, enabled, viaRelay));
    EXPECT_EQ(address, 0x0A000001u);
    EXPECT_EQ(port, 5300u);
    EXPECT_FALSE(viaRelay);

    // The installed directory is a pointer shared by the whole process, and this object lives on
    // the stack. It has to be taken out again before the test returns, or later tests would use a
    // dead object.
    CSiteUnitDirectory directory([&] { return &m_list; });
    IUnitDirectory::Install(&directory);
    CCommandProcessor processor;
    processor.SetServerIndex(0);
    EXPECT_TRUE(processor.Connect(false, false, false, m_comms.GetRelayClient())) << processor.LastConnectError();
    EXPECT_TRUE(processor.Ping());
    processor.Disconnect();
    IUnitDirectory::Install(nullptr);

    EXPECT_TRUE(m_comms.Disconnect());
    EXPECT_EQ(m_comms.GetCurrentSite(), -1);
    EXPECT_EQ(Autodial(0), 1u);
    EXPECT_EQ(Autodial(1), 2u);
    // With no current site there is nothing to end, and Disconnect says so by returning false.
    EXPECT_FALSE(m_comms.Disconnect());
}

TEST_F(CommsTest, SiteWithoutUnitsOrWithoutRecordFails)
{
    // The record exists but has no units: the connect reports a count of 0, shows a text and
    // leaves no site current.
    const int empty = AddSite("Empty", 2, {}, {});
    EXPECT_FALSE(Connect(empty));
    EXPECT_EQ(m_unitCount, 0);
    EXPECT_TRUE(m_status.Shows("Problem establishing connection."));
    EXPECT_EQ(m_comms.GetCurrentSite(), -1);

    m_status.texts.clear();
    // Index 42 has no record. This fails before any text is shown, unlike the site without units,
    // and must still leave the manager idle.
    EXPECT_FALSE(m_comms.Connect(42, m_notDialUp, m_unitCount, &m_status, false, false));
    EXPECT_TRUE(m_status.texts.empty());
    EXPECT_TRUE(m_comms.IsConnectIdle());
}

TEST_F(CommsTest, ReconnectDelayFollowsTheOption)
{
    const int site = AddSite("Yard", 2, {0x7F000002}, {5200});
    struct Case {
        const char* option;
        uint64_t delay;
    };
    // The option is in seconds: "5" gives 5000 ms. An empty or unreadable option means no delay,
    // while a negative one such as "-2" gives a full minute.
    for (const Case& c : {Case{"5", 5000}, Case{"", 0}, Case{"-2", 60000}, Case{"abc", 0}}) {
        SCOPED_TRACE(c.option);
        // Shared with the manager, so the test can read the time slept after each connect. A new
        // one per case starts the sum at 0.
        auto clock = std::make_shared<FakeClock>();
        m_comms.SetClock(clock);
        m_comms.SetCommandLineOptions("", c.option);
        // All cases use one manager. Without this reset the first connect of the second case would
        // already count as a repeat and wait.
        m_comms.SetConnectMadeThisRun(false);
        // The first connect of the run goes at once.
        ASSERT_TRUE(Connect(site, true, true));
        EXPECT_EQ(clock->slept, 0u);
        m_status.texts.clear();
        ASSERT_TRUE(Connect(site, true, true));
        EXPECT_EQ(clock->slept, c.delay);
        // Guards the two index accesses below. The texts are expected for a delay of 0 as well.
        ASSERT_GE(m_status.texts.size(), 2u);
        EXPECT_EQ(m_status.texts[0], "Delaying before connecting");
        EXPECT_EQ(m_status.texts[1], "before"); // what the window showed is put back
        // An operator's connect never waits.
        clock->slept = 0;
        // Here both flags are false, and the delay set for this case must not apply.
        ASSERT_TRUE(Connect(site));
        EXPECT_EQ(clock->slept, 0u);
    }
}

TEST_F(CommsTest, AnsweringACallTreatsADialUpSiteAsNetworkSite)
{
    auto clock = std::make_shared<FakeClock>();
    m_comms.SetClock(clock);
    const int site = AddSite("Remote", 1, {0x7F000002}, {5200});
    // Automatic without reconnect: the caller is already on the line, so nothing is dialled
    // although the site is of the dial-up type.
    EXPECT_TRUE(Connect(site, true, false));
    EXPECT_TRUE(m_notDialUp);
    EXPECT_TRUE(m_dialler->dialled.empty());
    // The fixed wait before going on after an answered call; it runs on the fake clock and costs
    // the test no time.
    EXPECT_EQ(clock->slept, 2000u);
}

TEST_F(CommsTest, DialUpReportsItsStatesAndEnds)
{
    auto clock = std::make_shared<FakeClock>();
    m_comms.SetClock(clock);
    const int site = AddSite("Remote", 1, {0x7F000002}, {5200});
    using Step = FakeDialler::Step;

    // Five states but four texts: state 3 is one the manager has no text for and must pass over
    // without ending the wait or changing what is shown.
    m_dialler->steps = {{IDialler::kOpenPort, 0, {}},
                        {IDialler::kAuthenticate, 0, {}},
                        {3, 0, {}},
                        {IDialler::kAuthenticated, 0, {}},
                        {IDialler::kConnected, 0, {}}};
    ASSERT_TRUE(Connect(site));
    EXPECT_FALSE(m_notDialUp);
    EXPECT_EQ(m_status.texts,
              (std::vector<std::string>{"Connecting", "Logging on", "Logged On", "Completing connection"}));
    ASSERT_EQ(m_dialler->dialled.size(), 1u);
    // No entry was named in the options, so the standard one is dialled, with the phone number,
    // user and password of the site.
    EXPECT_EQ(m_dialler->dialled[0].entry, "Linux");
    EXPECT_EQ(m_dialler->dialled[0].phoneNumber, "0123 456");
    EXPECT_EQ(m_dialler->dialled[0].userName, "op");
    EXPECT_EQ(m_dialler->dialled[0].password, "pw");
    // A connection that came up is left alone by Connect; the one hang-up belongs to Disconnect.
    EXPECT_EQ(m_dialler->hangUps, 0);
    EXPECT_TRUE(m_comms.Disconnect());
    EXPECT_EQ(m_dialler->hangUps, 1);

    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* shown;
        bool bounded; // the wait ran into its bound
    };
    // Three ways for a dial to fail: a state with an error number, whose text is shown as it is; a
    // plain disconnect; and silence after the first state, which only the time limit can end.
    const std::vector<Case> failures = {
        {"error",
         {{IDialler::kOpenPort, 0, {}}, {IDialler::kOpenPort, 678, "The remote computer did not respond."}},
         "The remote computer did not respond.",
         false},
        {"disconnected", {{IDialler::kOpenPort, 0, {}}, {IDialler::kDisconnected, 0, {}}}, "Disconnected", false},
        {"never", {{IDialler::kOpenPort, 0, {}}}, "The dial-up connection did not come up in time.", true},
    };
    // In each case Connect itself hangs up, exactly once, before it returns false.
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        m_dialler->steps = c.steps;
        m_dialler->hangUps = 0;
        m_status.texts.clear();
        clock->slept = 0;
        EXPECT_FALSE(Connect(site));
        EXPECT_TRUE(m_status.Shows(c.shown));
        EXPECT_EQ(m_dialler->hangUps, 1);
        // Two minutes at a tenth are 12 s of fake time. The comparison works both ways: silence
        // has to use up the limit, and a reported failure has to end the wait before it.
        EXPECT_EQ(clock->slept >= ScaledTimeout(120000), c.bounded) << clock->slept;
        // The link never came up: the site stays current until the caller
        // disconnects, which has nothing left to hang up.
        EXPECT_TRUE(m_comms.Disconnect());
        EXPECT_EQ(m_dialler->hangUps, 1);
    }
}

TEST_F(CommsTest, DialUpNeedsTheExactEntryAndAWorkingDialler)
{
    const int site = AddSite("Remote", 1, {0x7F000002}, {5200});
    // Differs from "Linux" by case only, and that must not count as a match.
    m_dialler->entries = {"linux", "Other"};
    EXPECT_FALSE(Connect(site));
    EXPECT_TRUE(m_status.Shows("There is no dial-up connection named \"Linux\"."));
    // The first option names the entry to dial in place of the standard one.
    m_comms.SetCommandLineOptions("Other", "");
    m_dialler->dialError = "the modem is busy";
    EXPECT_FALSE(Connect(site));
    EXPECT_TRUE(m_status.Shows("the modem is busy"));
    // One dial in all: the connect with the unmatched entry name never reached Dial.
    ASSERT_EQ(m_dialler->dialled.size(), 1u);
    EXPECT_EQ(m_dialler->dialled[0].entry, "Other");

    // Without NetworkManager's command the dial fails with a clear text.
    m_comms.SetDialler(std::make_unique<CNmcliDialler>("kelmview-test-no-such-nmcli"));
    m_status.texts.clear();
    EXPECT_FALSE(Connect(site));
    EXPECT_TRUE(m_status.Shows("Dial-up needs NetworkManager, but its command \"kelmview-test-no-such-nmcli\" is "
                               "not installed."));
}

TEST_F(CommsTest, DisconnectCancelsADialInProgress)
{
    const int site = AddSite("Remote", 1, {0x7F000002}, {5200});
    // The dial stays at its first state, so Connect keeps waiting until something cancels it.
    m_dialler->steps = {{IDialler::kOpenPort, 0, {}}};
    m_dialler->connectOnHangUp = true;
    std::thread stop([&] {
        // Without this wait Disconnect could run before the dial has begun and would have nothing
        // to cancel.
        EXPECT_TRUE(PollUntil([&] { return m_dialler->dialling.load(); }));
        m_comms.Disconnect();
    });
    const uint32_t start = GetTickCount();
    // During the hang-up the fake reports a connection. The cancel has to win, or the operator
    // would end up connected right after disconnecting.
    EXPECT_FALSE(Connect(site)); // even though the dial came up as it was cancelled
    stop.join();
    // No fake clock is set here, so this is real time. The dial limit is 12 s at this scale;
    // ending within 5 s shows that the cancel ended the wait and not the limit.
    EXPECT_LT(TicksSince(start), 5000u);
    // At least one and not exactly one, because two threads are ending the same dial here.
    EXPECT_GE(m_dialler->hangUps, 1);
    EXPECT_EQ(m_comms.GetCurrentSite(), -1);
    EXPECT_TRUE(m_comms.IsConnectIdle());
}

// Does without the fixture, whose manager lives until the test is over, because here the manager
// has to be destroyed in the middle of the test.
TEST(CommsLifetime, DestructionHangsUpAndRestoresAutomaticDialling)
{
    TempHome home;
    CSiteListData list;
    list.AddSite();
    list.SetConnectionType(1);
    list.SetUnits({0x7F000002}, {5200}, {true}, "op", "pw");
    ASSERT_TRUE(CRegistry().WriteAutodial(3, 4));
    // Declared outside the block so that it outlives the dialler that counts in it.
    std::atomic<int> hangUps{0};
    {
        auto dialler = std::make_unique<FakeDialler>();
        dialler->steps = {{IDialler::kConnected, 0, {}}};
        dialler->hangUpCounter = &hangUps;
        CComms comms(&list);
        comms.SetDialler(std::move(dialler));
        comms.SaveAutodial();
        bool notDialUp = true;
        int units = 0;
        // No status object is given, so a connect must also work with nowhere to show its texts.
        ASSERT_TRUE(comms.Connect(0, notDialUp, units, nullptr, false, false));
        uint32_t a = 9, b = 9;
        CRegistry().ReadAutodial(a, b);
        EXPECT_EQ(a + b, 0u);
        EXPECT_EQ(hangUps, 0);
    }
    // There was no Disconnect: the hang-up and the restored values 3 and 4 come from the
    // destructor alone.
    EXPECT_EQ(hangUps, 1);
    uint32_t a = 0, b = 0;
    CRegistry().ReadAutodial(a, b);
    EXPECT_EQ(a, 3u);
    EXPECT_EQ(b, 4u);
}

// Relay services, each a simulator of its own on 127.0.0.2.
class CommsRelayTest : public CommsTest {
protected:
    // Writes what the relay knows to a file and starts the simulator on a port of the system's
    // choice. The name also picks the log file, so Events needs the same one. The start is checked
    // with EXPECT because ASSERT cannot be used in a function that returns a value.
    uint16_t StartRelay(UnitSim& sim, const std::string& json, const std::string& name)
    {
        const std::string file = WriteUnitFile(m_home.Path(), json, name + ".json");
        EXPECT_TRUE(sim.Start(
            {"--listen", "127.0.0.2:0", "--mode", "relay", "--unit", file, "--frame-log", m_home.File(name + ".log")}));
        return sim.Port();
    }
    // Reads the log anew on each call and keeps the event lines only, so it has to be called after
    // the action it is to show.
    std::vector<std::string> Events(const std::string& name) const
    {
        std::ifstream in(m_home.File(name + ".log"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("EV", 0) == 0)
                lines.push_back(line);
        return lines;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& text)
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    int AddRelaySite()
    {
        // The units have address 0 here, as the relay is to supply the real endpoints. The account
        // names set next differ from the site's own "Acme" and "Depot", which shows which pair the
        // relay is asked for.
        const int site = AddSite("Depot", 3, {0, 0}, {5200, 5200});
        m_list.SetPellorinAccount("AcmeRelay", "DepotRelay");
        return site;
    }
};

TEST_F(CommsRelayTest, SiteFoundThroughALaterServerAndItsUnitCallsBack)
{
    // Three servers for three outcomes: the first refuses the log-on, the second accepts it but
    // does not know the site, and the third knows it.
    UnitSim refusing, without, knowing;
    const uint16_t p1 = StartRelay(refusing, R"({"user": "other", "password": "x"})", "relay1");
    const uint16_t p2 = StartRelay(without, R"({"user": "acct", "password": "secret",
        "sites": [{"customer": "Else", "site": "Where", "units": []}]})",
                                   "relay2");
    const uint16_t p3 = StartRelay(knowing, R"({"user": "acct", "password": "secret",
        "sites": [{"customer": "AcmeRelay", "site": "DepotRelay", "units": [
            {"number": 1, "address": "127.0.0.1", "port": 5200, "viaRelay": true, "user": "op", "password": "pw"},
            {"number": 2, "address": "10.1.2.3", "port": 5300}]}]})",
                                   "relay3");
    // The servers are tried in the order of these lists. All have the same address and differ by
    // port only.
    ASSERT_TRUE(CRegistry().WritePellorinServers("acct", "secret", {0x7F000002, 0x7F000002, 0x7F000002}, {p1, p2, p3},
                                                 {true, true, true}));
    // The listener needs a port known beforehand, because the relay passes it on to the unit that
    // is to call back.
    const uint16_t callBackPort = FreePort("127.0.0.1");
    ASSERT_TRUE(CRegistry().WriteCallBack(0x7F000001, callBackPort));
    const int site = AddRelaySite();

    ASSERT_TRUE(Connect(site));
    // The refused log-on at server 1 adds no text of its own; the search just goes on. Only the
    // unknown site at server 2 is told to the operator.
    EXPECT_EQ(m_status.texts,
              (std::vector<std::string>{"Connecting Pellorin Server 1", "Connecting Pellorin Server 2",
                                        "Pellorin site does not exist", "Connecting Pellorin Server 3"}));
    CCommandProcessor* relay = m_comms.GetRelayClient();
    ASSERT_NE(relay, nullptr);
    EXPECT_EQ(relay->RelayCustomer(), "AcmeRelay");
    EXPECT_EQ(relay->RelaySite(), "DepotRelay");
    uint32_t address = 0, port = 0;
    bool enabled = false, viaRelay = false;
    // The relay numbers its units from 1 and the list from 0, so this is the relay's unit 1, now
    // with the address the relay gave in place of 0.
    ASSERT_TRUE(m_list.GetUnitEndpoint(site, 0, address, port, enabled, viaRelay));
    EXPECT_EQ(address, 0x7F000001u);
    EXPECT_TRUE(viaRelay);
    ASSERT_TRUE(m_list.GetUnitEndpoint(site, 1, address, port, enabled, viaRelay));
    EXPECT_EQ(address, 0x0A010203u);
    EXPECT_EQ(port, 5300u);
    // The relay did not mark its unit 2 as reached through itself, so that one is connected
    // directly at the address given.
    EXPECT_FALSE(viaRelay);
    EXPECT_TRUE(Has(Events("relay1"), "relay log-on refused"));
    EXPECT_TRUE(Has(Events("relay2"), "refused"));

    // The unit is asked through the relay client to call back, and logs on.
    CSiteUnitDirectory directory([&] { return &m_list; });
    IUnitDirectory::Install(&directory);
    CCommandProcessor unit;
    unit.SetServerIndex(0);
    EXPECT_TRUE(unit.Connect(false, false, false, relay)) << unit.LastConnectError();
    EXPECT_TRUE(unit.Ping());
    unit.Disconnect();
    IUnitDirectory::Install(nullptr);
    // Fetched only after the unit has disconnected, so that the log holds both the request to call
    // back and its end.
    const std::vector<std::string> events = Events("relay3");
    EXPECT_TRUE(Has(events, "call-back on unit 1 to 127.0.0.1:" + std::to_string(callBackPort)));
    EXPECT_TRUE(Has(events, "call-back off unit 1"));

    EXPECT_TRUE(m_comms.Disconnect());
    EXPECT_EQ(m_comms.GetRelayClient(), nullptr);
}

TEST_F(CommsRelayTest, UnconfiguredOrDisabledServersGiveNoConnection)
{
    const int site = AddRelaySite();
    // No servers have been written to the settings yet, which gives a text of its own.
    EXPECT_FALSE(Connect(site));
    EXPECT_EQ(m_status.texts, std::vector<std::string>{"Pellorin is not configured"});

    UnitSim relay;
    const uint16_t p = StartRelay(relay, R"({"user": "acct", "password": "secret"})", "relay");
    // The only server is configured but switched off. It must not be tried at all, so no text
    // appears and the relay's log shows no connection.
    ASSERT_TRUE(CRegistry().WritePellorinServers("acct", "secret", {0x7F000002}, {p}, {false}));
    m_status.texts.clear();
    EXPECT_FALSE(Connect(site));
    EXPECT_TRUE(m_status.texts.empty()); // the window keeps its text
    EXPECT_EQ(m_comms.GetRelayClient(), nullptr);
    EXPECT_FALSE(Has(Events("relay"), "connected"));
}

} // namespace

// The operator disconnects while the relay client logs on: the connect and
// the Disconnect both tear down, one after the other, never the same client
// twice (under ThreadSanitizer a race here shows).
TEST_F(CommsRelayTest, DisconnectDuringARelayConnectDropsTheClientOnce)
{
    UnitSim relay;
    const uint16_t p = StartRelay(relay, R"({"user": "acct", "password": "secret",
        "sites": [{"customer": "AcmeRelay", "site": "DepotRelay", "units": [
            {"number": 1, "address": "127.0.0.1", "port": 5200}]}]})",
                                  "relay");
    ASSERT_TRUE(CRegistry().WritePellorinServers("acct", "secret", {0x7F000002}, {p}, {true}));
    const int site = AddRelaySite();
    // The log-on goes on only once the Disconnect has begun.
    m_status.onText = [&](const std::string&) { EXPECT_TRUE(PollUntil([&] { return m_comms.GetCurrentSite() < 0; })); };
    // Together with onText this forces the order. Connect shows its first text and blocks; this
    // thread sees the text and starts Disconnect; that clears the current site, which lets the
    // log-on go on while the tear-down is under way.
    std::thread stop([&] {
        EXPECT_TRUE(PollUntil([&] { return m_status.Shows("Connecting Pellorin Server 1"); }));
        EXPECT_TRUE(m_comms.Disconnect());
    });
    // The log-on itself succeeds, as the relay's log shows below, but the connect must still fail
    // because the site was given up meanwhile.
    EXPECT_FALSE(Connect(site));
    stop.join();
    m_status.onText = nullptr;
    EXPECT_EQ(m_comms.GetRelayClient(), nullptr);
    EXPECT_TRUE(m_comms.IsConnectIdle());
    EXPECT_TRUE(Has(Events("relay"), "relay logged on"));
}

// Two relay units that never call back and one that does: each unit asks
// again before each of its three listens, and the site's units wait side by
// side, so the site is ready after one unit's listens, not after each dead
// unit's in turn (before: 2 units took 180 s unscaled). While they wait,
// the awaited units are named with how long they were waited for.
TEST_F(CommsRelayTest, RelayUnitsThatNeverCallBackAreAwaitedSideBySide)
{
    // One relay serves all three units. Units 1 and 2 would call back only after ten minutes, far
    // beyond the listens, while unit 3 calls back without such a delay.
    UnitSim relay;
    const uint16_t p = StartRelay(relay, R"({"user": "acct", "password": "secret",
        "sites": [{"customer": "AcmeRelay", "site": "DepotRelay", "units": [
            {"number": 1, "address": "127.0.0.4", "port": 5200, "viaRelay": true, "callBackDelayMs": 600000},
            {"number": 2, "address": "127.0.0.5", "port": 5200, "viaRelay": true, "callBackDelayMs": 600000},
            {"number": 3, "address": "127.0.0.6", "port": 5200, "viaRelay": true, "user": "op",
             "password": "pw"}]}]})",
                                  "relay");
    ASSERT_TRUE(CRegistry().WritePellorinServers("acct", "secret", {0x7F000002}, {p}, {true}));
    const uint16_t callBackPort = FreePort("127.0.0.1");
    ASSERT_TRUE(CRegistry().WriteCallBack(0x7F000001, callBackPort));
    // Not AddRelaySite, which has two units only; this site needs three.
    const int site = AddSite("Depot", 3, {0, 0, 0}, {5200, 5200, 5200});
    m_list.SetPellorinAccount("AcmeRelay", "DepotRelay");
    ASSERT_TRUE(Connect(site));
    CSiteUnitDirectory directory([&] { return &m_list; });
    IUnitDirectory::Install(&directory);
    CSystemData system;
    system.SetComms(&m_comms);

    const uint32_t start = GetTickCount();
    std::atomic<bool> done{false};
    // CreateUnits returns only when the units are done, so it runs on a thread of its own while
    // this one watches the text.
    std::thread connect([&] {
        system.CreateUnits(3, false, true, 1);
        done = true;
    });
    // Both dead units are named at once while they wait.
    std::string awaited;
    // Also ends when the connecting is over, so a missing name makes the checks below fail instead
    // of looping for good.
    while (!done && (awaited.find("Unit 1: ") == std::string::npos || awaited.find("Unit 2: ") == std::string::npos)) {
        awaited = CCallBackListener::AwaitedText();
        Sleep(20);
    }
    connect.join();
    const uint32_t took = TicksSince(start);
    EXPECT_TRUE(awaited.starts_with("Awaiting the call-back of Unit ")) << awaited;
    EXPECT_NE(awaited.find("Unit 1: "), std::string::npos) << awaited;
    EXPECT_NE(awaited.find("Unit 2: "), std::string::npos) << awaited;
    // The limit named is that of one listen, 30 s at a tenth, not the sum of the three.
    EXPECT_NE(awaited.find(" of 3 s"), std::string::npos) << awaited;
    // Nobody is waited for any more, so the text has to be empty again.
    EXPECT_EQ(CCallBackListener::AwaitedText(), "");

    // Three listens of 3 s (30 s at a tenth) for all of them together, where
    // one after the other took twice that.
    const uint32_t listens = 3 * ScaledTimeout(30000);
    EXPECT_GE(took, listens);
    EXPECT_LT(took, listens + listens / 2);
    EXPECT_EQ(system.GetUnitProblem(0), "The unit did not call back.");
    EXPECT_EQ(system.GetUnitProblem(1), "The unit did not call back.");
    EXPECT_EQ(system.GetUnitProblem(2), "");
    // Checked first because the next line goes through the pointer.
    ASSERT_NE(system.GetCommandProcessor(2), nullptr);
    EXPECT_TRUE(system.GetCommandProcessor(2)->IsConnected());
    // Each listen of a dead unit was asked for again.
    const std::vector<std::string> events = Events("relay");
    // One request per listen makes three for each dead unit. The blank after the number keeps unit
    // 1 from also matching a number that begins with 1.
    for (int unit = 1; unit <= 2; ++unit)
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [&](const std::string& line) {
                                    return line.find("call-back on unit " + std::to_string(unit) + " ") !=
                                           std::string::npos;
                                }),
                  3)
            << unit;
    // The units go first, while the directory and the relay client they were connected through
    // still exist.
    system.DeleteUnits();
    IUnitDirectory::Install(nullptr);
    EXPECT_TRUE(m_comms.Disconnect());
}
