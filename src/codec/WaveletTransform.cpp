#include "codec/WaveletTransform.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

constexpr int kMaxLevels = kMaxWaveletLevels;
constexpr int kMinLowPass = 8;

// One level along n positions, lineStep apart; each position holds count
// samples, sampleStep apart, that are lifted together (a whole row when the
// transform runs down the columns). work takes n x count samples.
struct SLines {
    int32_t* base;
    int n;
    ptrdiff_t lineStep;
    int count;
    ptrdiff_t sampleStep;

    int32_t* Line(int i) const { return base + i * lineStep; }
};

// target[k] op= (a[k] + b[k] + bias) >> shift for every sample of a position.
template <int Sign, int Shift>
void Lift(const SLines& l, int32_t* target, const int32_t* a, const int32_t* b, ptrdiff_t step)
{
    constexpr int32_t bias = Shift == 2 ? 2 : 0;
    for (int k = 0; k < l.count; ++k) {
        const ptrdiff_t at = k * step;
        target[at] += Sign * ((a[at] + b[at] + bias) >> Shift);
    }
}

// Moves the samples between the interleaved order and low-pass first, by way
// of work.
void Reorder(const SLines& l, int32_t* work, bool toBands)
{
    const int nl = (l.n + 1) / 2;
    for (int i = 0; i < l.n; ++i) {
        const int band = i % 2 == 0 ? i / 2 : nl + i / 2;
        const int32_t* from = toBands ? l.Line(i) : l.Line(band);
        int32_t* to = work + static_cast<ptrdiff_t>(toBands ? band : i) * l.count;
        for (int k = 0; k < l.count; ++k)
            to[k] = from[k * l.sampleStep];
    }
    for (int i = 0; i < l.n; ++i) {
        const int32_t* from = work + static_cast<ptrdiff_t>(i) * l.count;
        int32_t* to = l.Line(i);
        for (int k = 0; k < l.count; ++k)
            to[k * l.sampleStep] = from[k];
    }
}

void ForwardLines(const SLines& l, int32_t* work)
{
    if (l.n < 2)
        return;
    const int nl = (l.n + 1) / 2;
    const int nh = l.n / 2;
    for (int i = 0; i < nh; ++i)
        Lift<-1, 1>(l, l.Line(2 * i + 1), l.Line(2 * i), l.Line(2 * i + 2 < l.n ? 2 * i + 2 : 2 * i), l.sampleStep);
    for (int i = 0; i < nl; ++i)
        Lift<1, 2>(l, l.Line(2 * i), l.Line(i > 0 ? 2 * i - 1 : 1), l.Line(i < nh ? 2 * i + 1 : 2 * nh - 1), l.sampleStep);
    Reorder(l, work, true);
}

void InverseLines(const SLines& l, int32_t* work)
{
    if (l.n < 2)
        return;
    const int nl = (l.n + 1) / 2;
    const int nh = l.n / 2;
    Reorder(l, work, false);
    for (int i = 0; i < nl; ++i)
        Lift<-1, 2>(l, l.Line(2 * i), l.Line(i > 0 ? 2 * i - 1 : 1), l.Line(i < nh ? 2 * i + 1 : 2 * nh - 1), l.sampleStep);
    for (int i = 0; i < nh; ++i)
        Lift<1, 1>(l, l.Line(2 * i + 1), l.Line(2 * i), l.Line(2 * i + 2 < l.n ? 2 * i + 2 : 2 * i), l.sampleStep);
}

// A level down the columns of a region runs on whole rows; across the rows
// it runs one row at a time.
SLines Columns(int32_t* plane, int stride, int width, int height)
{
    return {plane, height, stride, width, 1};
}

SLines Row(int32_t* plane, int stride, int width, int y)
{
    return {plane + static_cast<ptrdiff_t>(y) * stride, width, 1, 1, 0};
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
    std::vector<int32_t> work(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int level = 0; level < levels; ++level) {
        const SRegion r = RegionAt(width, height, level);
        for (int y = 0; y < r.height; ++y)
            ForwardLines(Row(plane, width, r.width, y), work.data());
        ForwardLines(Columns(plane, width, r.width, r.height), work.data());
    }
}

void InverseWavelet(int32_t* plane, int width, int height, int levels)
{
    std::vector<int32_t> work(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int level = levels - 1; level >= 0; --level) {
        const SRegion r = RegionAt(width, height, level);
        for (int y = 0; y < r.height; ++y) {
            int32_t* row = plane + static_cast<ptrdiff_t>(y) * width;
            for (int x = 0; x < r.width; ++x)
                row[x] = std::clamp(row[x], -kWaveletLimit, kWaveletLimit);
        }
        InverseLines(Columns(plane, width, r.width, r.height), work.data());
        for (int y = 0; y < r.height; ++y)
            InverseLines(Row(plane, width, r.width, y), work.data());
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
                    InverseLines(Row(line.data(), n, RegionAt(n, n, l).width, 0), work.data());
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
