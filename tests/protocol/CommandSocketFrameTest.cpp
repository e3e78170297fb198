/*
 * Drives a logged-on command socket from a plain TCP peer in the same process and checks how it
 * cuts the byte stream back into frames. WrappedFrame builds the wire form independently of the
 * client, and Payload fills frames with bytes that can be predicted and compared. The fixture
 * FrameLink performs the log-on once per test, after which the peer sends frames whole, split,
 * joined, damaged or followed by a close. The tests then read through the client and check both
 * the payload and the return value, where 0 means no frame in time and a negative value means the
 * link is gone.
 */
#include "platform/Tick.h"
#include "platform/TcpSocket.h"
#include "protocol/CommandSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kFrameLoopback = 0x7F000001;

// Builds an eight-byte header and appends the payload. The header is the five-character marker
// plus the length as six decimal digits, two to a byte with the higher digit in the high four
// bits. The length counts the header too: a 5000-byte payload gives 5008, stored as 00 50 08. Six
// digits limit a frame to 999999 bytes.
std::vector<uint8_t> WrappedFrame(const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> frame = {'K', 'V', 'M', 's', 'g'};
    const int total = static_cast<int>(payload.size()) + 8;
    frame.push_back(static_cast<uint8_t>((total / 100000 % 10) << 4 | (total / 10000 % 10)));
    frame.push_back(static_cast<uint8_t>((total / 1000 % 10) << 4 | (total / 100 % 10)));
    frame.push_back(static_cast<uint8_t>((total / 10 % 10) << 4 | (total % 10)));
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// The pattern repeats only every 256 bytes, so lost or shifted bytes show up in a comparison. The
// size must be at least 1, because the first byte is overwritten with the code.
std::vector<uint8_t> Payload(uint8_t code, size_t size)
{
    std::vector<uint8_t> payload(size);
    for (size_t i = 0; i < size; ++i)
        payload[i] = static_cast<uint8_t>(i * 7 + 3);
    payload[0] = code;
    return payload;
}

// A client socket logged on to a peer in this process that the test then
// drives byte by byte.
class FrameLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_listener.Create(0));
        ASSERT_TRUE(m_listener.Listen(1));
        // The peer needs its own thread because ConnectAndLogOn does not return until the peer has
        // accepted and answered. A failed ASSERT in here leaves only this lambda, not SetUp.
        std::thread peer([this] {
            ASSERT_EQ(m_listener.Accept(m_peer, 5000), kSocketOk);
            char opening[64];
            ASSERT_TRUE(m_peer.WaitReadable(5000));
            ASSERT_GT(m_peer.Receive(opening, sizeof opening), 0);
            const char* done = "Command Processor logged on";
            m_peer.Send(done, std::strlen(done));
        });
        const bool ok = m_client.ConnectAndLogOn(kFrameLoopback, m_listener.LocalPort(), "u", "p", false, false, false);
        // Join before checking the result: the ASSERT returns from SetUp, and destroying a thread
        // that is still joinable ends the process.
        peer.join();
        ASSERT_TRUE(ok);
    }

    // Sends a slice of the bytes, by default everything from the given offset. The offset must not
    // exceed the size, since the unsigned subtraction would wrap and the clamp would no longer
    // limit the count.
    void PeerSend(const std::vector<uint8_t>& bytes, size_t from = 0, size_t count = SIZE_MAX)
    {
        count = std::min(count, bytes.size() - from);
        ASSERT_EQ(m_peer.Send(bytes.data() + from, count), static_cast<int>(count));
    }

    CTcpSocket m_listener;
    CTcpSocket m_peer;
    CCommandSocket m_client;
    uint8_t m_buffer[16384];
};

} // namespace

TEST(CommandSocketHeader, RecognisesFramesAndLengths)
{
    const std::vector<uint8_t> one = WrappedFrame({0x01});
    EXPECT_EQ(one.size(), 9u);
    EXPECT_EQ(one[5], 0x00);
    EXPECT_EQ(one[6], 0x00);
    EXPECT_EQ(one[7], 0x09);
    EXPECT_TRUE(CCommandSocket::IsFrameHeader(one.data(), 9));
    EXPECT_EQ(CCommandSocket::GetFrameLength(one.data(), 9), 9);
    // Seven bytes are one short of a full header, so even a correct marker is not accepted.
    EXPECT_FALSE(CCommandSocket::IsFrameHeader(one.data(), 7));
    // Only the last marker character differs; the length digits are valid, so the 0 comes from the
    // marker check.
    const uint8_t other[] = {'K', 'V', 'M', 's', 'h', 0, 0, 9, 1};
    EXPECT_EQ(CCommandSocket::GetFrameLength(other, 9), 0);
}

