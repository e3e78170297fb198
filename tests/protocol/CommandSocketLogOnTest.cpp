/*
 * Runs the client's log-on against a simulated unit or relay and checks the result, the time taken
 * and the reason given for a failure. Most tests start a simulator on a port the system picks,
 * read that port back and then call ConnectAndLogOn or RelayLogOn. Where a session should be
 * usable afterwards, PingAnswered exchanges a frame over it. The waits are scaled down through the
 * environment for the whole suite, and the time limits in the tests rely on that.
 */
#include "platform/TcpSocket.h"
#include "platform/Tick.h"
#include "platform/Timeouts.h"
#include "protocol/CommandSocket.h"
#include "protocol/LogOnDefaults.h"
#include "support/UnitSim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kLogOnSimAddress = 0x7F000002; // 127.0.0.2
const std::string kLogOnSimHost = "127.0.0.2";

class LogOn : public ::testing::Test {
protected:
    // Runs once, before the first test of this fixture. The variables belong to the process, so
    // they stay set for whatever runs after it.
    static void SetUpTestSuite()
    {
        // Shortens the log-on's long waits; nothing here should wait them out.
        setenv("KELMVIEW_TIMEOUT_PERCENT", "10", 1);
        // The client binds the port a unit hands it; the unit lives on
        // 127.0.0.2, so the client binds 127.0.0.1.
        setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    }

    // The extra arguments go after the common ones. The simulator listens on port 0, so callers
    // must ask m_sim.Port() for the real port after a successful start.
    bool StartSim(std::vector<std::string> extra)
    {
        std::vector<std::string> args = {"--listen", kLogOnSimHost + ":0", "--user", "op", "--password", "pw"};
        args.insert(args.end(), extra.begin(), extra.end());
        return m_sim.Start(args);
    }

    UnitSim m_sim;
    CCommandSocket m_socket;
};

// Shows that the link carries frames after the log-on: text left over from the dialogue, or bytes
// taken from the stream by mistake, could spoil this exchange. At least two bytes are required
// before the reply's first two are looked at.
bool PingAnswered(CCommandSocket& socket)
{
    const uint8_t ping[] = {0x01, 0x00, 0x00, 0x01};
    if (socket.SendFrame(ping, sizeof ping) <= 0)
        return false;
    uint8_t reply[64];
    const int n = socket.ReceiveFrame(reply, sizeof reply, 2000);
    return n >= 2 && reply[0] == 0x01 && reply[1] == 0x00;
}

} // namespace

TEST_F(LogOn, PlainSplitAndTogetherPromptsAllLogOn)
{
    for (const std::vector<std::string>& variant :
         {std::vector<std::string>{}, {"--split-prompts"}, {"--prompts-together"}}) {
        // Each variant gets its own simulator and socket, so no state from one dialogue reaches
        // the next.
        UnitSim sim;
        std::vector<std::string> args = {"--listen", kLogOnSimHost + ":0", "--user", "op", "--password", "pw"};
        args.insert(args.end(), variant.begin(), variant.end());
        ASSERT_TRUE(sim.Start(args));
        CCommandSocket socket;
        const uint32_t start = GetTickCount();
        ASSERT_TRUE(socket.ConnectAndLogOn(kLogOnSimAddress, sim.Port(), "op", "pw", false, false, false))
            << (variant.empty() ? "plain" : variant[0]);
        EXPECT_LT(TicksSince(start), 3000u);
        EXPECT_TRUE(PingAnswered(socket));
    }
}

TEST_F(LogOn, WrongPasswordFailsCleanlyAndQuickly)
{
    ASSERT_TRUE(StartSim({}));
    const uint32_t start = GetTickCount();
    EXPECT_FALSE(m_socket.ConnectAndLogOn(kLogOnSimAddress, m_sim.Port(), "op", "wrong", false, false, false));
    EXPECT_LT(TicksSince(start), 2000u);
    // A failed log-on must not leave the socket looking connected.
    EXPECT_FALSE(m_socket.IsConnected());
}

