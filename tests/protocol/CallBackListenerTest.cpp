// The call-back listener of the command socket: it takes only the unit the
// relay service named, turns everybody else away unanswered and stops
// listening once the wait is over.
#include "platform/TcpSocket.h"
#include "platform/Tick.h"
#include "protocol/CommandSocket.h"
#include "support/TempHome.h"
#include "support/UnitSim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <string>

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

class CallBackListenerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The listener waits 30 s unscaled; a tenth keeps a wait nobody ends
        // at 3 s while still outlasting a simulator start on a loaded machine.
        setenv("KELMVIEW_TIMEOUT_PERCENT", "10", 1);
        setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    }

    // Listens for the call-back on a thread of its own.
    std::future<bool> ListenFor(uint32_t expectedPeer)
    {
        return std::async(std::launch::async, [this, expectedPeer] {
            return m_socket.ConnectAndLogOn(expectedPeer, m_port, "op", "pw", false, false, true);
        });
    }

    // Connects from the given local address to the call-back port, retrying
    // while nothing listens yet: true once connected.
    static bool ConnectFrom(CTcpSocket& socket, const std::string& from, uint16_t port, uint32_t patienceMs)
    {
        const uint32_t start = GetTickCount();
        while (TicksSince(start) < patienceMs) {
            if (socket.Create(0, from) &&
                (socket.Connect("127.0.0.1", port) == kSocketOk || socket.WaitConnected(200) == kSocketOk))
                return true;
            socket.Close();
            Sleep(5);
        }
        return false;
    }

    // True when the peer closed the link without sending a single byte.
    static bool ClosedUnanswered(CTcpSocket& socket)
    {
        char byte;
        const uint32_t start = GetTickCount();
        while (TicksSince(start) < 3000) {
            if (!socket.WaitReadable(100))
                continue;
            const int n = socket.Receive(&byte, 1);
            if (n == 0)
                return true;
            if (n > 0 || socket.LastError() != kSocketWouldBlock)
                return false;
        }
        return false;
    }

    TempHome m_home;
    CCommandSocket m_socket;
    uint16_t m_port = FreePort("127.0.0.1");
};

TEST_F(CallBackListenerTest, StrangerIsClosedUnansweredAndTheNamedUnitLogsOn)
{
    std::future<bool> listening = ListenFor(kLoopback);

    // A stranger from another address gets there first: it must not see the
    // opening text, let alone the site's user name and password.
    CTcpSocket stranger;
    ASSERT_TRUE(ConnectFrom(stranger, "127.0.0.9", m_port, 3000));
    EXPECT_TRUE(ClosedUnanswered(stranger));

    const std::string unitFile = WriteUnitFile(m_home.Path(), R"({"user": "op", "password": "pw"})");
    UnitSim unit;
    ASSERT_TRUE(unit.Start({"--connect", "127.0.0.1:" + std::to_string(m_port), "--unit", unitFile}));
    ASSERT_TRUE(listening.get());
    EXPECT_TRUE(m_socket.IsConnected());

    // The listener went with the accepted call-back.
    CTcpSocket late;
    EXPECT_FALSE(ConnectFrom(late, "127.0.0.1", m_port, 300));
}

TEST_F(CallBackListenerTest, NoCallBackFromTheNamedAddressFailsAndStopsListening)
{
    for (const uint32_t expected : {0x7F000005u, 0u}) {
        SCOPED_TRACE(expected);
        std::future<bool> listening = ListenFor(expected);
        CTcpSocket other;
        ASSERT_TRUE(ConnectFrom(other, "127.0.0.1", m_port, 3000));
        EXPECT_TRUE(ClosedUnanswered(other));
        EXPECT_FALSE(listening.get());
        EXPECT_FALSE(m_socket.IsConnected());

        CTcpSocket late;
        EXPECT_FALSE(ConnectFrom(late, "127.0.0.1", m_port, 300));
    }
}

} // namespace
