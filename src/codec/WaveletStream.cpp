#include "codec/WaveletStream.h"

#include "codec/ColourTransform.h"
#include "codec/CoefficientCoder.h"
#include "codec/Crc32.h"
#include "codec/LittleEndian.h"
#include "codec/RangeCoder.h"
#include "codec/WaveletTransform.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>

namespace {

constexpr uint8_t kMagic[4] = {'K', 'V', 'W', '5'};
// Version 1 codes every coefficient of the detail bands, version 2 skips
// their empty blocks, version 3 their empty strips and groups of blocks as
// well (CoefficientCoder.h); version 4 codes the picture in stripes
// (WaveletStream.h) and takes signs and the bits below the leading ones as
// bits of even chance (CoefficientCoder.h). All are read.
constexpr uint8_t kFirstVersion = 1;
constexpr uint8_t kStripedVersion = 4;
constexpr uint8_t kVersion = 4;

// The layout of the detail bands in a version; false for one not known.
bool LayoutOf(uint8_t version, EBandLayout& layout)
{
    constexpr EBandLayout layouts[] = {EBandLayout::kEveryCoefficient, EBandLayout::kZeroBlocks,
                                       EBandLayout::kZeroGroups, EBandLayout::kEvenBits};
    if (version < kFirstVersion || version > kVersion)
        return false;
    layout = layouts[version - kFirstVersion];
    return true;
}
constexpr int kPlanes = 3;
constexpr int kMaxStep = 65535;

// Coarser steps for lower quality; the step halves every 12.5 quality
// points. Each band's step is scaled by how much its errors weigh in the
// picture, and the colour-difference planes take coarser steps than Y.
int QuantiserStep(int quality, int plane, const SSubband& band)
{
    if (quality >= kMaxQuality)
        return 1;
    double step = std::exp2((kMaxQuality - quality) / 12.5);
    if (plane > 0)
        step *= 1.5;
    step /= std::sqrt(SubbandWeight(band));
    // The low-pass band is a few hundred samples; fine steps there keep
    // flat areas from shifting in brightness.
    if (band.kind == kBandLL)
        step = std::min(step, 2.0);
    return static_cast<int>(std::clamp(std::lround(step), 1L, static_cast<long>(kMaxStep)));
}

// The index of the band of the same kind one level coarser, coded before
// it; bands.size() for none (the low-pass band and the coarsest level's
// detail bands).
size_t Parent(const std::vector<SSubband>& bands, size_t index)
{
    const SSubband& band = bands[index];
    if (band.kind != kBandLL)
        for (size_t i = 0; i < index; ++i)
            if (bands[i].kind == band.kind && bands[i].level == band.level + 1)
                return i;
    return bands.size();
}

// The bands whose classes a finer band takes as its parent's.
std::vector<bool> Parents(const std::vector<SSubband>& bands)
{
    std::vector<bool> parents(bands.size(), false);
    for (size_t b = 0; b < bands.size(); ++b)
        if (const size_t p = Parent(bands, b); p < bands.size())
            parents[p] = true;
    return parents;
}

// What coding a stripe of some height takes: its bands in coding order, the
// parent of each (bands.size() for none), whether a finer band takes its
// classes, and the quantiser step of each band of each plane.
struct SStripeShape {
    int rows = 0;
    std::vector<SSubband> bands;
    std::vector<size_t> parents;
    std::vector<bool> keeps;
    std::vector<int> steps;