TEST_F(LogOn, AFailedLogOnTellsWhy)
{
    using Failure = CCommandSocket::ELogOnFailure;
    ASSERT_TRUE(StartSim({}));
    // Takes the connection (the system does, from its backlog) and never says a word.
    CTcpSocket silent;
    ASSERT_TRUE(silent.Create(0, kLogOnSimHost));
    ASSERT_TRUE(silent.Listen(1));
    struct SCase {
        const char* name;
        uint16_t port;
        const char* password;
        Failure failure;
    };
    const SCase cases[] = {
        {"nothing listens", FreePort(kLogOnSimHost), "pw", Failure::Refused},
        {"the unit closes on a wrong password", m_sim.Port(), "wrong", Failure::LogOnRefused},
        {"the unit stays silent", silent.LocalPort(), "pw", Failure::NoAnswer},
        {"the log-on succeeds", m_sim.Port(), "pw", Failure::None},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh socket per case keeps the failure reason of one case from showing up in the
        // next, above all in the last, which expects None.
        CCommandSocket socket;
        EXPECT_EQ(socket.ConnectAndLogOn(kLogOnSimAddress, c.port, "op", c.password, false, false, false),
                  c.failure == Failure::None);
        EXPECT_EQ(socket.LogOnFailure(), c.failure);
    }
}

// A unit whose program is stopped: its system takes connections into the
// listener's backlog and nothing answers them, and once the backlog is full
// it takes none. Either way the unit did not answer (it refused nothing), and
// only after the wait of that step: the log-on dialogue's limit while the
// connection is taken, the connect's event wait once it is not.
TEST_F(LogOn, AStoppedUnitDidNotAnswerAfterTheWaitOfTheStepItHangsIn)
{
    using Failure = CCommandSocket::ELogOnFailure;
    ASSERT_TRUE(StartSim({}));
    m_sim.Freeze();
    // These are the same scaled waits the assertions below are measured against. At the suite's 10
    // percent, 50000 ms becomes 5000 and 5000 ms becomes 500.
    const uint32_t dialogue = ScaledTimeout(50000);
    const uint32_t connect = ScaledTimeout(5000);
    uint32_t start = GetTickCount();
    EXPECT_FALSE(m_socket.ConnectAndLogOn(kLogOnSimAddress, m_sim.Port(), "op", "pw", false, false, false));
    uint32_t took = TicksSince(start);
    EXPECT_EQ(m_socket.LogOnFailure(), Failure::NoAnswer);
    // The 50 ms allow for timer rounding. Together the two bounds accept about 4950 to 5500 ms, so
    // a connect that timed out after its own 500 ms would fail here.
    EXPECT_GE(took + 50, dialogue);
    EXPECT_LT(took, dialogue + connect);

    // Connections that nobody takes fill the backlog.
    std::vector<CTcpSocket> waiting(10);
    bool full = false;
    for (CTcpSocket& socket : waiting) {
        ASSERT_TRUE(socket.Create(0));
        const int result = socket.Connect(kLogOnSimHost, m_sim.Port());
        // A connect that is still not established after 300 ms means the system has stopped taking
        // connections, which is the state the second half needs.
        if (result != kSocketOk && socket.WaitConnected(300) != kSocketOk) {
            full = true;
            break;
        }
    }
    // If all ten got through, the next log-on would hang in the dialogue again and the test would
    // measure the wrong step.
    ASSERT_TRUE(full);
    start = GetTickCount();
    EXPECT_FALSE(m_socket.ConnectAndLogOn(kLogOnSimAddress, m_sim.Port(), "op", "pw", false, false, false));
    took = TicksSince(start);
    EXPECT_EQ(m_socket.LogOnFailure(), Failure::NoAnswer);
    EXPECT_GE(took + 50, connect);
    // Staying under the dialogue's limit shows that the wait ended in the connect step.
    EXPECT_LT(took, dialogue);
    m_sim.Thaw();
}

TEST_F(LogOn, MissingCredentialsUseTheLogOnDefaults)
{
    // Started directly rather than through StartSim, which would pass the op account as well. The
    // simulator is given only this pair, so a log-on that succeeds must have taken it from the
    // reader.
    ASSERT_TRUE(m_sim.Start({"--listen", kLogOnSimHost + ":0", "--user", "fallback", "--password", "secret"}));
    InstallLogOnDefaultsReader([] { return LogOnDefaults{"fallback", "secret"}; });
    const bool ok = m_socket.ConnectAndLogOn(kLogOnSimAddress, m_sim.Port(), "", "", false, false, false);
    // The reader is shared beyond this test, so it is removed before the result is checked.
    InstallLogOnDefaultsReader({});
    EXPECT_TRUE(ok);
}

