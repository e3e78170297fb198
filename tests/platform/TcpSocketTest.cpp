/*
 * Drives the TCP socket wrapper over real loopback connections. The fixture starts a listening
 * server on a port the system picks, and Connect turns two unopened sockets into the two ends of
 * one link. The tests then move bytes, let waits run out, close one end or provoke errors, and
 * compare results, LastError and LastErrno. A read gives a byte count, 0 once the peer has closed,
 * or -1 with the reason in LastError. Tests that need both ends active at once run one of them on
 * a second thread.
 */
#include "platform/TcpSocket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each test gets a fresh server. The bind address lives in the process environment, so TearDown
// removes it again for the tests that follow.
class TcpSocketTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Must come before Create, which reads the variable: an unusable value makes Create fail,
        // as RefusesWhatItCannotDo shows.
        setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
        ASSERT_TRUE(m_server.Create(0));
        ASSERT_TRUE(m_server.Listen(5));
        m_port = m_server.LocalPort();
        ASSERT_NE(m_port, 0);
    }
    void TearDown() override { unsetenv("KELMVIEW_BIND_ADDRESS"); }

    // Connects client to the server and accepts the connection into peer.
    void Connect(CTcpSocket& client, CTcpSocket& peer)
    {
        ASSERT_TRUE(client.Create(0));
        int result = client.Connect("127.0.0.1", m_port);
        // The connection may still be under way when Connect returns. Would-block is therefore no
        // failure yet, and WaitConnected gives the final result.
        if (result == kSocketWouldBlock)
            result = client.WaitConnected(5000);
        ASSERT_EQ(result, kSocketOk);
        ASSERT_EQ(m_server.Accept(peer, 5000), kSocketOk);
    }

    // Reads exactly count bytes, waiting up to 5 s for each piece.
    static std::string ReceiveAll(CTcpSocket& socket, size_t count)
    {
        std::string bytes;
        char buffer[65536];
        // A time-out, a close or an error ends the loop early. The caller then gets a short
        // string, and its comparison fails instead of the test hanging.
        while (bytes.size() < count && socket.WaitReadable(5000)) {
            // Asking for no more than what is missing leaves any later bytes in the socket for the
            // next read.
            const int n = socket.Receive(buffer, std::min(sizeof buffer, count - bytes.size()));
            if (n <= 0)
                break;
            bytes.append(buffer, static_cast<size_t>(n));
        }
        return bytes;
    }

    CTcpSocket m_server;
    uint16_t m_port = 0;
};

} // namespace

TEST_F(TcpSocketTest, SendsAndReceivesBothWays)
{
    CTcpSocket client, peer;
    Connect(client, peer);
    EXPECT_EQ(client.Send("Open Command Socket", 19), 19);
    EXPECT_EQ(ReceiveAll(peer, 19), "Open Command Socket");
    EXPECT_EQ(peer.Send("login: ", 7), 7);
    EXPECT_EQ(ReceiveAll(client, 7), "login: ");
}

TEST_F(TcpSocketTest, LargeSendWaitsForRoom)
{
    CTcpSocket client, peer;
    Connect(client, peer);
    // The i * 31 part repeats every 256 bytes, so i / 4096 is added to tell the blocks apart: byte
    // 0 is 0 and byte 4096 is 1. A block that is lost or out of order then shows.
    std::string data(8 * 1024 * 1024, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 31 + i / 4096);
    int sent = 0;
    // The send needs a thread of its own: once the link is full it waits for room, which appears
    // only as the main thread reads.
    std::thread sender([&] { sent = peer.Send(data.data(), data.size(), 5000); });
    const std::string received = ReceiveAll(client, data.size());
    sender.join();
    EXPECT_EQ(sent, static_cast<int>(data.size()));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 8 MiB strings on a failure.
    EXPECT_TRUE(received == data);
}

TEST_F(TcpSocketTest, ReceiveWithNothingWaitingWouldBlock)
{
    CTcpSocket client, peer;
    Connect(client, peer);
    char buffer[16];
    EXPECT_EQ(client.Receive(buffer, sizeof buffer), -1);
    EXPECT_EQ(client.LastError(), kSocketWouldBlock);
    EXPECT_FALSE(client.WaitReadable(20));
}

