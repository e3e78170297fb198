#include "codec/WaveletStream.h"

#include "codec/CoefficientCoder.h"
#include "codec/Crc32.h"
#include "codec/LittleEndian.h"
#include "codec/RangeCoder.h"
#include "codec/VectorClones.h"
#include "codec/WaveletTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr uint8_t kMagic[4] = {'K', 'V', 'W', '5'};
// Version 1 codes every coefficient of the detail bands, version 2 skips
// their empty blocks, version 3 their empty strips and groups of blocks as
// well, version 4 takes signs and the bits below the leading ones as bits of
// even chance (CoefficientCoder.h); all are read.
constexpr uint8_t kFirstVersion = 1;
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

uint8_t Clamp8(int32_t v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// The colour transform of a row of pixels and its inverse.
KV_VECTOR_CLONES void FromRgb(const uint8_t* __restrict in, int16_t* __restrict ys, int16_t* __restrict us,
                              int16_t* __restrict vs, int count)
{
    for (int x = 0; x < count; ++x) {
        const int32_t r = in[3 * x];
        const int32_t g = in[3 * x + 1];
        const int32_t b = in[3 * x + 2];
        ys[x] = static_cast<int16_t>((r + 2 * g + b) >> 2);
        us[x] = static_cast<int16_t>(b - g);
        vs[x] = static_cast<int16_t>(r - g);
    }
}

KV_VECTOR_CLONES void ToRgb(const int16_t* __restrict ys, const int16_t* __restrict us, const int16_t* __restrict vs,
                            uint8_t* __restrict out, int count)
{
    for (int x = 0; x < count; ++x) {
        const int32_t g = ys[x] - ((us[x] + vs[x]) >> 2);
        out[3 * x] = Clamp8(vs[x] + g);
        out[3 * x + 1] = Clamp8(g);
        out[3 * x + 2] = Clamp8(us[x] + g);
    }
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
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::array<std::vector<int16_t>, kPlanes>& planes = Planes(count);
    const int levels = WaveletLevels(w, h);
    int16_t* const planeData[kPlanes] = {planes[0].data(), planes[1].data(), planes[2].data()};
    ForwardWaveletRows(planeData, kPlanes, w, h, levels, [&](int y, int16_t* const* rows) {
        FromRgb(image.pixels.data() + static_cast<size_t>(y) * image.RowBytes(), rows[0], rows[1], rows[2], w);
    });
    const std::vector<SSubband> bands = Subbands(w, h, levels);

    std::vector<uint8_t> out(kStreamHeaderSize + kPlanes * bands.size() * 2);
    std::memcpy(out.data(), kMagic, 4);
    out[4] = kVersion;
    out[5] = static_cast<uint8_t>(quality);
    Put16(&out[6], static_cast<uint32_t>(w));
    Put16(&out[8], static_cast<uint32_t>(h));
    out[10] = static_cast<uint8_t>(levels);
    out[11] = static_cast<uint8_t>(bands.size());
    const size_t payloadStart = out.size();

    const std::vector<bool> parents = Parents(bands);
    std::vector<SBandClasses>& classes = Classes(bands.size());
    CRangeEncoder coder(out);
    for (int p = 0; p < kPlanes; ++p) {
        int16_t* plane = planes[static_cast<size_t>(p)].data();
        for (size_t b = 0; b < bands.size(); ++b) {
            const int step = QuantiserStep(quality, p, bands[b]);
            Put16(&out[kStreamHeaderSize + (static_cast<size_t>(p) * bands.size() + b) * 2],
                  static_cast<uint32_t>(step));
            const size_t parent = Parent(bands, b);
            EncodeBand(coder, plane, w, bands[b], step, parent < bands.size() ? &classes[parent] : nullptr,
                       EBandLayout::kEvenBits, parents[b] ? &classes[b] : nullptr);
        }
    }
    coder.Finish();
    Put32(&out[12], static_cast<uint32_t>(out.size() - payloadStart));
    Put32(&out[kStreamCrcOffset], Crc32(out.data() + kStreamHeaderSize, out.size() - kStreamHeaderSize));
    return out;
}

bool DecodeWaveletStream(const uint8_t* data, size_t size, SRgbImage& image)
{
    EBandLayout layout = EBandLayout::kZeroGroups;
    if (!data || size < kStreamHeaderSize || std::memcmp(data, kMagic, 4) != 0 || !LayoutOf(data[4], layout))
        return false;
    const int w = static_cast<int>(Get16(data + 6));
    const int h = static_cast<int>(Get16(data + 8));
    const int levels = data[10];
    if (!ValidImageSize(w, h) || levels > kMaxWaveletLevels)
        return false;
    const std::vector<SSubband> bands = Subbands(w, h, levels);
    const size_t stepsSize = kPlanes * bands.size() * 2;
    const size_t payload = Get32(data + 12);
    if (data[11] != bands.size() || size - kStreamHeaderSize < stepsSize ||
        payload > size - kStreamHeaderSize - stepsSize ||
        Crc32(data + kStreamHeaderSize, stepsSize + payload) != Get32(data + kStreamCrcOffset))
        return false;

    auto stepOf = [&](int p, size_t b) {
        return static_cast<int>(Get16(data + kStreamHeaderSize + (static_cast<size_t>(p) * bands.size() + b) * 2));
    };
    for (int p = 0; p < kPlanes; ++p)
        for (size_t b = 0; b < bands.size(); ++b)
            if (stepOf(p, b) < 1)
                return false;

    // The bands tile each plane, so every sample is written.
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    const std::vector<bool> parents = Parents(bands);
    std::vector<SBandClasses>& classes = Classes(bands.size());
    std::array<std::vector<int16_t>, kPlanes>& planes = Planes(count);
    CRangeDecoder coder(data + kStreamHeaderSize + stepsSize, payload);
    for (int p = 0; p < kPlanes; ++p) {
        int16_t* plane = planes[static_cast<size_t>(p)].data();
        for (size_t b = 0; b < bands.size(); ++b) {
            const size_t parent = Parent(bands, b);
            DecodeBand(coder, plane, w, bands[b], stepOf(p, b), parent < bands.size() ? &classes[parent] : nullptr,
                       layout, parents[b] ? &classes[b] : nullptr);
        }
    }
    // Nothing can fail from here on, so the picture is written in place,
    // into the caller's pixels when they are already there.
    image.width = w;
    image.height = h;
    image.pixels.resize(count * 3);
    int16_t* const planeData[kPlanes] = {planes[0].data(), planes[1].data(), planes[2].data()};
    InverseWaveletRows(planeData, kPlanes, w, h, levels, [&](int y, const int16_t* const* rows) {
        ToRgb(rows[0], rows[1], rows[2], image.pixels.data() + static_cast<size_t>(y) * image.RowBytes(), w);
    });
    return true;
}