TEST_F(LogOn, PortSwitchReconnectsFromTheAnnouncedPort)
{
    // Split, the number's digits come in two writes: all of them count.
    for (const char* variant : {"", "--split-prompts"}) {
        SCOPED_TRACE(variant);
        const uint16_t newPort = FreePort(kLogOnSimHost);
        // A port above 9 has at least two digits, so there is something to split. A number cut
        // short would name a different port and the reconnect would fail.
        ASSERT_GT(newPort, 9);
        std::vector<std::string> args = {"--listen",    kLogOnSimHost + ":0",   "--user", "op", "--password", "pw",
                                         "--open-port", std::to_string(newPort)};
        if (*variant)
            args.push_back(variant);
        UnitSim sim;
        ASSERT_TRUE(sim.Start(args));
        CCommandSocket socket;
        ASSERT_TRUE(socket.ConnectAndLogOn(kLogOnSimAddress, sim.Port(), "op", "pw", false, false, false));
        // The ping goes over the second connection, the one made to the announced port.
        EXPECT_TRUE(PingAnswered(socket));
    }
}

TEST_F(LogOn, PortSwitchToZeroFails)
{
    // Zero is no port to connect to, so the announcement must end in a failed log-on.
    ASSERT_TRUE(StartSim({"--open-port", "0"}));
    EXPECT_FALSE(m_socket.ConnectAndLogOn(kLogOnSimAddress, m_sim.Port(), "op", "pw", false, false, false));
}

TEST_F(LogOn, ResetModeEndsAtTheResetNotice)
{
    ASSERT_TRUE(StartSim({}));
    // The first of the three flags selects reset mode; the simulator itself runs with its usual
    // arguments.
    EXPECT_TRUE(m_socket.ConnectAndLogOn(kLogOnSimAddress, m_sim.Port(), "op", "pw", true, false, false));
}

TEST_F(LogOn, ListenModeAcceptsTheUnitsCallBack)
{
    // The port is chosen beforehand because both sides need it: the client to listen on and the
    // unit to connect to.
    const uint16_t callBack = FreePort("127.0.0.1");
    ASSERT_NE(callBack, 0);
    // Declared outside the thread so that the unit is still there for the ping once the thread has
    // ended.
    UnitSim unit;
    bool ok = false;
    // The unit connects in once the client listens; start it a moment later.
    std::thread caller([&] {
        Sleep(100);
        unit.Start({"--connect", "127.0.0.1:" + std::to_string(callBack), "--user", "op", "--password", "pw"});
    });
    // With the last flag set, the address and port are the client's own, to listen on. The call
    // blocks until the unit has connected, which is why the unit is started from another thread.
    ok = m_socket.ConnectAndLogOn(0x7F000001, callBack, "op", "pw", false, false, true);
    caller.join();
    ASSERT_TRUE(ok);
    EXPECT_TRUE(PingAnswered(m_socket));
}

TEST_F(LogOn, RelayLogOnIgnoresTheInterimReply)
{
    // The relay is tried without and with an interim reply ahead of its verdict; both must end in
    // success, so the interim one cannot be taken for a refusal.
    for (const bool ackFirst : {false, true}) {
        UnitSim relay;
        std::vector<std::string> args = {"--listen", kLogOnSimHost + ":0", "--mode", "relay", "--user",
                                         "acct",     "--password",         "pw"};
        if (ackFirst)
            args.push_back("--relay-ack-first");
        ASSERT_TRUE(relay.Start(args));
        CCommandSocket socket;
        EXPECT_TRUE(socket.RelayLogOn(kLogOnSimAddress, relay.Port(), "acct", "pw")) << ackFirst;
    }
    UnitSim relay;
    ASSERT_TRUE(
        relay.Start({"--listen", kLogOnSimHost + ":0", "--mode", "relay", "--user", "acct", "--password", "pw"}));
    CCommandSocket socket;
    const uint32_t start = GetTickCount();
    // The counterpart to the loop: a wrong password must give false, and do so well before a long
    // wait could run out.
    EXPECT_FALSE(socket.RelayLogOn(kLogOnSimAddress, relay.Port(), "acct", "nope"));
    EXPECT_LT(TicksSince(start), 3000u);
}
