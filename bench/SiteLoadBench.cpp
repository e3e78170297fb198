// Connects and loads a site of 16 simulated units over loopback, and sets
// the time spent waiting for the units' replies, measured in the same run,
// against the total: what is left is the client's own work.
#include "platform/HttpFile.h"
#include "protocol/CommandProcessor.h"
#include "site/model/SystemData.h"
#include "site/comms/UnitComms.h"
#include "support/SimSite.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

constexpr int kUnits = 16;

class NoRelay : public IUnitComms {
public:
    CCommandProcessor* GetRelayClient() const override { return nullptr; }
    bool SendCgiRequest(int, const std::string&) override { return false; }
    std::unique_ptr<CHttpFile> SendHTTPRequest(int, const std::string&, int*) override { return nullptr; }
};

struct STotals {
    double seconds = 0;
    double waitSeconds = 0;
    double connectSeconds = 0; // of seconds: the connects, the rest loads
    double connectWaitSeconds = 0;
    double processorSeconds = 0; // the client's, all its threads
    int runs = 0;
} g_totals;

double ProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double ReplyWaitSeconds(CSystemData& system)
{
    uint64_t microseconds = 0;
    for (int u = 0; u < kUnits; ++u)
        if (CCommandProcessor* processor = system.GetCommandProcessor(u))
            microseconds += processor->ReplyWaitMicroseconds();
    return static_cast<double>(microseconds) / 1e6;
}

void BM_ConnectAndLoadSite(benchmark::State& state)
{
    setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    TempHome home;
    SimSite site(home.Path());
    for (int u = 0; u < kUnits; ++u)
        if (!site.AddUnit(SimSite::CompleteUnit("Unit " + std::to_string(u)))) {
            state.SkipWithError("simulator did not start");
            return;
        }
    NoRelay comms;
    for (auto _ : state) {
        CSystemData system;
        system.SetComms(&comms);
        const double processorStart = ProcessorSeconds();
        const auto start = std::chrono::steady_clock::now();
        system.CreateUnits(kUnits, false, true, 1);
        const double connected = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double connectWait = ReplyWaitSeconds(system);
        const bool loaded = system.LoadAll();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double waited = ReplyWaitSeconds(system);
        const double processor = ProcessorSeconds() - processorStart;
        if (!loaded || system.GetTotalCameraCount() != kUnits * 4) {
            state.SkipWithError("the site did not load");
            return;
        }
        g_totals.seconds += took;
        g_totals.waitSeconds += waited;
        g_totals.connectSeconds += connected;
        g_totals.connectWaitSeconds += connectWait;
        g_totals.processorSeconds += processor;
        ++g_totals.runs;
        state.SetIterationTime(took);
        state.PauseTiming();
        system.DisconnectAll();
        state.ResumeTiming();
    }
    state.counters["wait_share"] = g_totals.seconds > 0 ? g_totals.waitSeconds / g_totals.seconds : 0;
}
BENCHMARK(BM_ConnectAndLoadSite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_totals.runs > 0) {
        const double total = g_totals.seconds / g_totals.runs;
        const double wait = g_totals.waitSeconds / g_totals.runs;
        std::printf("site of %d units: %.1f ms per connect and load, %.1f ms waiting for replies, "
                    "client's own work %.1f ms (%.1f%%), total %.2fx the reply waits\n",
                    kUnits, total * 1e3, wait * 1e3, (total - wait) * 1e3, 100.0 * (total - wait) / total,
                    wait > 0 ? total / wait : 0.0);
        const double connect = g_totals.connectSeconds / g_totals.runs;
        const double connectWait = g_totals.connectWaitSeconds / g_totals.runs;
        std::printf("of which connecting: %.1f ms, %.1f ms waiting; loading: %.1f ms, %.1f ms waiting\n", connect * 1e3,
                    connectWait * 1e3, (total - connect) * 1e3, (wait - connectWait) * 1e3);
        std::printf("the client's processor time (all its threads): %.1f ms\n",
                    g_totals.processorSeconds / g_totals.runs * 1e3);
    }
    return 0;
}
