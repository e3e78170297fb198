// ReceiveFrame against a minimal client, both reading the same stream of
// 8192-byte replies from the simulated unit over loopback: processor time
// (all the client's threads; the unit is a process of its own) per MB, the
// minimal client reading with plain blocking calls as large as the
// client's and copying each frame's payload out as ReceiveFrame does, in
// turns in the same run.
#include "BenchSupport.h"
#include "protocol/CommandSocket.h"
#include "support/UnitSim.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 4000;
constexpr size_t kFrameBytes = 8192 + 8;
constexpr size_t kStreamBytes = kFrames * kFrameBytes;
constexpr uint8_t kStreamRequest[] = {'K', 'V', 'M', 's', 'g', 0x00, 0x00, 0x09, 0xEE};
constexpr int kRounds = 6;

// The client: each frame through ReceiveFrame into the caller's buffer.
size_t ClientStream(CCommandSocket& socket)
{
    std::vector<uint8_t> buffer(16384);
    socket.SendFrame(kStreamRequest + 8, 1);
    size_t bytes = 0;
    for (;;) {
        const int n = socket.ReceiveFrame(buffer.data(), static_cast<int>(buffer.size()), 5000);
        if (n <= 0)
            return 0;
        bytes += static_cast<size_t>(n) + 8;
        if (buffer[1] == 0)
            return bytes == kStreamBytes ? bytes : 0;
    }
}

// The minimal client: blocking reads into a kept buffer, each whole frame's
// payload copied into the caller's buffer.
size_t MinimalStream(int fd, SMinimalReader& reader)
{
    std::vector<uint8_t> payload(16384);
    if (::send(fd, kStreamRequest, sizeof kStreamRequest, MSG_NOSIGNAL) != ssize_t(sizeof kStreamRequest))
        return 0;
    size_t bytes = 0;
    for (;;) {
        if (!reader.Read(fd))
            return 0;
        for (size_t total; (total = reader.WholeFrame()) != 0; reader.begin += total) {
            if (total == SIZE_MAX || total - 8 > payload.size())
                return 0;
            std::memcpy(payload.data(), reader.Front() + 8, total - 8);
            bytes += total;
            if (payload[1] == 0) {
                reader.begin += total;
                return bytes == kStreamBytes ? bytes : 0;
            }
        }
    }
}

} // namespace

int main()
{
    UnitSim sim;
    if (!sim.Start({"--listen", "127.0.0.2:0", "--stream", std::to_string(kFrames)})) {
        std::fprintf(stderr, "the simulated unit did not start\n");
        return 1;
    }
    CCommandSocket socket;
    const int minimal = MinimalLogOn(0x7F000002, sim.Port(), "username", "quibbler");
    if (!socket.ConnectAndLogOn(0x7F000002, sim.Port(), "username", "quibbler", false, false, false) || minimal < 0) {
        std::fprintf(stderr, "log-on failed\n");
        return 1;
    }
    SStreamLeg warm, client, plain;
    SMinimalReader reader;
    const auto clientLeg = [&](SStreamLeg& leg) { return TimeStream(leg, [&] { return ClientStream(socket); }); };
    const auto minimalLeg = [&](SStreamLeg& leg) {
        return TimeStream(leg, [&] { return MinimalStream(minimal, reader); });
    };
    bool ok = clientLeg(warm) && minimalLeg(warm);
    for (int round = 0; ok && round < kRounds; ++round)
        ok = clientLeg(client) && minimalLeg(plain);
    ::close(minimal);
    if (!ok) {
        std::fprintf(stderr, "the stream broke off\n");
        return 1;
    }
    std::printf("ReceiveFrame: %.2f ms processor time a MB (%.0f MB/s); minimal client %.2f ms a MB (%.0f MB/s)\n",
                client.CpuPerMB() * 1e3, client.MBPerSecond(), plain.CpuPerMB() * 1e3, plain.MBPerSecond());
    std::printf("ReceiveFrame / minimal client CPU ratio %.2f\n",
                client.CpuPerMB() > 0 ? plain.CpuPerMB() / client.CpuPerMB() : 0.0);
    return 0;
}
