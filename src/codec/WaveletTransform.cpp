#include "codec/WaveletTransform.h"

#include "codec/WaveletLifting.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>

namespace {

// The high-pass rows (or columns) either side of low-pass one i of a level
// with nh high-pass ones: the one there is at the ends.
int HighBefore(int i, int nh)
{
    return std::max(std::min(i, nh) - 1, 0);
}

int HighAfter(int i, int nh)
{
    return std::min(i, nh - 1);
}

constexpr int kMaxLevels = kMaxWaveletLevels;
constexpr int kMinLowPass = 8;

// One level of a region: across the rows into work, then down the columns,
// on whole rows, back into the plane. work takes width x (height + 1)
// samples.
void ForwardLevel(int16_t* plane, ptrdiff_t stride, int width, int height, int16_t* work)
{
    auto in = [&](int i) { return plane + i * stride; };
    auto across = [&](int i) { return work + static_cast<ptrdiff_t>(i) * width; };
    int16_t* line = across(height);
    for (int y = 0; y < height; ++y)
        ForwardRow(in(y), across(y), width, line);
    if (height < 2) {
        std::copy_n(across(0), width, in(0));
        return;
    }
    const int nl = (height + 1) / 2;
    const int nh = height / 2;
    for (int i = 0; i < nh; ++i)
        Predict(in(nl + i), across(2 * i + 1), across(2 * i), across(2 * i + 2 < height ? 2 * i + 2 : 2 * i), width);
    for (int i = 0; i < nl; ++i)
        Update(in(i), across(2 * i), in(nl + HighBefore(i, nh)), in(nl + HighAfter(i, nh)), width);
}

// Undoes a level down the columns and then across the rows of a region:
// each row the columns give is taken across at once, while it is at hand,
// into work; then the region is copied back. work takes width x (height +
// 4) samples.
void InverseLevel(int16_t* plane, ptrdiff_t stride, int width, int height, bool clamp, int16_t* work)
{
    auto in = [&](int i) { return plane + i * stride; };
    auto out = [&](int i) { return work + static_cast<ptrdiff_t>(i) * width; };
    // The even row, the next even row and the odd row between them, as the
    // columns give them, and the rows' own work space.
    int16_t* even = out(height);
    int16_t* next = out(height + 1);
    int16_t* odd = out(height + 2);
    int16_t* line = out(height + 3);
    if (height < 2) {
        InverseRow(in(0), out(0), width, clamp, line);
    } else {
        const int nl = (height + 1) / 2;
        const int nh = height / 2;
        auto unupdate = [&](int i, int16_t* into) {
            Unupdate(into, in(i), in(nl + HighBefore(i, nh)), in(nl + HighAfter(i, nh)), width);
        };
        unupdate(0, even);
        for (int i = 0; i < nh; ++i) {
            const bool more = 2 * i + 2 < height;
            if (more)
                unupdate(i + 1, next);
            Unpredict(odd, in(nl + i), even, more ? next : even, width);
            InverseRow(even, out(2 * i), width, clamp, line);
            InverseRow(odd, out(2 * i + 1), width, clamp, line);
            std::swap(even, next);
        }
        if (nl > nh)
            InverseRow(even, out(height - 1), width, clamp, line);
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
// take: the region of the second level with four rows more, or two rows of
// the plane.
size_t WorkSize(int width, int height, int levels)
{
    const SRegion r = RegionAt(width, height, levels > 1 ? 1 : 0);
    return std::max(2 * static_cast<size_t>(width),
                    levels > 1 ? static_cast<size_t>(r.width) * static_cast<size_t>(r.height + 4) : 0);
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
    // Three rows a plane: the even row, the odd row and the even row after
    // it, each taken across as it comes; the high-pass rows are lifted
    // into their places in the planes, where the update step reads them.
    const size_t rowSize = static_cast<size_t>(width);
    std::vector<int16_t> rows(3 * rowSize * static_cast<size_t>(count));
    std::vector<int16_t> line(rowSize);
    std::vector<int16_t*> even(static_cast<size_t>(count));
    std::vector<int16_t*> odd(static_cast<size_t>(count));
    std::vector<int16_t*> next(static_cast<size_t>(count));
    for (size_t p = 0; p < static_cast<size_t>(count); ++p) {
        int16_t* base = rows.data() + 3 * rowSize * p;
        even[p] = base;
        odd[p] = base + rowSize;
        next[p] = base + 2 * rowSize;
    }
    // The rows as given, a plane, then taken across into their places.
    std::vector<int16_t> given(rowSize * static_cast<size_t>(count));
    std::vector<int16_t*> givenRows(static_cast<size_t>(count));
    for (size_t p = 0; p < givenRows.size(); ++p)
        givenRows[p] = given.data() + rowSize * p;
    auto fetch = [&](int y, std::vector<int16_t*>& into) {
        if (levels == 0) {
            give(y, into.data());
            return;
        }
        give(y, givenRows.data());
        for (size_t p = 0; p < into.size(); ++p)
            ForwardRow(givenRows[p], into[p], width, line.data());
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
                for (size_t p = 0; p < even.size(); ++p)
                    Predict(planeRow(p, nl + i), odd[p], even[p], more ? next[p] : even[p], width);
            }
            for (size_t p = 0; p < even.size(); ++p)
                Update(planeRow(p, i), even[p], planeRow(p, nl + HighBefore(i, nh)), planeRow(p, nl + HighAfter(i, nh)),
                       width);
            even.swap(next);
        }
    }
    std::vector<int16_t>& work = Scratch(WorkSize(width, height, levels));
    for (size_t p = 0; p < static_cast<size_t>(count); ++p)
        for (int level = 1; level < levels; ++level) {
            const SRegion r = RegionAt(width, height, level);
            ForwardLevel(planes[p], width, r.width, r.height, work.data());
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
            Unupdate(into[p], planeRow(p, i), planeRow(p, nl + HighBefore(i, nh)), planeRow(p, nl + HighAfter(i, nh)),
                     width);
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