TEST_F(FrameLink, SendsOneFrameWithItsLength)
{
    const uint8_t payload[] = {0x01};
    // The return value counts the header, 1 + 8 = 9, whereas ReceiveFrame reports the payload size
    // alone.
    EXPECT_EQ(m_client.SendFrame(payload, 1), 9);
    uint8_t got[16] = {};
    ASSERT_TRUE(m_peer.WaitReadable(2000));
    ASSERT_EQ(m_peer.Receive(got, sizeof got), 9);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 9), WrappedFrame({0x01}));
}

TEST_F(FrameLink, TwoFramesInOneChunkAreReturnedOneByOne)
{
    std::vector<uint8_t> both = WrappedFrame(Payload(0x41, 100));
    const std::vector<uint8_t> second = WrappedFrame(Payload(0x42, 30));
    both.insert(both.end(), second.begin(), second.end());
    PeerSend(both);
    ASSERT_EQ(m_client.ReceiveFrame(m_buffer, sizeof m_buffer, 2000), 100);
    EXPECT_EQ(m_buffer[0], 0x41);
    // The second comes from the held bytes, with no time to wait for more.
    ASSERT_EQ(m_client.ReceiveFrame(m_buffer, sizeof m_buffer, 0), 30);
    EXPECT_EQ(std::vector<uint8_t>(m_buffer, m_buffer + 30), Payload(0x42, 30));
}

TEST_F(FrameLink, FrameSplitOverThreeReadsComesWhole)
{
    const std::vector<uint8_t> frame = WrappedFrame(Payload(0x7A, 5000));
    // The 5008 bytes go out as 3, 2000 and 3005. The first cut falls inside the marker, so the
    // client cannot even recognise a header yet, and the second falls inside the payload.
    std::thread sender([&] {
        PeerSend(frame, 0, 3);
        Sleep(30);
        PeerSend(frame, 3, 2000);
        Sleep(30);
        PeerSend(frame, 2003);
    });
    const int n = m_client.ReceiveFrame(m_buffer, sizeof m_buffer, 3000);
    sender.join();
    ASSERT_EQ(n, 5000);
    EXPECT_EQ(std::vector<uint8_t>(m_buffer, m_buffer + n), Payload(0x7A, 5000));
}

// A part of a frame arrives and is kept by a read that does not wait; then
// what follows it decides what the next read returns.
struct SPartialCase {
    const char* name;
    std::vector<uint8_t> first; // sent first, a frame's beginning
    bool flush;                 // Flush() before the rest is sent
    std::vector<uint8_t> then;  // sent next
    std::vector<uint8_t> expected;
};

// The cases run over one connection, so each must end with no bytes held, or the next case would
// start with leftovers.
TEST_F(FrameLink, PartialFrameIsKeptUntilWhatFollowsIt)
{
    const std::vector<uint8_t> half = WrappedFrame(Payload(0x40, 64));
    // The first 200 of 508 bytes are sent and the other 308 never come. The new header must
    // therefore start a fresh frame instead of being counted as the missing payload.
    const std::vector<uint8_t> cut = WrappedFrame(Payload(0x41, 500));
    const std::vector<uint8_t> stale = WrappedFrame(Payload(0x41, 300));
    const SPartialCase cases[] = {
        {"its rest completes it",
         {half.begin(), half.begin() + 20},
         false,
         {half.begin() + 20, half.end()},
         Payload(0x40, 64)},
        {"an abort reply replaces it",
         {cut.begin(), cut.begin() + 200},
         false,
         WrappedFrame({0x02, 0x00}),
         {0x02, 0x00}},
        {"a flush drops it",
         {stale.begin(), stale.begin() + 100},
         true,
         WrappedFrame(Payload(0x50, 10)),
         Payload(0x50, 10)},
    };
    for (const SPartialCase& c : cases) {
        SCOPED_TRACE(c.name);
        PeerSend(c.first);
        ASSERT_TRUE(m_client.WaitForData(2000));
        // With no time to wait, an incomplete frame gives 0, yet its bytes stay held for the next
        // call.
        EXPECT_EQ(m_client.ReceiveFrame(m_buffer, sizeof m_buffer, 0), 0);
        if (c.flush)
            m_client.Flush();
        PeerSend(c.then);
        ASSERT_TRUE(m_client.WaitForData(2000));
        const int n = m_client.ReceiveFrame(m_buffer, sizeof m_buffer, 1000);
        ASSERT_EQ(n, static_cast<int>(c.expected.size()));
        EXPECT_EQ(std::vector<uint8_t>(m_buffer, m_buffer + n), c.expected);
    }
}

