// ReceiveFrame against a plain recv loop, both reading the same stream of
// 8192-byte replies from the simulated unit over loopback.
#include "BenchSupport.h"
#include "platform/TcpSocket.h"
#include "platform/Tick.h"
#include "protocol/CommandSocket.h"
#include "support/UnitSim.h"

#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr int kFrames = 4000;
constexpr size_t kFrameBytes = 8192 + 8;
constexpr uint8_t kStreamRequest[] = {'K', 'V', 'M', 's', 'g', 0x00, 0x00, 0x09, 0xEE};
RatePair g_rates;

UnitSim& Sim()
{
    static UnitSim sim;
    if (!sim.IsRunning())
        sim.Start({"--listen", "127.0.0.2:0", "--stream", std::to_string(kFrames)});
    return sim;
}

double Seconds(std::chrono::steady_clock::duration took)
{
    return std::chrono::duration<double>(took).count();
}

void BM_ReceiveFrame(benchmark::State& state)
{
    CCommandSocket socket;
    if (!socket.ConnectAndLogOn(0x7F000002, Sim().Port(), "username", "quibbler", false, false, false)) {
        state.SkipWithError("log-on failed");
        return;
    }
    std::vector<uint8_t> buffer(16384);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        socket.SendFrame(kStreamRequest + 8, 1);
        size_t bytes = 0;
        for (;;) {
            const int n = socket.ReceiveFrame(buffer.data(), static_cast<int>(buffer.size()), 5000);
            if (n <= 0) {
                state.SkipWithError("stream broke off");
                return;
            }
            bytes += static_cast<size_t>(n) + 8;
            if (buffer[1] == 0)
                break;
        }
        g_rates.Record("ReceiveFrame", bytes, Seconds(std::chrono::steady_clock::now() - start));
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(bytes));
    }
}

// The same stream read with plain recv calls that only count the bytes.
void BM_PlainRecv(benchmark::State& state)
{
    CTcpSocket socket;
    socket.Create();
    if (socket.Connect("127.0.0.2", Sim().Port()) != kSocketOk && socket.WaitConnected(2000) != kSocketOk) {
        state.SkipWithError("connect failed");
        return;
    }
    // The log-on dialogue by hand.
    char text[512];
    auto answer = [&](const char* prompt, const char* reply) {
        std::string seen;
        while (seen.find(prompt) == std::string::npos && socket.WaitReadable(2000)) {
            const int n = socket.Receive(text, sizeof text);
            if (n <= 0)
                return false;
            seen.append(text, static_cast<size_t>(n));
        }
        return !reply || socket.Send(reply, std::strlen(reply)) > 0;
    };
    socket.Send("Open Command Socket", 19);
    if (!answer("login: ", "username") || !answer("Password: ", "quibbler") ||
        !answer("Command Processor logged on", nullptr)) {
        state.SkipWithError("log-on failed");
        return;
    }
    // Reads as large as the client's own.
    std::vector<uint8_t> buffer(65536);
    const size_t expected = kFrames * kFrameBytes;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        socket.Send(kStreamRequest, sizeof kStreamRequest);
        size_t bytes = 0;
        while (bytes < expected) {
            const int n = socket.Receive(buffer.data(), buffer.size());
            if (n > 0)
                bytes += static_cast<size_t>(n);
            else if (n == 0 || socket.LastError() != kSocketWouldBlock || !socket.WaitReadable(5000)) {
                state.SkipWithError("stream broke off");
                return;
            }
        }
        g_rates.Record("plain recv", bytes, Seconds(std::chrono::steady_clock::now() - start));
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(bytes));
    }
}

BENCHMARK(BM_ReceiveFrame)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainRecv)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_rates.Print("ReceiveFrame", "plain recv");
    benchmark::Shutdown();
    return 0;
}
