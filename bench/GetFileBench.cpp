// GetFile of a 64 MB file from the simulated unit, sending 4 and 64 blocks
// ahead of their acknowledgements: the client's processor time (all its
// threads) per MB against a minimal client's that receives the same stream
// from the same simulated unit (plain blocking reads into a kept buffer,
// the blocks' data copied into the file's bytes, their acknowledgements
// sent as the client sends them), in turns in the same run. The simulated
// unit is a process of its own. The wall times and an exchange's round trip
// are told too.
#include "BenchSupport.h"
#include "protocol/BuildFile.h"
#include "protocol/CommandProcessor.h"
#include "support/FakeUnitDirectory.h"
#include "support/TempHome.h"
#include "support/UnitSim.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr size_t kFileSize = 64u * 1024 * 1024;
constexpr int kRounds = 3;
constexpr double kBlockData = 8000;

double Seconds(std::chrono::steady_clock::duration took)
{
    return std::chrono::duration<double>(took).count();
}

// One simulated unit sending window blocks ahead, with the client's
// connection and the minimal client's; the unit of that index in the
// directory.
struct SUnit {
    int window = 0;
    UnitSim sim;
    CCommandProcessor processor;
    int minimal = -1;
    SStreamLeg client, plain;

    ~SUnit()
    {
        if (minimal >= 0)
            ::close(minimal);
    }
    bool Start(const TempHome& home, const std::string& local, FakeUnitDirectory& directory)
    {
        const std::string unit = WriteUnitFile(home.Path(),
                                               R"({"versions": {"41": 2}, "streamWindow": )" + std::to_string(window) +
                                                   R"(, "files": {"/big": {"localFile": ")" + local + "\"}}}",
                                               "unit" + std::to_string(window) + ".json");
        if (!sim.Start({"--listen", "127.0.0.2:0", "--unit", unit}))
            return false;
        directory.units.push_back(IUnitDirectory::Endpoint{0x7F000002, sim.Port(), true, false});
        processor.SetServerIndex(static_cast<int>(directory.units.size()) - 1);
        minimal = MinimalLogOn(0x7F000002, sim.Port(), "username", "quibbler");
        return processor.Connect(false, false, false, nullptr) && minimal >= 0;
    }
};

bool ClientLeg(SUnit& unit, CBuildFile& buffer, SStreamLeg& leg)
{
    return TimeStream(leg, [&]() -> size_t {
        return unit.processor.GetFile("/big", buffer, nullptr, false, nullptr) && buffer.Length() == kFileSize
                   ? kFileSize
                   : 0;
    });
}

bool MinimalLeg(SUnit& unit, std::vector<uint8_t>& file, SMinimalReader& reader, SStreamLeg& leg)
{
    return TimeStream(leg, [&]() -> size_t {
        return MinimalGetFile(unit.minimal, "/big", file, reader, [](size_t, bool) { return true; }) == kFileSize
                   ? kFileSize
                   : 0;
    });
}

} // namespace

int main()
{
    TempHome home;
    std::vector<uint8_t> bytes(kFileSize);
    std::mt19937 generator(7);
    for (uint8_t& x : bytes)
        x = static_cast<uint8_t>(generator());
    const std::string local = home.File("big.bin");
    std::ofstream(local, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(kFileSize));
    FakeUnitDirectory directory;
    directory.userName = "username";
    directory.password = "quibbler";
    std::vector<std::unique_ptr<SUnit>> units;
    for (const int window : {4, 64}) {
        units.push_back(std::make_unique<SUnit>());
        units.back()->window = window;
        if (!units.back()->Start(home, local, directory)) {
            std::fprintf(stderr, "the simulated unit did not start\n");
            return 1;
        }
    }
    // One exchange's round trip bounds a stream that waits for each block's
    // acknowledgement: measure it on the same link.
    const auto pingStart = std::chrono::steady_clock::now();
    constexpr int kPings = 2000;
    for (int i = 0; i < kPings; ++i)
        units[0]->processor.Ping();
    const double roundTrip = Seconds(std::chrono::steady_clock::now() - pingStart) / kPings;

    // Both keep their buffers over the runs, and each has fetched the file
    // once before the clock runs.
    CBuildFile buffer;
    std::vector<uint8_t> file(kFileSize);
    SMinimalReader reader;
    SStreamLeg warm;
    for (auto& unit : units)
        if (!ClientLeg(*unit, buffer, warm) || !MinimalLeg(*unit, file, reader, warm) || file != bytes) {
            std::fprintf(stderr, "a transfer failed\n");
            return 1;
        }
    for (int round = 0; round < kRounds; ++round)
        for (auto& unit : units)
            if (!ClientLeg(*unit, buffer, unit->client) || !MinimalLeg(*unit, file, reader, unit->plain)) {
                std::fprintf(stderr, "a transfer failed\n");
                return 1;
            }

    double lowest = -1;
    for (const auto& unit : units) {
        const double ratio = unit->client.CpuPerMB() > 0 ? unit->plain.CpuPerMB() / unit->client.CpuPerMB() : 0;
        std::printf("GetFile window %d: %.2f ms processor time a MB (%.0f MB/s); minimal client %.2f ms a MB (%.0f "
                    "MB/s); ratio %.2f\n",
                    unit->window, unit->client.CpuPerMB() * 1e3, unit->client.MBPerSecond(),
                    unit->plain.CpuPerMB() * 1e3, unit->plain.MBPerSecond(), ratio);
        lowest = lowest < 0 ? ratio : std::min(lowest, ratio);
    }
    std::printf("one exchange round trip: %.1f us; one %.0f-byte block per round trip allows at most %.1f MB/s\n",
                roundTrip * 1e6, kBlockData, kBlockData / roundTrip / 1e6);
    std::printf("GetFile / minimal client CPU ratio %.2f\n", std::max(lowest, 0.0));
    return 0;
}