TEST_F(FrameLink, ChunkThatWouldOverflowIsDroppedUntilTheDeadline)
{
    PeerSend(WrappedFrame(Payload(0x41, 300)));
    const uint32_t start = GetTickCount();
    // The payload is 300 bytes and the room is 100, so nothing is delivered and the call keeps
    // waiting for its full 200 ms. The lower bound of 190 leaves some room for timer granularity.
    EXPECT_EQ(m_client.ReceiveFrame(m_buffer, 100, 200), 0);
    EXPECT_GE(TicksSince(start), 190u);
}

TEST_F(FrameLink, BytesThatAreNotAFrameAreNeverTakenForOne)
{
    std::vector<uint8_t> junk = WrappedFrame(Payload(0x41, 40));
    // Only the first two characters really change; the length digits still describe a 48-byte
    // frame, so a reader that skipped the marker check would return 40.
    std::memcpy(junk.data(), "XXMsg", 5);
    PeerSend(junk);
    EXPECT_EQ(m_client.ReceiveFrame(m_buffer, sizeof m_buffer, 150), 0);
    // A real frame behind the junk is still found.
    PeerSend(WrappedFrame(Payload(0x48, 12)));
    ASSERT_EQ(m_client.ReceiveFrame(m_buffer, sizeof m_buffer, 1000), 12);
    EXPECT_EQ(m_buffer[0], 0x48);
}

TEST_F(FrameLink, ClosedLinkIsReportedAtOnce)
{
    m_peer.Close();
    const uint32_t start = GetTickCount();
    EXPECT_EQ(m_client.ReceiveFrame(m_buffer, sizeof m_buffer, 5000), -2);
    // The limit is far below the 5000 ms timeout, which shows that the close itself ended the
    // wait.
    EXPECT_LT(TicksSince(start), 1000u);
    EXPECT_EQ(m_client.ReceiveRaw(m_buffer, 10, 5000), -1);
}

// The wait for a stream's next block reads what comes into the held bytes:
// the receive after it takes the frames without reading the link, a quiet
// link is no data, and a closed one is something to look at, which the
// receive then reports.
TEST_F(FrameLink, WaitingForDataReadsItForTheNextReceive)
{
    EXPECT_FALSE(m_client.WaitForData(20));
    std::vector<uint8_t> two = WrappedFrame(Payload(0x41, 900));
    const std::vector<uint8_t> second = WrappedFrame(Payload(0x42, 30));
    two.insert(two.end(), second.begin(), second.end());
    PeerSend(two);
    // Closing after the send still lets the bytes already sent arrive, so both frames must come
    // out before the close is reported.
    m_peer.Close();
    ASSERT_TRUE(m_client.WaitForData(2000));
    const uint8_t* payload = nullptr;
    EXPECT_EQ(m_client.TakeReceivedFrame(payload, sizeof m_buffer), 900);
    EXPECT_EQ(m_client.TakeReceivedFrame(payload, sizeof m_buffer), 30);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload[0], 0x42);
    EXPECT_TRUE(m_client.WaitForData(2000));
    EXPECT_EQ(m_client.ReceiveFrame(m_buffer, sizeof m_buffer, 0), -2);
}

TEST_F(FrameLink, BurstOfFramesOfEverySizeComesBackInOrder)
{
    // More bytes than one read takes, with frames from one byte to larger
    // than a read, so that held bytes are moved and the buffer grows.
    std::vector<std::vector<uint8_t>> payloads;
    std::vector<uint8_t> burst;
    // Three copies of each size make 30 frames and 895077 bytes including headers. Small frames
    // next to large ones put frame boundaries at many different places within the reads.
    for (size_t size : {1u, 7u, 8192u, 65536u, 3u, 150000u, 8000u, 12u, 65529u, 999u}) {
        for (int copy = 0; copy < 3; ++copy) {
            // The code is the frame's index, 0 to 29, taken before the push. It tells copies of
            // equal size apart, and in the one-byte frames it is the whole payload.
            payloads.push_back(Payload(static_cast<uint8_t>(payloads.size()), size));
            const std::vector<uint8_t> frame = WrappedFrame(payloads.back());
            burst.insert(burst.end(), frame.begin(), frame.end());
        }
    }
    // Sent from a thread because the burst may be more than the system buffers between the sockets
    // hold, in which case the send finishes only as the client reads.
    std::thread sender([&] { PeerSend(burst); });
    // The fixture's 16384-byte buffer could not take the 150000-byte payload.
    std::vector<uint8_t> buffer(200000);
    for (const std::vector<uint8_t>& expected : payloads) {
        const int n = m_client.ReceiveFrame(buffer.data(), static_cast<int>(buffer.size()), 3000);
        ASSERT_EQ(n, static_cast<int>(expected.size()));
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));
    }
    sender.join();
}
