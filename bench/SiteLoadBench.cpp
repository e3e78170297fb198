// Connects and loads sites of simulated units over loopback. A site of 16
// and one of 64 units that all answer: the client's own work (its processor
// time, all threads) against the units' reply waits, and the cost per unit
// of the two sizes. A site of 64 units of which 4 stall (they take
// the connection and never answer) and 4 refuse (2 the connection, 2 the
// log-on): the time until it is usable against one stalled unit's give-up
// time, measured in the same run. Time-outs are shortened the program's way,
// so that the stalled units give up within seconds.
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
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kSmallSite = 16;
constexpr int kLargeSite = 64;
constexpr int kBadEach = 4;
constexpr const char* kTimeoutPercent = "2";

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
};
std::map<int, STotals> g_totals; // by unit count

struct SStalled {
    double siteSeconds = 0;
    double giveUpSeconds = 0;
    int runs = 0;
} g_stalled;

double ProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double ReplyWaitSeconds(CSystemData& system, int units)
{
    uint64_t microseconds = 0;
    for (int u = 0; u < units; ++u)
        if (CCommandProcessor* processor = system.GetCommandProcessor(u))
            microseconds += processor->ReplyWaitMicroseconds();
    return static_cast<double>(microseconds) / 1e6;
}

// Every unit the benchmarks use, started once: kLargeSite complete units,
// then the stalled, the log-on refusing and the dead ones. Each benchmark
// lists the units of its site in the directory.
class BenchSite {
public:
    static BenchSite& Get()
    {
        static BenchSite site;
        return site;
    }
    bool Started() const { return m_started; }
    // The first count good units.
    void ListGood(int count) { m_site.Directory().units.assign(m_all.begin(), m_all.begin() + count); }
    // kLargeSite units, the bad ones spread over the site, a stalled one first.
    void ListWithBadUnits()
    {
        std::vector<IUnitDirectory::Endpoint>& units = m_site.Directory().units;
        units.clear();
        size_t good = 0;
        size_t bad = kLargeSite;
        for (int u = 0; u < kLargeSite; ++u)
            units.push_back(m_all[u % (kLargeSite / (2 * kBadEach)) == 0 ? bad++ : good++]);
    }
    // One stalled unit alone.
    void ListStalled() { m_site.Directory().units.assign(1, m_all[kLargeSite]); }

private:
    BenchSite()
        : m_site(m_home.Path())
    {
        m_started = true;
        for (int u = 0; u < kLargeSite && m_started; ++u)
            m_started = m_site.AddUnit(SimSite::CompleteUnit("Unit " + std::to_string(u)));
        // Alternately stalled and refusing, so that every eighth unit is bad.
        for (int b = 0; b < kBadEach && m_started; ++b) {
            m_started = m_site.AddUnit(SimSite::CompleteUnit("Stalled"), {"--fault", "stall"});
            if (b % 2 == 0)
                m_started =
                    m_started && m_site.AddUnit(SimSite::CompleteUnit("Refusing"), {"--fault", "refuse-log-on"});
            else
                m_site.AddDeadUnit();
        }
        m_all = m_site.Directory().units;
    }

    TempHome m_home;
    SimSite m_site;
    std::vector<IUnitDirectory::Endpoint> m_all;
    bool m_started = false;
};

