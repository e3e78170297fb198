#include "codec/WaveletTransform.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

constexpr int kMaxLevels = kMaxWaveletLevels;
constexpr int kMinLowPass = 8;

// One level along a line of n samples, every step samples apart; the
// results are written de-interleaved into out (low-pass first).
void ForwardLine(int32_t* x, int n, ptrdiff_t step, int32_t* out)
{
    if (n < 2) {
        return;
    }
    const int nl = (n + 1) / 2;
    const int nh = n / 2;
    auto at = [&](int i) -> int32_t& { return x[i * step]; };
    for (int i = 0; i < nh; ++i) {
        const int32_t right = 2 * i + 2 < n ? at(2 * i + 2) : at(2 * i);
        at(2 * i + 1) -= (at(2 * i) + right) >> 1;
    }
    for (int i = 0; i < nl; ++i) {
        const int32_t left = at(i > 0 ? 2 * i - 1 : 1);
        const int32_t right = at(i < nh ? 2 * i + 1 : 2 * nh - 1);
        at(2 * i) += (left + right + 2) >> 2;
    }
    for (int i = 0; i < nl; ++i)
        out[i] = at(2 * i);
    for (int i = 0; i < nh; ++i)
        out[nl + i] = at(2 * i + 1);
    for (int i = 0; i < n; ++i)
        at(i) = out[i];
}

void InverseLine(int32_t* x, int n, ptrdiff_t step, int32_t* work)
{
    if (n < 2)
        return;
    const int nl = (n + 1) / 2;
    const int nh = n / 2;
    auto at = [&](int i) -> int32_t& { return x[i * step]; };
    for (int i = 0; i < nl; ++i)
        work[2 * i] = at(i);
    for (int i = 0; i < nh; ++i)
        work[2 * i + 1] = at(nl + i);
    for (int i = 0; i < nl; ++i) {
        const int32_t left = work[i > 0 ? 2 * i - 1 : 1];
        const int32_t right = work[i < nh ? 2 * i + 1 : 2 * nh - 1];
        work[2 * i] -= (left + right + 2) >> 2;
    }
    for (int i = 0; i < nh; ++i) {
        const int32_t right = 2 * i + 2 < n ? work[2 * i + 2] : work[2 * i];
        work[2 * i + 1] += (work[2 * i] + right) >> 1;
    }
    for (int i = 0; i < n; ++i)
        at(i) = work[i];
}

// The region sizes level by level: sizes[0] is the whole plane.
struct SRegion {
    int width;
    int height;
};

SRegion RegionAt(int width, int height, int level)
{
    for (int l = 0; l < level; ++l) {
        width = (width + 1) / 2;
        height = (height + 1) / 2;
    }
    return {width, height};
}

} // namespace

int WaveletLevels(int width, int height)
{
    int levels = 0;
    while (levels < kMaxLevels && std::min(width, height) >= kMinLowPass) {
        width = (width + 1) / 2;
        height = (height + 1) / 2;
        ++levels;
    }
    return levels;
}

void ForwardWavelet(int32_t* plane, int width, int height, int levels)
{
    std::vector<int32_t> work(static_cast<size_t>(std::max(width, height)));
    for (int level = 0; level < levels; ++level) {
        const SRegion r = RegionAt(width, height, level);
        for (int y = 0; y < r.height; ++y)
            ForwardLine(plane + static_cast<ptrdiff_t>(y) * width, r.width, 1, work.data());
        for (int x = 0; x < r.width; ++x)
            ForwardLine(plane + x, r.height, width, work.data());
    }
}

void InverseWavelet(int32_t* plane, int width, int height, int levels)
{
    std::vector<int32_t> work(static_cast<size_t>(std::max(width, height)));
    for (int level = levels - 1; level >= 0; --level) {
        const SRegion r = RegionAt(width, height, level);
        for (int y = 0; y < r.height; ++y) {
            int32_t* row = plane + static_cast<ptrdiff_t>(y) * width;
            for (int x = 0; x < r.width; ++x)
                row[x] = std::clamp(row[x], -kWaveletLimit, kWaveletLimit);
        }
        for (int x = 0; x < r.width; ++x)
            InverseLine(plane + x, r.height, width, work.data());
        for (int y = 0; y < r.height; ++y)
            InverseLine(plane + static_cast<ptrdiff_t>(y) * width, r.width, 1, work.data());
    }
}

std::vector<SSubband> Subbands(int width, int height, int levels)
{
    std::vector<SSubband> bands;
    const SRegion top = RegionAt(width, height, levels);
    if (top.width > 0 && top.height > 0)
        bands.push_back({0, 0, top.width, top.height, levels, kBandLL});
    for (int level = levels; level >= 1; --level) {
        const SRegion r = RegionAt(width, height, level - 1);
        const int lw = (r.width + 1) / 2;
        const int lh = (r.height + 1) / 2;
        const SSubband candidates[] = {{lw, 0, r.width - lw, lh, level, kBandHL},
                                       {0, lh, lw, r.height - lh, level, kBandLH},
                                       {lw, lh, r.width - lw, r.height - lh, level, kBandHH}};
        for (const SSubband& band : candidates)
            if (band.width > 0 && band.height > 0)
                bands.push_back(band);
    }
    return bands;
}

double SubbandWeight(const SSubband& band)
{
    // Energies of the one-dimensional basis functions, found once by undoing
    // the transform of a single large coefficient on a long line.
    struct SGains {
        std::array<double, kMaxLevels + 1> low{};
        std::array<double, kMaxLevels + 1> high{};
    };
    static const SGains gains = [] {
        SGains g;
        constexpr int n = 1024;
        constexpr int32_t unit = 1 << 14;
        std::vector<int32_t> line(n);
        std::vector<int32_t> work(n);
        for (int level = 1; level <= kMaxLevels; ++level) {
            for (int high = 0; high < 2; ++high) {
                std::fill(line.begin(), line.end(), 0);
                const int region = RegionAt(n, n, level - 1).width;
                const int lw = (region + 1) / 2;
                line[static_cast<size_t>(high ? lw + (region - lw) / 2 : lw / 2)] = unit;
                for (int l = level - 1; l >= 0; --l)
                    InverseLine(line.data(), RegionAt(n, n, l).width, 1, work.data());
                double energy = 0;
                for (int32_t v : line)
                    energy += static_cast<double>(v) * v;
                (high ? g.high : g.low)[static_cast<size_t>(level)] = energy / (static_cast<double>(unit) * unit);
            }
        }
        g.low[0] = 1;
        g.high[0] = 1;
        return g;
    }();
    const auto level = static_cast<size_t>(std::clamp(band.level, 0, kMaxLevels));
    const double horizontal = band.kind == kBandHL || band.kind == kBandHH ? gains.high[level] : gains.low[level];
    const double vertical = band.kind == kBandLH || band.kind == kBandHH ? gains.high[level] : gains.low[level];
    return horizontal * vertical;
}
