#include "codec/WaveletTransform.h"

#include "codec/VectorClones.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>

namespace {

constexpr int kMaxLevels = kMaxWaveletLevels;
constexpr int kMinLowPass = 8;

// The lifting steps work on whole lines: a row's even or odd samples once
// they are split apart, or whole rows when the transform runs down the
// columns. The edges take the symmetric extension: the neighbour beyond the
// last sample is the one before it. Their sums are taken in 16 bits, which
// lets the vectoriser work on 16 lanes: with every input of a level within
// +-kWaveletLimit no sum of the level leaves the 16-bit range (the largest,
// in the odd samples of a row's inverse step, reaches 7.5 times the limit),
// so they are those of wider arithmetic.
int16_t Sum(int16_t a, int16_t b)
{
    return static_cast<int16_t>(a + b);
}

// out[k] = odd[k] - ((even[k] + even[k + 1]) >> 1), the predict step.
KV_VECTOR_CLONES void Predict(int16_t* __restrict out, const int16_t* __restrict odd, const int16_t* __restrict even,
                              const int16_t* __restrict nextEven, int count)
{
    for (int k = 0; k < count; ++k)
        out[k] = static_cast<int16_t>(odd[k] - (Sum(even[k], nextEven[k]) >> 1));
}

// out[k] = even[k] + ((high[k - 1] + high[k] + 2) >> 2), the update step.
KV_VECTOR_CLONES void Update(int16_t* __restrict out, const int16_t* __restrict even, const int16_t* __restrict before,
                             const int16_t* __restrict after, int count)
{
    for (int k = 0; k < count; ++k)
        out[k] = static_cast<int16_t>(even[k] + (Sum(Sum(before[k], after[k]), 2) >> 2));
}

// The inverse steps.
KV_VECTOR_CLONES void Unupdate(int16_t* __restrict out, const int16_t* __restrict low, const int16_t* __restrict before,
                               const int16_t* __restrict after, int count)
{
    for (int k = 0; k < count; ++k)
        out[k] = static_cast<int16_t>(low[k] - (Sum(Sum(before[k], after[k]), 2) >> 2));
}

KV_VECTOR_CLONES void Unpredict(int16_t* __restrict out, const int16_t* __restrict high, const int16_t* __restrict even,
                                const int16_t* __restrict nextEven, int count)
{
    for (int k = 0; k < count; ++k)
        out[k] = static_cast<int16_t>(high[k] + (Sum(even[k], nextEven[k]) >> 1));
}

KV_VECTOR_CLONES void ClampTo(int16_t* samples, int count)
{
    for (int k = 0; k < count; ++k)
        samples[k] = std::clamp<int16_t>(samples[k], -kWaveletLimit, kWaveletLimit);
}

KV_VECTOR_CLONES void Split(const int16_t* __restrict row, int16_t* __restrict even, int16_t* __restrict odd, int pairs)
{
    for (int i = 0; i < pairs; ++i) {
        even[i] = row[2 * i];
        odd[i] = row[2 * i + 1];
    }
}

KV_VECTOR_CLONES void Join(int16_t* __restrict row, const int16_t* __restrict even, const int16_t* __restrict odd,
                           int pairs)
{
    for (int i = 0; i < pairs; ++i) {
        row[2 * i] = even[i];
        row[2 * i + 1] = odd[i];
    }
}

// One level across a row of n samples; work takes 2 x n samples. The
// low-pass half ends up in front of the high-pass half.
void ForwardRow(int16_t* row, int n, int16_t* work)
{
    if (n < 2)
        return;
    const int nl = (n + 1) / 2;
    const int nh = n / 2;
    int16_t* even = work;
    int16_t* odd = work + nl;
    Split(row, even, odd, nh);
    if (nl > nh)
        even[nh] = row[n - 1];
    // Every odd sample but an even-length row's last has a right even
    // neighbour.
    const int inner = nl > nh ? nh : nh - 1;
    Predict(row + nl, odd, even, even + 1, inner);
    if (inner < nh)
        row[nl + nh - 1] = odd[nh - 1] - even[nh - 1];
    const int16_t* high = row + nl;
    row[0] = even[0] + ((2 * high[0] + 2) >> 2);
    const int both = std::min(nl, nh);
    if (both > 1)
        Update(row + 1, even + 1, high, high + 1, both - 1);
    if (nl > nh)
        row[nl - 1] = even[nl - 1] + ((2 * high[nh - 1] + 2) >> 2);
}

// Undoes ForwardRow: from holds the halves, to receives the row, each
// sample held within +-kWaveletLimit when clamp is set; work takes n
// samples.
void InverseRow(const int16_t* from, int16_t* to, int n, bool clamp, int16_t* work)
{
    if (n < 2) {
        if (n == 1)
            to[0] = clamp ? std::clamp<int16_t>(from[0], -kWaveletLimit, kWaveletLimit) : from[0];
        return;
    }
    const int nl = (n + 1) / 2;
    const int nh = n / 2;
    const int16_t* low = from;
    const int16_t* high = from + nl;
    int16_t* even = work;
    int16_t* odd = work + nl;
    even[0] = low[0] - ((2 * high[0] + 2) >> 2);
    const int both = std::min(nl, nh);
    if (both > 1)
        Unupdate(even + 1, low + 1, high, high + 1, both - 1);
    if (nl > nh)
        even[nl - 1] = low[nl - 1] - ((2 * high[nh - 1] + 2) >> 2);
    const int inner = nl > nh ? nh : nh - 1;
    Unpredict(odd, high, even, even + 1, inner);
    if (inner < nh)
        odd[nh - 1] = high[nh - 1] + even[nh - 1];
    if (clamp) {
        ClampTo(work, n);
    }
    Join(to, even, odd, nh);
    if (nl > nh)
        to[n - 1] = even[nh];
}

// One level down the columns of a region, on whole rows: the rows are
// lifted from the plane into work in the order of the bands, then copied
// back. work takes width x height samples.
void ForwardColumns(int16_t* plane, ptrdiff_t stride, int width, int height, int16_t* work)
{
    if (height < 2)
        return;
    const int nl = (height + 1) / 2;
    const int nh = height / 2;
    auto in = [&](int i) { return plane + i * stride; };
    auto out = [&](int i) { return work + static_cast<ptrdiff_t>(i) * width; };
    for (int i = 0; i < nh; ++i)
        Predict(out(nl + i), in(2 * i + 1), in(2 * i), in(2 * i + 2 < height ? 2 * i + 2 : 2 * i), width);
    for (int i = 0; i < nl; ++i)
        Update(out(i), in(2 * i), out(nl + (i > 0 ? i - 1 : 0)), out(nl + (i < nh ? i : nh - 1)), width);
    for (int i = 0; i < height; ++i)
        std::copy_n(out(i), width, in(i));
}

// Undoes a level down the columns and then across the rows of a region:
// each row the columns give is taken across at once, while it is at hand,
// into work; then the region is copied back. work takes width x (height + 2)
// samples.
void InverseLevel(int16_t* plane, ptrdiff_t stride, int width, int height, bool clamp, int16_t* work)
{
    int16_t* line = work + static_cast<ptrdiff_t>(width) * height;
    auto in = [&](int i) { return plane + i * stride; };
    auto out = [&](int i) { return work + static_cast<ptrdiff_t>(i) * width; };
    if (height < 2) {
        InverseRow(in(0), out(0), width, clamp, line);
    } else {
        const int nl = (height + 1) / 2;
        const int nh = height / 2;
        // Even rows are lifted into their own places of work first and
        // taken across once the odd row after them is done.
        auto even = [&](int i) {
            Unupdate(out(2 * i), in(i), in(nl + (i > 0 ? i - 1 : 0)), in(nl + (i < nh ? i : nh - 1)), width);
        };
        even(0);
        for (int i = 0; i < nh; ++i) {
            const bool next = 2 * i + 2 < height;
            if (next)
                even(i + 1);
            Unpredict(line, in(nl + i), out(2 * i), out(next ? 2 * i + 2 : 2 * i), width);
            InverseRow(out(2 * i), out(2 * i), width, clamp, line + width);
            InverseRow(line, out(2 * i + 1), width, clamp, line + width);
        }
        if (nl > nh)
            InverseRow(out(height - 1), out(height - 1), width, clamp, line);
    }
    for (int i = 0; i < height; ++i)
        std::copy_n(out(i), width, in(i));
}

// The calling thread's work space, kept from one picture to the next.
std::vector<int16_t>& Scratch(size_t size)
{
    thread_local std::vector<int16_t> work;
    if (work.size() < size)
        work.resize(size);
    return work;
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

// The work space the levels past the finest and the finest level's rows
// take: the region of the second level with three rows more, or two rows of
// the plane.
size_t WorkSize(int width, int height, int levels)
{
    const SRegion r = RegionAt(width, height, levels > 1 ? 1 : 0);
    return std::max(2 * static_cast<size_t>(width),
                    levels > 1 ? static_cast<size_t>(r.width) * static_cast<size_t>(r.height + 3) : 0);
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

void ForwardWaveletRows(int16_t* const* planes, int count, int width, int height, int levels,
                        const std::function<void(int y, int16_t* const* rows)>& give)
{
    // Five rows a plane: the even row, the odd row and the even row after
    // it, each taken across as it comes, and the last two high-pass rows.
    const size_t rowSize = static_cast<size_t>(width);
    std::vector<int16_t> rows(5 * rowSize * static_cast<size_t>(count));
    std::vector<int16_t> line(rowSize);
    std::vector<int16_t*> even(static_cast<size_t>(count));
    std::vector<int16_t*> odd(static_cast<size_t>(count));
    std::vector<int16_t*> next(static_cast<size_t>(count));
    std::vector<int16_t*> high(static_cast<size_t>(count));
    std::vector<int16_t*> highBefore(static_cast<size_t>(count));
    for (size_t p = 0; p < static_cast<size_t>(count); ++p) {
        int16_t* base = rows.data() + 5 * rowSize * p;
        even[p] = base;
        odd[p] = base + rowSize;
        next[p] = base + 2 * rowSize;
        high[p] = base + 3 * rowSize;
        highBefore[p] = base + 4 * rowSize;
    }
    auto fetch = [&](int y, std::vector<int16_t*>& into) {
        give(y, into.data());
        if (levels > 0)
            for (size_t p = 0; p < into.size(); ++p)
                ForwardRow(into[p], width, line.data());
    };
    auto planeRow = [&](size_t p, int y) { return planes[p] + static_cast<ptrdiff_t>(y) * width; };
    if (levels == 0 || height < 2) {
        for (int y = 0; y < height; ++y) {
            fetch(y, even);
            for (size_t p = 0; p < even.size(); ++p)
                std::copy_n(even[p], width, planeRow(p, y));
        }
    } else {
        const int nl = (height + 1) / 2;
        const int nh = height / 2;
        fetch(0, even);
        for (int i = 0; i < nl; ++i) {
            if (i < nh) {
                fetch(2 * i + 1, odd);
                const bool more = 2 * i + 2 < height;
                if (more)
                    fetch(2 * i + 2, next);
                for (size_t p = 0; p < even.size(); ++p) {
                    std::swap(high[p], highBefore[p]);
                    Predict(high[p], odd[p], even[p], more ? next[p] : even[p], width);
                    std::copy_n(high[p], width, planeRow(p, nl + i));
                }
            }
            for (size_t p = 0; p < even.size(); ++p) {
                // high holds H(min(i, nh - 1)), highBefore H(i - 1) once i > 0.
                const int16_t* before = i > 0 && i < nh ? highBefore[p] : high[p];
                Update(planeRow(p, i), even[p], before, high[p], width);
            }
            even.swap(next);
        }
    }
    std::vector<int16_t>& work = Scratch(WorkSize(width, height, levels));
    for (size_t p = 0; p < static_cast<size_t>(count); ++p)
        for (int level = 1; level < levels; ++level) {
            const SRegion r = RegionAt(width, height, level);
            for (int y = 0; y < r.height; ++y)
                ForwardRow(planes[p] + static_cast<ptrdiff_t>(y) * width, r.width, work.data());
            ForwardColumns(planes[p], width, r.width, r.height, work.data());
        }
}

void InverseWaveletRows(int16_t* const* planes, int count, int width, int height, int levels,
                        const std::function<void(int y, const int16_t* const* rows)>& take)
{
    // The samples of each level come from the dequantiser or from the level
    // before, both held within the limit already; the last level's are not
    // held.
    std::vector<int16_t>& work = Scratch(WorkSize(width, height, levels));
    for (size_t p = 0; p < static_cast<size_t>(count); ++p)
        for (int level = levels - 1; level >= 1; --level) {
            const SRegion r = RegionAt(width, height, level);
            InverseLevel(planes[p], width, r.width, r.height, true, work.data());
        }
    auto planeRow = [&](size_t p, int y) { return planes[p] + static_cast<ptrdiff_t>(y) * width; };
    std::vector<const int16_t*> out(static_cast<size_t>(count));
    if (levels == 0) {
        for (int y = 0; y < height; ++y) {
            for (size_t p = 0; p < out.size(); ++p)
                out[p] = planeRow(p, y);
            take(y, out.data());
        }
        return;
    }
    // The finest level, a pair of rows at a time for all planes: the even
    // row, the next even row, the odd row between them and the two rows
    // taken across, a plane.
    const size_t rowSize = static_cast<size_t>(width);
    std::vector<int16_t> rows(6 * rowSize * static_cast<size_t>(count));
    auto buffer = [&](size_t p, int k) { return rows.data() + (6 * p + static_cast<size_t>(k)) * rowSize; };
    int16_t* line = work.data();
    std::vector<int16_t*> even(out.size());
    std::vector<int16_t*> next(out.size());
    for (size_t p = 0; p < out.size(); ++p) {
        even[p] = buffer(p, 0);
        next[p] = buffer(p, 1);
    }
    auto takeRow = [&](int y, int k, const std::vector<int16_t*>& from) {
        for (size_t p = 0; p < out.size(); ++p) {
            InverseRow(from[p], buffer(p, 3 + k), width, false, line);
            out[p] = buffer(p, 3 + k);
        }
        take(y, out.data());
    };
    if (height < 2) {
        for (size_t p = 0; p < out.size(); ++p)
            even[p] = planeRow(p, 0);
        takeRow(0, 0, even);
        return;
    }
    const int nl = (height + 1) / 2;
    const int nh = height / 2;
    auto unupdate = [&](int i, const std::vector<int16_t*>& into) {
        for (size_t p = 0; p < out.size(); ++p)
            Unupdate(into[p], planeRow(p, i), planeRow(p, nl + (i > 0 ? i - 1 : 0)),
                     planeRow(p, nl + (i < nh ? i : nh - 1)), width);
    };
    std::vector<int16_t*> odd(out.size());
    for (size_t p = 0; p < out.size(); ++p)
        odd[p] = buffer(p, 2);
    unupdate(0, even);
    for (int i = 0; i < nh; ++i) {
        const bool more = 2 * i + 2 < height;
        if (more)
            unupdate(i + 1, next);
        for (size_t p = 0; p < out.size(); ++p)
            Unpredict(odd[p], planeRow(p, nl + i), even[p], more ? next[p] : even[p], width);
        takeRow(2 * i, 0, even);
        takeRow(2 * i + 1, 1, odd);
        even.swap(next);
    }
    if (nl > nh)
        takeRow(height - 1, 0, even);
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
        constexpr int16_t unit = 1 << 11;
        std::vector<int16_t> line(n);
        std::vector<int16_t> work(2 * n);
        for (int level = 1; level <= kMaxLevels; ++level) {
            for (int high = 0; high < 2; ++high) {
                std::fill(line.begin(), line.end(), 0);
                const int region = RegionAt(n, n, level - 1).width;
                const int lw = (region + 1) / 2;
                line[static_cast<size_t>(high ? lw + (region - lw) / 2 : lw / 2)] = unit;
                for (int l = level - 1; l >= 0; --l)
                    InverseRow(line.data(), line.data(), RegionAt(n, n, l).width, false, work.data());
                double energy = 0;
                for (int16_t v : line)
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
