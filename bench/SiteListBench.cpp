// Load, sort and save generated site lists of 10,000 and 100,000 sites,
// against a minimal program that reads the same file, stable-sorts its lines
// by customer and site with the same natural comparison and writes them
// atomically. Both are timed in processor time; the end prints the ratio at
// each size and how the cost per site grows from the smaller to the larger.
#include "platform/DataRoot.h"
#include "platform/WholeFile.h"
#include "protocol/NaturalCompare.h"
#include "protocol/PasswordScrambler.h"
#include "site/sitelist/SiteListData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <string_view>

namespace {

constexpr int64_t kSmall = 10000;
constexpr int64_t kLarge = 100000;

// Processor seconds per run, by benchmark and size.
std::map<std::pair<std::string, int64_t>, std::pair<double, int64_t>> g_cpu;

double ProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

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

void Note(const std::string& name, int64_t n, double seconds)
{
    auto& [total, runs] = g_cpu[{name, n}];
    total += seconds;
    ++runs;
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
        const double start = ProcessorSeconds();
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
        Note("site list", n, ProcessorSeconds() - start);
    }
    state.counters["per_site"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The anchor: lines split out of the file, stable-sorted by their first two
// fields with NaturalCompare, joined and written atomically.
void BM_MinimalReadSortWrite(benchmark::State& state)
{
    const int64_t n = state.range(0);
    const std::string path = CSiteListData::FilePath() + ".minimal";
    MakeFolders(std::filesystem::path(path).parent_path().string());
    const std::string original = GeneratedFile(n);
    for (auto _ : state) {
        state.PauseTiming();
        WriteWholeFileAtomically(path, original, 0600);
        state.ResumeTiming();
        const double start = ProcessorSeconds();
        std::string bytes;
        if (!ReadWholeFile(path, bytes)) {
            state.SkipWithError("read failed");
            break;
        }
        struct SLine {
            std::string customer;
            std::string site;
            std::string_view text;
        };
        std::vector<SLine> lines;
        const size_t headerEnd = bytes.find('\n') + 1;
        for (size_t at = headerEnd; at < bytes.size();) {
            const size_t end = bytes.find('\n', at);
            const std::string_view line(bytes.data() + at, (end == std::string::npos ? bytes.size() : end + 1) - at);
            const size_t tab = line.find('\t');
            const size_t tab2 = line.find('\t', tab + 1);
            lines.push_back(
                {std::string(line.substr(0, tab)), std::string(line.substr(tab + 1, tab2 - tab - 1)), line});
            at += line.size();
        }
        std::stable_sort(lines.begin(), lines.end(), [](const SLine& a, const SLine& b) {
            const int customer = NaturalCompare(a.customer, b.customer);
            return (customer != 0 ? customer : NaturalCompare(a.site, b.site)) < 0;
        });
        std::string out(bytes, 0, headerEnd);
        out.reserve(bytes.size());
        for (const SLine& line : lines)
            out += line.text;
        if (!WriteWholeFileAtomically(path, out, 0600)) {
            state.SkipWithError("write failed");
            break;
        }
        Note("minimal", n, ProcessorSeconds() - start);
    }
}

BENCHMARK(BM_LoadSortSave)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MinimalReadSortWrite)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->MinTime(2.0);

double PerRun(const std::string& name, int64_t n)
{
    const auto it = g_cpu.find({name, n});
    return it == g_cpu.end() || it->second.second == 0 ? 0 : it->second.first / static_cast<double>(it->second.second);
}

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
    for (const int64_t n : {kSmall, kLarge}) {
        const double list = PerRun("site list", n);
        const double minimal = PerRun("minimal", n);
        if (list > 0 && minimal > 0)
            std::printf(
                "%lld sites: site list %.1f ms, minimal read-sort-write %.1f ms of processor time, ratio %.2f\n",
                static_cast<long long>(n), list * 1e3, minimal * 1e3, list / minimal);
    }
    const double small = PerRun("site list", kSmall);
    const double large = PerRun("site list", kLarge);
    if (small > 0 && large > 0)
        std::printf("site list cost per site grows %.2fx from %lld to %lld sites (n log n gives %.2fx)\n",
                    (large / kLarge) / (small / kSmall), static_cast<long long>(kSmall), static_cast<long long>(kLarge),
                    std::log(double(kLarge)) / std::log(double(kSmall)));
    std::error_code error;
    std::filesystem::remove_all(home, error);
    return 0;
}