// A read that waits sleeps up to its time and wakes for bytes or a close;
// the socket it leaves in blocking mode still never blocks a send or a read
// that does not wait.
TEST_F(TcpSocketTest, ReceiveWaitingWakesForBytesAndLeavesTheOtherCallsAtOnce)
{
    CTcpSocket client, peer;
    Connect(client, peer);
    char buffer[16];
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.ReceiveWaiting(buffer, sizeof buffer, 30), -1);
    EXPECT_EQ(client.LastError(), kSocketWouldBlock);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(25));
    EXPECT_LT(waited, std::chrono::milliseconds(2000));

    std::thread sender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        peer.Send("login: ", 7);
    });
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.ReceiveWaiting(buffer, sizeof buffer, 5000), 7);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    sender.join();
    EXPECT_EQ(std::string(buffer, 7), "login: ");

    // Nothing waits: the plain read returns at once; a send into a full link
    // gives up at its own time-out.
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Receive(buffer, sizeof buffer), -1);
    EXPECT_EQ(client.LastError(), kSocketWouldBlock);
    const std::string block(1 << 20, 'x');
    int sent = 0;
    // Nobody reads at the other end, so the link fills up. The loop stops at the first send that
    // gives -1. Even 64 sends of 50 ms come to 3.2 s, within the 5 s checked below.
    for (int i = 0; i < 64 && sent >= 0; ++i)
        sent = client.Send(block.data(), block.size(), 50);
    EXPECT_EQ(sent, -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));

    // A close during the wait ends it at once.
    CTcpSocket other, otherPeer;
    Connect(other, otherPeer);
    // This short wait runs out first, so the close below meets a socket that has already been
    // through a timed read.
    EXPECT_EQ(other.ReceiveWaiting(buffer, sizeof buffer, 1), -1);
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        otherPeer.Close();
    });
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(other.ReceiveWaiting(buffer, sizeof buffer, 5000), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    closer.join();
}

TEST_F(TcpSocketTest, PeerCloseReadsAsZeroAndSendsFail)
{
    CTcpSocket client, peer;
    Connect(client, peer);
    peer.Close();
    EXPECT_FALSE(peer.IsOpen());
    char buffer[16];
    ASSERT_TRUE(client.WaitReadable(5000));
    EXPECT_EQ(client.Receive(buffer, sizeof buffer), 0);
    // The first sends may still be taken by the kernel; then the reset shows.
    int result = 0;
    for (int i = 0; i < 100 && result >= 0; ++i)
        result = client.Send("x", 1, 1000);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(peer.Send("x", 1), -1);
}

TEST_F(TcpSocketTest, AcceptWithoutACallerWouldBlock)
{
    CTcpSocket peer;
    EXPECT_EQ(m_server.Accept(peer, 20), kSocketWouldBlock);
    EXPECT_FALSE(peer.IsOpen());
}

TEST_F(TcpSocketTest, BindingAListeningPortIsAddressInUse)
{
    CTcpSocket second;
    EXPECT_FALSE(second.Create(m_port));
    EXPECT_EQ(second.LastError(), kSocketAddressInUse);
    EXPECT_EQ(second.LastErrno(), EADDRINUSE);
    EXPECT_FALSE(second.IsOpen());
}

TEST_F(TcpSocketTest, ConnectToAClosedPortFails)
{
    uint16_t closedPort;
    {
        CTcpSocket probe;
        ASSERT_TRUE(probe.Create(0));
        // The system picked this port for the probe, and the probe's end frees it again, so
        // nothing should be listening there when the client calls.
        closedPort = probe.LocalPort();
    }
    CTcpSocket client;
    ASSERT_TRUE(client.Create(0));
    int result = client.Connect("127.0.0.1", closedPort);
    // The refusal can come from Connect itself or only from the wait. Both ways must end in the
    // same result and errno.
    if (result == kSocketWouldBlock)
        result = client.WaitConnected(5000);
    EXPECT_EQ(result, kSocketFailed);
    EXPECT_EQ(client.LastErrno(), ECONNREFUSED);
}

TEST_F(TcpSocketTest, RefusesWhatItCannotDo)
{
    CTcpSocket unopened;
    EXPECT_EQ(unopened.Connect("127.0.0.1", m_port), kSocketFailed);
    EXPECT_EQ(unopened.LastErrno(), EBADF);
    EXPECT_EQ(unopened.Send("x", 1), -1);
    char buffer[4];
    EXPECT_EQ(unopened.Receive(buffer, sizeof buffer), -1);
    EXPECT_FALSE(unopened.WaitReadable(0));
    EXPECT_EQ(unopened.LocalPort(), 0);

    CTcpSocket client;
    ASSERT_TRUE(client.Create(0));
    // A host name is not looked up: it is refused with EINVAL.
    EXPECT_EQ(client.Connect("unit.example", m_port), kSocketFailed);
    EXPECT_EQ(client.LastErrno(), EINVAL);

    setenv("KELMVIEW_BIND_ADDRESS", "not an address", 1);
    // Create on a socket that was already created must leave it closed when it fails, not holding
    // its earlier descriptor.
    EXPECT_FALSE(client.Create(0));
    EXPECT_FALSE(client.IsOpen());
}

TEST_F(TcpSocketTest, MovingKeepsTheConnection)
{
    CTcpSocket client, peer;
    Connect(client, peer);
    // Both ways of moving are covered: the client's end by construction, the peer's by assignment.
    // The link must still work between the two new owners.
    CTcpSocket moved(std::move(client));
    EXPECT_FALSE(client.IsOpen());
    CTcpSocket assigned;
    assigned = std::move(peer);
    EXPECT_EQ(moved.Send("ok", 2), 2);
    EXPECT_EQ(ReceiveAll(assigned, 2), "ok");
}
