// Load, sort and save generated site lists of 10,000 and 100,000 sites,
// against a minimal program of the same work: it reads the same file, splits
// each line into the same fields and reads their numbers, orders the lines
// by customer and site as the site list does (its natural sort keys, made
// once a line) and writes the same bytes from the fields, through a buffer
// as the site list does, atomically. Both are timed in processor time, in
// turns; the end prints the ratio at each size, how the cost per site grows
// from the smaller to the larger, and the higher of the two ratios.
#include "BenchSupport.h"
#include "platform/DataRoot.h"
#include "platform/ReplacingFile.h"
#include "platform/WholeFile.h"
#include "protocol/PasswordScrambler.h"
#include "site/sitelist/LineFields.h"
#include "site/sitelist/SiteListData.h"
#include "site/sitelist/SiteOrder.h"

#include <algorithm>
#include <charconv>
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

// The buffer the site list writes its lines through.
constexpr size_t kWriteBlock = CSiteListFile::kWriteBlock;
// How many lines ahead the site list fetches the lines it reads and writes.
constexpr size_t kLookAhead = 8;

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

int32_t MinimalNumber(std::string_view field)
{
    int32_t value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    return value;
}

// The anchor: a minimal program of the same work. The file read whole and
// split into lines, the lines ordered by the site list's own order of
// customer and site (its natural sort keys, made once a line); then each
// line, in that order, split into the fields the site list reads (its
// separators found as the site list finds them), its numbers read (the auto
// test, the unit count, the connection type, each unit's enabled flag and
// port) and written back from its fields and numbers, through a buffer of
// kWriteBlock bytes reused for every write as the site list writes, into a
// temporary file renamed over the file.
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
        const size_t end = std::min(bytes.find('\n', at), bytes.size());
        // The line without its CR LF.
        const std::string_view line(bytes.data() + at, end - at - 1);
        const size_t tab = line.find('\t');
        const size_t tab2 = line.find('\t', tab + 1);
        order.Add(line.substr(0, tab), line.substr(tab + 1, tab2 - tab - 1));
        lines.push_back(line);
        at = end + 1;
    }
    CReplacingFile file;
    std::string block(bytes, 0, headerEnd);
    block.reserve(kWriteBlock + 4096);
    bool written = file.Open(path, 0600);
    const std::vector<uint32_t> sorted = order.Sorted();
    for (size_t k = 0; k < sorted.size(); ++k) {
        // The lines are taken from all over the file: those a few turns
        // ahead are asked for now, as the site list asks for them.
        if (k + kLookAhead < sorted.size()) {
            const std::string_view ahead = lines[sorted[k + kLookAhead]];
            for (size_t at = 0; at < std::min<size_t>(ahead.size(), 512); at += 64)
                __builtin_prefetch(ahead.data() + at);
        }
        CLineFields fields(lines[sorted[k]], '\t');
        std::string_view field;
        const auto copy = [&] {
            fields.Next(field);
            block.append(field) += '\t';
        };
        const auto number = [&] {
            fields.Next(field);
            const int32_t value = MinimalNumber(field);
            char digits[16];
            block.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr) += '\t';
            return value;
        };
        for (int f = 0; f < 6; ++f)
            copy();
        number(); // auto test
        const int32_t units = number();
        number(); // connection type
        for (int f = 0; f < 5; ++f)
            copy();
        for (int32_t u = 0; u < units; ++u) {
            number(); // enabled
            copy();
            number(); // port
        }
        block += "\r\n";
        if (block.size() >= kWriteBlock) {
            written = written && file.Write(block.data(), block.size());
            block.clear();
        }
    }
    if (!written || !file.Write(block.data(), block.size()) || !file.Commit())
        return -1;
    return ProcessSeconds() - start;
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
            // The two write the same bytes.
            std::string listBytes, minimalBytes;
            if (round < 0 && (!ReadWholeFile(path, listBytes) || !ReadWholeFile(path + ".minimal", minimalBytes) ||
                              listBytes != minimalBytes)) {
                std::fprintf(stderr, "the minimal program of %lld sites wrote other bytes than the site list\n",
                             static_cast<long long>(n));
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