    int Step(int plane, size_t band) const { return steps[static_cast<size_t>(plane) * bands.size() + band]; }
};

SStripeShape ShapeOf(int width, int rows, int levels)
{
    SStripeShape shape{rows, Subbands(width, rows, levels), {}, {}, {}};
    shape.keeps = Parents(shape.bands);
    for (size_t b = 0; b < shape.bands.size(); ++b)
        shape.parents.push_back(Parent(shape.bands, b));
    return shape;
}

// The steps of a shorter stripe: those of the full stripe's band of the same
// level and kind, which a stripe of fewer rows, as wide and of as many
// levels, always has; false should one be missing.
bool TakeSteps(SStripeShape& shape, const SStripeShape& full)
{
    shape.steps.assign(kPlanes * shape.bands.size(), 0);
    for (size_t b = 0; b < shape.bands.size(); ++b) {
        const SSubband& band = shape.bands[b];
        const auto same = std::find_if(full.bands.begin(), full.bands.end(),
                                       [&](const SSubband& f) { return f.level == band.level && f.kind == band.kind; });
        if (same == full.bands.end())
            return false;
        for (int p = 0; p < kPlanes; ++p)
            shape.steps[static_cast<size_t>(p) * shape.bands.size() + b] =
                full.Step(p, static_cast<size_t>(same - full.bands.begin()));
    }
    return true;
}

// The calling thread's planes, kept from one picture to the next.
std::array<std::vector<int16_t>, kPlanes>& Planes(size_t count)
{
    thread_local std::array<std::vector<int16_t>, kPlanes> planes;
    for (std::vector<int16_t>& plane : planes)
        if (plane.size() < count)
            plane.resize(count);
    return planes;
}

// The calling thread's parent classes, kept likewise; each band's are
// written whole before a finer band reads them.
std::vector<SBandClasses>& Classes(size_t count)
{
    thread_local std::vector<SBandClasses> classes;
    if (classes.size() < count)
        classes.resize(count);
    return classes;
}

// The rows of every stripe but the last; before version 4 the picture is
// one stripe.
int StripeRows(uint8_t version, int height)
{
    return version >= kStripedVersion ? std::min(height, kStripeRows) : height;
}

// The calling thread's planes, which hold one stripe at a time.
std::array<int16_t*, kPlanes> StripePlanes(int width, const SStripeShape& shape)
{
    std::array<std::vector<int16_t>, kPlanes>& planes =
        Planes(static_cast<size_t>(width) * static_cast<size_t>(shape.rows));
    return {planes[0].data(), planes[1].data(), planes[2].data()};
}

// code(plane, band, step, parent classes or null, classes to keep or null)
// for each band of each plane of the stripe, in coding order.
template <class Code>
void ForEachBand(const SStripeShape& shape, const std::array<int16_t*, kPlanes>& planes, Code code)
{
    std::vector<SBandClasses>& classes = Classes(shape.bands.size());
    for (int p = 0; p < kPlanes; ++p)
        for (size_t b = 0; b < shape.bands.size(); ++b) {
            const size_t parent = shape.parents[b];
            code(planes[static_cast<size_t>(p)], shape.bands[b], shape.Step(p, b),
                 parent < shape.bands.size() ? &classes[parent] : nullptr, shape.keeps[b] ? &classes[b] : nullptr);
        }
}

void EncodeStripe(const SRgbImage& image, int y0, const SStripeShape& shape, int levels, EBandLayout layout,
                  std::vector<uint8_t>& out)
{
    const int w = image.width;
    const std::array<int16_t*, kPlanes> planes = StripePlanes(w, shape);
    ForwardWaveletRows(planes.data(), kPlanes, w, shape.rows, levels, [&](int y, int16_t* const* rows) {
        FromRgb(image.pixels.data() + static_cast<size_t>(y0 + y) * image.RowBytes(), rows[0], rows[1], rows[2], w);
    });
    CRangeEncoder coder(out);
    ForEachBand(shape, planes,
                [&](int16_t* plane, const SSubband& band, int step, const SBandClasses* parent, SBandClasses* keep) {
                    EncodeBand(coder, plane, w, band, step, parent, layout, keep);
                });
    coder.Finish();
}

// The bands tile each plane, so every sample of the stripe is written.
void DecodeStripe(const uint8_t* payload, size_t size, const SStripeShape& shape, int levels, EBandLayout layout,
                  int y0, int w, const SPixelRows& image)
{
    const std::array<int16_t*, kPlanes> planes = StripePlanes(w, shape);
    CRangeDecoder coder(payload, size);
    ForEachBand(shape, planes,
                [&](int16_t* plane, const SSubband& band, int step, const SBandClasses* parent, SBandClasses* keep) {
                    DecodeBand(coder, plane, w, band, step, parent, layout, keep);
                });
    InverseWaveletRows(planes.data(), kPlanes, w, shape.rows, levels, [&](int y, const int16_t* const* rows) {
        ToRgb(rows[0], rows[1], rows[2], image.Row(y0 + y), w, image.blueFirst);
    });
}

// Below this many pixels a thread of its own costs more than it saves.
constexpr int64_t kPixelsPerThread = int64_t{1} << 18;

// Runs stripe(s) for each s in [0, count) on up to threads threads, the
// calling one among them, each taking the next stripe left. Where a thread
// cannot be started, those running take its share; what a helper throws
// (memory running out) is thrown on the calling thread once all are joined,
// as the calling thread's own decoding would throw it.
void ForEachStripe(int count, int threads, const std::function<void(int)>& stripe)
{
    std::atomic<int> next{0};
    auto run = [&] {
        for (int s = next.fetch_add(1); s < count; s = next.fetch_add(1))
            stripe(s);
    };
    std::vector<std::exception_ptr> failures(static_cast<size_t>(std::max(threads, 1)));
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(failures.size());
        for (size_t t = 1; t < failures.size(); ++t) {
            try {
                helpers.emplace_back([&, t] {
                    try {
                        run();
                    } catch (...) {
                        failures[t] = std::current_exception();
                    }
                });
            } catch (const std::system_error&) {
                break;
            }
        }
        run();
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

} // namespace

bool ValidImageSize(int width, int height)
{
    return width >= 1 && height >= 1 && width <= kMaxDimension && height <= kMaxDimension &&
           static_cast<int64_t>(width) * height <= kMaxPixels;
}

std::vector<uint8_t> EncodeWaveletStream(const SRgbImage& image, int quality)
{
    if (!ValidImageSize(image.width, image.height) || quality < kMinQuality || quality > kMaxQuality ||
        image.pixels.size() != image.RowBytes() * static_cast<size_t>(image.height))
        return {};
    const int w = image.width;
    const int h = image.height;
    const int rows = StripeRows(kVersion, h);
    const int stripes = (h + rows - 1) / rows;
    const int levels = WaveletLevels(w, rows);
    SStripeShape full = ShapeOf(w, rows, levels);
    for (int p = 0; p < kPlanes; ++p)
        for (const SSubband& band : full.bands)
            full.steps.push_back(QuantiserStep(quality, p, band));
    SStripeShape last = ShapeOf(w, h - (stripes - 1) * rows, levels);
    EBandLayout layout = EBandLayout::kZeroGroups;
    if (!TakeSteps(last, full) || !LayoutOf(kVersion, layout))
        return {};

    std::vector<uint8_t> out(kStreamHeaderSize + kPlanes * full.bands.size() * 2);
    std::memcpy(out.data(), kMagic, 4);
    out[4] = kVersion;
    out[5] = static_cast<uint8_t>(quality);
    Put16(&out[6], static_cast<uint32_t>(w));
    Put16(&out[8], static_cast<uint32_t>(h));
    out[10] = static_cast<uint8_t>(levels);
    out[11] = static_cast<uint8_t>(full.bands.size());
    for (size_t i = 0; i < full.steps.size(); ++i)
        Put16(&out[kStreamHeaderSize + 2 * i], static_cast<uint32_t>(full.steps[i]));
    const size_t table = out.size();
    out.resize(table + 4 * static_cast<size_t>(stripes - 1));
    for (int s = 0; s < stripes; ++s) {
        const size_t start = out.size();
        EncodeStripe(image, s * rows, s + 1 < stripes ? full : last, levels, layout, out);
        if (s + 1 < stripes)
            Put32(&out[table + 4 * static_cast<size_t>(s)], static_cast<uint32_t>(out.size() - start));
    }
    Put32(&out[12], static_cast<uint32_t>(out.size() - table));
    Put32(&out[kStreamCrcOffset], Crc32(out.data() + kStreamHeaderSize, out.size() - kStreamHeaderSize));
    return out;
}

bool DecodeWaveletStream(const uint8_t* data, size_t size, SRgbImage& image, int threads)
{
    return DecodeWaveletStream(
        data, size,
        [&image](int width, int height) {
            image.width = width;
            image.height = height;
            image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
            return std::optional<SPixelRows>(SPixelRows{image.pixels.data(), static_cast<ptrdiff_t>(image.RowBytes())});
        },
        threads);
}

bool DecodeWaveletStream(const uint8_t* data, size_t size, const PixelTarget& target, int threads)
{
    EBandLayout layout = EBandLayout::kZeroGroups;
    if (!data || size < kStreamHeaderSize || std::memcmp(data, kMagic, 4) != 0 || !LayoutOf(data[4], layout))
        return false;
    const int w = static_cast<int>(Get16(data + 6));
    const int h = static_cast<int>(Get16(data + 8));
    const int levels = data[10];
    if (!ValidImageSize(w, h) || levels > kMaxWaveletLevels)
        return false;
    const int rows = StripeRows(data[4], h);
    const int stripes = (h + rows - 1) / rows;
    SStripeShape full = ShapeOf(w, rows, levels);
    const size_t stepsSize = kPlanes * full.bands.size() * 2;
    const size_t tableSize = 4 * static_cast<size_t>(stripes - 1);
    const size_t payload = Get32(data + 12);
    if (data[11] != full.bands.size() || size - kStreamHeaderSize < stepsSize ||
        payload > size - kStreamHeaderSize - stepsSize || payload < tableSize ||
        Crc32(data + kStreamHeaderSize, stepsSize + payload) != Get32(data + kStreamCrcOffset))
        return false;
    for (size_t i = 0; i < kPlanes * full.bands.size(); ++i) {
        full.steps.push_back(static_cast<int>(Get16(data + kStreamHeaderSize + 2 * i)));
        if (full.steps.back() < 1)
            return false;
    }
    SStripeShape last = ShapeOf(w, h - (stripes - 1) * rows, levels);
    if (!TakeSteps(last, full))
        return false;
    // Where each stripe's coded bytes begin behind the table; the last
    // stripe takes what the others leave.
    const uint8_t* coded = data + kStreamHeaderSize + stepsSize;
    std::vector<size_t> starts(static_cast<size_t>(stripes) + 1, payload);
    starts[0] = tableSize;
    for (size_t s = 0; s + 1 < static_cast<size_t>(stripes); ++s) {
        const size_t length = Get32(coded + 4 * s);
        if (length > payload - starts[s])
            return false;
        starts[s + 1] = starts[s] + length;
    }

    // Nothing can fail from here on, so the picture is written in place,
    // into the caller's pixels when they are already there.
    const std::optional<SPixelRows> image = target(w, h);
    if (!image || !image->top)
        return false;
    // Asked once: the count is read from a file each time.
    static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int64_t running = std::min<int64_t>({threads, stripes, int64_t{w} * h / kPixelsPerThread, cores});
    ForEachStripe(stripes, static_cast<int>(std::max<int64_t>(running, 1)), [&](int s) {
        const auto at = static_cast<size_t>(s);
        DecodeStripe(coded + starts[at], starts[at + 1] - starts[at], s + 1 < stripes ? full : last, levels, layout,
                     s * rows, w, *image);
    });
    return true;
}
