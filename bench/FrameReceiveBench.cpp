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
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 4000;
constexpr size_t kFrameBytes = 8192 + 8;
constexpr size_t kStreamBytes = kFrames * kFrameBytes;
constexpr uint8_t kStreamRequest[] = {'K', 'V', 'M', 's', 'g', 0x00, 0x00, 0x09, 0xEE};
constexpr int kRounds = 6;
constexpr size_t kReadRoom = 64 * 1024;

double Seconds(std::chrono::steady_clock::duration took)
{
    return std::chrono::duration<double>(took).count();
}

struct SLeg {
    double processor = 0;
    double wall = 0;
    double bytes = 0;
    double CpuPerMB() const { return bytes > 0 ? processor / (bytes / 1e6) : 0; }
    double MBPerSecond() const { return wall > 0 ? bytes / 1e6 / wall : 0; }
};

// The client: each frame through ReceiveFrame into the caller's buffer.
bool ClientStream(CCommandSocket& socket, SLeg& leg)
{
    std::vector<uint8_t> buffer(16384);
    const double cpu = ProcessSeconds();
    const auto start = std::chrono::steady_clock::now();
    socket.SendFrame(kStreamRequest + 8, 1);
    size_t bytes = 0;
    for (;;) {
        const int n = socket.ReceiveFrame(buffer.data(), static_cast<int>(buffer.size()), 5000);
        if (n <= 0)
            return false;
        bytes += static_cast<size_t>(n) + 8;
        if (buffer[1] == 0)
            break;
    }
    leg.wall += Seconds(std::chrono::steady_clock::now() - start);
    leg.processor += ProcessSeconds() - cpu;
    leg.bytes += double(bytes);
    return bytes == kStreamBytes;
}

// The minimal client: blocking reads into a kept buffer, each whole frame's
// payload copied into the caller's buffer.
bool MinimalStream(int fd, SLeg& leg)
{
    std::vector<uint8_t> held(4 * kReadRoom), payload(16384);
    const double cpu = ProcessSeconds();
    const auto start = std::chrono::steady_clock::now();
    if (::send(fd, kStreamRequest, sizeof kStreamRequest, MSG_NOSIGNAL) != ssize_t(sizeof kStreamRequest))
        return false;
    size_t begin = 0, end = 0, bytes = 0;
    bool last = false;
    while (!last) {
        if (held.size() - end < kReadRoom) {
            std::memmove(held.data(), held.data() + begin, end - begin);
            end -= begin;
            begin = 0;
        }
        const ssize_t n = ::recv(fd, held.data() + end, held.size() - end, 0);
        if (n <= 0)
            return false;
        end += size_t(n);
        while (!last && end - begin >= 8) {
            const uint8_t* at = held.data() + begin;
            const size_t total = FromBcd(at + 5, 6);
            if (std::memcmp(at, "KVMsg", 5) != 0 || total <= 8 || total - 8 > payload.size())
                return false;
            if (end - begin < total)
                break;
            std::memcpy(payload.data(), at + 8, total - 8);
            last = payload[1] == 0;
            bytes += total;
            begin += total;
        }
    }
    leg.wall += Seconds(std::chrono::steady_clock::now() - start);
    leg.processor += ProcessSeconds() - cpu;
    leg.bytes += double(bytes);
    return bytes == kStreamBytes;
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
    SLeg warm, client, plain;
    bool ok = ClientStream(socket, warm) && MinimalStream(minimal, warm);
    for (int round = 0; ok && round < kRounds; ++round)
        ok = ClientStream(socket, client) && MinimalStream(minimal, plain);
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
