// Load, sort and save generated site lists of 10,000 and 100,000 sites,
// against a minimal program that reads the same file, orders its lines by
// customer and site as the site list does (its natural sort keys, made once
// a line) and writes them atomically. Both are
// timed in processor time, in turns; the end prints the ratio at each size,
// how the cost per site grows from the smaller to the larger, and the higher
// of the two ratios.
#include "BenchSupport.h"
#include "platform/DataRoot.h"
#include "platform/WholeFile.h"
#include "protocol/PasswordScrambler.h"
#include "site/sitelist/SiteListData.h"
#include "site/sitelist/SiteOrder.h"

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

constexpr int kRounds = 8;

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

// The program's load, sort and save of the file at path; processor seconds,
// negative on a failure.
double SiteList(const std::string& path, const std::string& original, int64_t n)
{
    WriteWholeFileAtomically(path, original, 0600);
    const double start = ProcessSeconds();
    CSiteListData list;
    if (!list.Load() || list.GetSiteCount() != n)
        return -1;
    list.Sort();
    if (!list.Save())
        return -1;
    return ProcessSeconds() - start;
}

// The anchor: lines split out of the file, ordered by the site list's own
// order of customer and site (the natural sort keys made once a line), and
// joined and written atomically: the sort the program does, without reading
// the lines into records or writing them out of records.
double Minimal(const std::string& path, const std::string& original)
{
    WriteWholeFileAtomically(path, original, 0600);
    const double start = ProcessSeconds();
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return -1;
    const auto count = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    std::vector<std::string_view> lines;
    lines.reserve(count);
    CSiteOrder order;
    order.Reserve(count);
    const size_t headerEnd = bytes.find('\n') + 1;
    for (size_t at = headerEnd; at < bytes.size();) {
        const size_t end = bytes.find('\n', at);
        const std::string_view line(bytes.data() + at, (end == std::string::npos ? bytes.size() : end + 1) - at);
        const size_t tab = line.find('\t');
        const size_t tab2 = line.find('\t', tab + 1);
        order.Add(line.substr(0, tab), line.substr(tab + 1, tab2 - tab - 1));
        lines.push_back(line);
        at += line.size();
    }
    std::string out(bytes, 0, headerEnd);
    out.reserve(bytes.size());
    for (const uint32_t i : order.Sorted())
        out += lines[i];
    if (!WriteWholeFileAtomically(path, out, 0600))
        return -1;
    return ProcessSeconds() - start;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    std::string home = (std::filesystem::temp_directory_path() / "kelmview-bench-XXXXXX").string();
    if (!mkdtemp(home.data()))
        return 1;
    setenv("KELMVIEW_HOME", home.c_str(), 1);
    const std::string path = CSiteListData::FilePath();
    MakeFolders(std::filesystem::path(path).parent_path().string());
    std::map<int64_t, std::pair<double, double>> medians; // site list, minimal
    for (const int64_t n : {kSmall, kLarge}) {
        const std::string original = GeneratedFile(n);
        std::vector<double> list, minimal;
        // In turns, after one untimed run of each, which goes first changing
        // from round to round: the first of a pair pays for what the machine
        // left from before.
        for (int round = -1; round < kRounds; ++round) {
            double a = 0, b = 0;
            if (round % 2 == 0) {
                a = SiteList(path, original, n);
                b = Minimal(path + ".minimal", original);
            } else {
                b = Minimal(path + ".minimal", original);
                a = SiteList(path, original, n);
            }
            if (a < 0 || b < 0) {
                std::fprintf(stderr, "the site list of %lld sites failed\n", static_cast<long long>(n));
                return 1;
            }
            if (round >= 0) {
                list.push_back(a);
                minimal.push_back(b);
            }
        }
        medians[n] = {Median(list), Median(minimal)};
        std::printf("%lld sites: site list %.1f ms, minimal read-sort-write %.1f ms of processor time (medians of %d), "
                    "ratio %.2f\n",
                    static_cast<long long>(n), medians[n].first * 1e3, medians[n].second * 1e3, kRounds,
                    medians[n].first / medians[n].second);
    }
    const double small = medians[kSmall].first;
    const double large = medians[kLarge].first;
    std::printf("site list cost per site grows %.2fx from %lld to %lld sites (n log n gives %.2fx)\n",
                (large / kLarge) / (small / kSmall), static_cast<long long>(kSmall), static_cast<long long>(kLarge),
                std::log(double(kLarge)) / std::log(double(kSmall)));
    std::printf(
        "site list / minimal program CPU ratio %.2f\n",
        std::max(medians[kSmall].first / medians[kSmall].second, medians[kLarge].first / medians[kLarge].second));
    std::error_code error;
    std::filesystem::remove_all(home, error);
    return 0;
}
