// Load, sort and save generated site lists of 1,000 to 300,000 sites. The
// time per site ("per_site") must grow no faster than n log n; expect a step
// where the list no longer fits the processor's caches.
#include "platform/DataRoot.h"
#include "platform/WholeFile.h"
#include "protocol/PasswordScrambler.h"
#include "site/SiteListData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

// A version 1.05 file of n sites in shuffled order, each with two units.
std::string GeneratedFile(int64_t n)
{
    std::string password = "unit password";
    CPasswordScrambler::ScramblePassword(password);
    std::vector<int64_t> order(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    std::string file = "KelmView Site List File V1.05\r\n";
    for (const int64_t i : order) {
        const std::string number = std::to_string(i);
        file += "Customer " + std::to_string(i % 997) + "\tSite " + number + "\tStreet " + number +
                "\\nTown\t0123 456\t\tContact\t0\t2\t2\t\tadmin\t" + password + "\t\t\t1\t10.0." +
                std::to_string(i % 250) + ".1\t5200\t1\t10.0." + std::to_string(i % 250) + ".2\t5200\t\r\n";
    }
    return file;
}

void BM_LoadSortSave(benchmark::State& state)
{
    const int64_t n = state.range(0);
    const std::string path = CSiteListData::FilePath();
    MakeFolders(std::filesystem::path(path).parent_path().string());
    const std::string original = GeneratedFile(n);
    for (auto _ : state) {
        state.PauseTiming();
        WriteWholeFileAtomically(path, original, 0600);
        state.ResumeTiming();
        CSiteListData list;
        if (!list.Load() || list.GetSiteCount() != n) {
            state.SkipWithError("load failed");
            break;
        }
        list.Sort();
        if (!list.Save()) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.SetComplexityN(n);
    state.counters["per_site"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_LoadSortSave)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Complexity(benchmark::oNLogN);

} // namespace

int main(int argc, char** argv)
{
    std::string home = (std::filesystem::temp_directory_path() / "kelmview-bench-XXXXXX").string();
    if (!mkdtemp(home.data()))
        return 1;
    setenv("KELMVIEW_HOME", home.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code error;
    std::filesystem::remove_all(home, error);
    return 0;
}
