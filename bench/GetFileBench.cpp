// GetFile of a 64 MB file from the simulated unit, sending 4 and 64 blocks
// ahead of their acknowledgements, against a plain TCP copy of the same
// bytes over loopback, in the same run.
#include "BenchSupport.h"
#include "platform/TcpSocket.h"
#include "protocol/BuildFile.h"
#include "protocol/CommandProcessor.h"
#include "support/FakeUnitDirectory.h"
#include "support/TempHome.h"
#include "support/UnitSim.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr size_t kFileSize = 64u * 1024 * 1024;
RatePair g_rates;
double g_roundTrip = 0;
constexpr double kBlockData = 8000;

const std::vector<uint8_t>& FileBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(kFileSize);
        std::mt19937 generator(7);
        for (uint8_t& x : b)
            x = static_cast<uint8_t>(generator());
        return b;
    }();
    return bytes;
}

double Seconds(std::chrono::steady_clock::duration took)
{
    return std::chrono::duration<double>(took).count();
}

// state.range(0): the blocks the simulated unit sends ahead of their
// acknowledgements.
void BM_GetFile(benchmark::State& state)
{
    const int window = static_cast<int>(state.range(0));
    TempHome home;
    const std::string local = home.File("big.bin");
    std::ofstream(local, std::ios::binary)
        .write(reinterpret_cast<const char*>(FileBytes().data()), static_cast<std::streamsize>(kFileSize));
    const std::string unit =
        WriteUnitFile(home.Path(), R"({"versions": {"41": 2}, "streamWindow": )" + std::to_string(window) +
                                       R"(, "files": {"/big": {"localFile": ")" + local + "\"}}}");
    UnitSim sim;
    if (!sim.Start({"--listen", "127.0.0.2:0", "--unit", unit})) {
        state.SkipWithError("simulator did not start");
        return;
    }
    FakeUnitDirectory directory;
    directory.userName = "username";
    directory.password = "quibbler";
    directory.units = {IUnitDirectory::Endpoint{0x7F000002, sim.Port(), true, false}};
    CCommandProcessor processor;
    processor.SetServerIndex(0);
    if (!processor.Connect(false, false, false, nullptr)) {
        state.SkipWithError("connect failed");
        return;
    }
    // One exchange's round trip bounds a stream that waits for each block's
    // acknowledgement: measure it on the same link.
    const auto pingStart = std::chrono::steady_clock::now();
    constexpr int kPings = 2000;
    for (int i = 0; i < kPings; ++i)
        processor.Ping();
    g_roundTrip = Seconds(std::chrono::steady_clock::now() - pingStart) / kPings;

    const std::string name = "GetFile window " + std::to_string(window);
    CBuildFile buffer;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!processor.GetFile("/big", buffer, nullptr, false, nullptr) || buffer.Length() != kFileSize) {
            state.SkipWithError("transfer failed");
            return;
        }
        g_rates.Record(name, kFileSize, Seconds(std::chrono::steady_clock::now() - start));
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(kFileSize));
    }
    state.counters["blocks"] = static_cast<double>((kFileSize + 7999) / 8000);
}

// The bytes read straight into one buffer kept over the runs, as GetFile
// keeps its own: the best a client of the link can do.
void BM_PlainTcpCopy(benchmark::State& state)
{
    std::vector<uint8_t> received(kFileSize);
    FileBytes(); // made before the clock runs
    for (auto _ : state) {
        CTcpSocket listener;
        listener.Create(0);
        listener.Listen(1);
        std::thread sender([&] {
            CTcpSocket peer;
            if (listener.Accept(peer, 5000) == kSocketOk)
                peer.Send(FileBytes().data(), kFileSize);
        });
        CTcpSocket socket;
        socket.Create();
        if (socket.Connect("127.0.0.1", listener.LocalPort()) != kSocketOk)
            socket.WaitConnected(2000);
        size_t got = 0;
        const auto start = std::chrono::steady_clock::now();
        while (got < kFileSize) {
            const int n = socket.Receive(received.data() + got, std::min<size_t>(65536, kFileSize - got));
            if (n > 0)
                got += static_cast<size_t>(n);
            else if (n == 0 || socket.LastError() != kSocketWouldBlock || !socket.WaitReadable(5000))
                break;
        }
        const auto took = std::chrono::steady_clock::now() - start;
        sender.join();
        if (got != kFileSize) {
            state.SkipWithError("copy broke off");
            return;
        }
        g_rates.Record("plain TCP copy", kFileSize, Seconds(took));
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(kFileSize));
    }
}

// The copy runs between the two, so that a change of the machine's load
// strikes both sides alike.
BENCHMARK(BM_GetFile)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainTcpCopy)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GetFile)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_rates.Print("GetFile window 4", "plain TCP copy");
    g_rates.Print("GetFile window 64", "plain TCP copy");
    if (g_roundTrip > 0)
        std::printf("one exchange round trip: %.1f us; one %.0f-byte block per round trip allows at most %.1f MB/s\n",
                    g_roundTrip * 1e6, kBlockData, kBlockData / g_roundTrip / 1e6);
    benchmark::Shutdown();
    return 0;
}