void BM_ConnectAndLoadSite(benchmark::State& state)
{
    const int units = static_cast<int>(state.range(0));
    BenchSite& site = BenchSite::Get();
    if (!site.Started()) {
        state.SkipWithError("simulator did not start");
        return;
    }
    site.ListGood(units);
    NoRelay comms;
    STotals& totals = g_totals[units];
    for (auto _ : state) {
        CSystemData system;
        system.SetComms(&comms);
        const double processorStart = ProcessorSeconds();
        const auto start = std::chrono::steady_clock::now();
        system.CreateUnits(units, false, true, 1);
        const double connected = SecondsSince(start);
        const double connectWait = ReplyWaitSeconds(system, units);
        const bool loaded = system.LoadAll();
        const double took = SecondsSince(start);
        const double waited = ReplyWaitSeconds(system, units);
        const double processor = ProcessorSeconds() - processorStart;
        if (!loaded || system.GetTotalCameraCount() != units * 4) {
            state.SkipWithError("the site did not load");
            return;
        }
        totals.seconds += took;
        totals.waitSeconds += waited;
        totals.connectSeconds += connected;
        totals.connectWaitSeconds += connectWait;
        totals.processorSeconds += processor;
        ++totals.runs;
        state.SetIterationTime(took);
        state.PauseTiming();
        system.DisconnectAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConnectAndLoadSite)
    ->Arg(kSmallSite)
    ->Arg(kLargeSite)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_SiteWithStalledUnits(benchmark::State& state)
{
    BenchSite& site = BenchSite::Get();
    if (!site.Started()) {
        state.SkipWithError("simulator did not start");
        return;
    }
    NoRelay comms;
    for (auto _ : state) {
        // The anchor: how long one stalled unit takes to give up.
        site.ListStalled();
        double giveUp = 0;
        {
            CSystemData system;
            system.SetComms(&comms);
            const auto start = std::chrono::steady_clock::now();
            system.CreateUnits(1, false, true, 1);
            giveUp = SecondsSince(start);
        }
        // The site is usable once every unit that answers is loaded and
        // every other has given up.
        site.ListWithBadUnits();
        CSystemData system;
        system.SetComms(&comms);
        const auto start = std::chrono::steady_clock::now();
        system.CreateUnits(kLargeSite, false, true, 1);
        system.LoadAll();
        const double took = SecondsSince(start);
        int connected = 0;
        for (int u = 0; u < kLargeSite; ++u)
            connected += system.GetCommandProcessor(u) != nullptr;
        if (connected != kLargeSite - 2 * kBadEach || system.GetTotalCameraCount() != connected * 4) {
            state.SkipWithError("the good units did not load");
            return;
        }
        g_stalled.siteSeconds += took;
        g_stalled.giveUpSeconds += giveUp;
        ++g_stalled.runs;
        state.SetIterationTime(took);
        state.PauseTiming();
        system.DisconnectAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SiteWithStalledUnits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void PrintSite(int units, const STotals& totals)
{
    const double total = totals.seconds / totals.runs;
    const double wait = totals.waitSeconds / totals.runs;
    const double processor = totals.processorSeconds / totals.runs;
    // The units work side by side, so their reply waits overlap: the client's
    // own work is its processor time, and its share is that of the units'
    // time (own work and reply waits) as in a connect of one unit after the
    // other.
    std::printf("site of %d units: %.1f ms per connect and load, %.1f ms waiting for replies (all units), "
                "client's own work %.1f ms (%.1f%%), total %.2fx the reply waits\n",
                units, total * 1e3, wait * 1e3, processor * 1e3, 100.0 * processor / (processor + wait),
                wait > 0 ? total / wait : 0.0);
    const double connect = totals.connectSeconds / totals.runs;
    const double connectWait = totals.connectWaitSeconds / totals.runs;
    std::printf("of which connecting: %.1f ms, %.1f ms waiting; loading: %.1f ms, %.1f ms waiting\n", connect * 1e3,
                connectWait * 1e3, (total - connect) * 1e3, (wait - connectWait) * 1e3);
}

} // namespace

int main(int argc, char** argv)
{
    // Before the first time-out is read: the program reads the setting once.
    setenv("KELMVIEW_TIMEOUT_PERCENT", kTimeoutPercent, 1);
    setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const STotals& small = g_totals[kSmallSite];
    const STotals& large = g_totals[kLargeSite];
    if (small.runs > 0)
        PrintSite(kSmallSite, small);
    if (large.runs > 0)
        PrintSite(kLargeSite, large);
    if (small.runs > 0 && large.runs > 0) {
        const auto perUnit = [](const STotals& totals, double STotals::*member, int units) {
            return totals.*member / totals.runs / units;
        };
        const double wall =
            perUnit(large, &STotals::seconds, kLargeSite) / perUnit(small, &STotals::seconds, kSmallSite);
        const double processor = perUnit(large, &STotals::processorSeconds, kLargeSite) /
                                 perUnit(small, &STotals::processorSeconds, kSmallSite);
        std::printf("per unit, %d against %d units: wall time %.2fx, the client's processor time %.2fx\n", kLargeSite,
                    kSmallSite, wall, processor);
    }
    if (g_stalled.runs > 0) {
        const double site = g_stalled.siteSeconds / g_stalled.runs;
        const double giveUp = g_stalled.giveUpSeconds / g_stalled.runs;
        std::printf("site of %d units, %d stalled and %d refusing: usable after %.0f ms, one stalled unit gives up "
                    "after %.0f ms: stalled site ratio %.2f\n",
                    kLargeSite, kBadEach, kBadEach, site * 1e3, giveUp * 1e3, giveUp > 0 ? site / giveUp : 0.0);
    }
    return 0;
}
