#include "codec/WaveletStream.h"

#include "codec/CoefficientCoder.h"
#include "codec/Crc32.h"
#include "codec/LittleEndian.h"
#include "codec/RangeCoder.h"
#include "codec/WaveletTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr uint8_t kMagic[4] = {'K', 'V', 'W', '5'};
constexpr uint8_t kVersion = 1;
constexpr int kPlanes = 3;
constexpr int kMaxStep = 65535;

using Plane = std::vector<int32_t>;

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

template <class Visit>
void ForBand(Plane& plane, int stride, const SSubband& band, Visit visit)
{
    for (int y = band.y; y < band.y + band.height; ++y) {
        int32_t* row = plane.data() + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = band.x; x < band.x + band.width; ++x)
            visit(row[x]);
    }
}

// The band of the same kind one level coarser, coded before it; none for the
// low-pass band and the coarsest level's detail bands.
const SSubband* Parent(const std::vector<SSubband>& bands, size_t index)
{
    const SSubband& band = bands[index];
    if (band.kind == kBandLL)
        return nullptr;
    for (size_t i = 0; i < index; ++i)
        if (bands[i].kind == band.kind && bands[i].level == band.level + 1)
            return &bands[i];
    return nullptr;
}

int32_t Dequantise(int32_t q, int step)
{
    if (q == 0)
        return 0;
    const int64_t magnitude = std::abs(static_cast<int64_t>(q)) * step + ((3 * step + 4) >> 3);
    const auto clamped = static_cast<int32_t>(std::min<int64_t>(magnitude, kWaveletLimit));
    return q < 0 ? -clamped : clamped;
}

uint8_t Clamp8(int32_t v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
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
    std::array<Plane, kPlanes> planes;
    for (Plane& p : planes)
        p.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const int32_t r = image.pixels[3 * i];
        const int32_t g = image.pixels[3 * i + 1];
        const int32_t b = image.pixels[3 * i + 2];
        planes[0][i] = (r + 2 * g + b) >> 2;
        planes[1][i] = b - g;
        planes[2][i] = r - g;
    }
    const int levels = WaveletLevels(w, h);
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

    CRangeEncoder coder(out);
    for (int p = 0; p < kPlanes; ++p) {
        Plane& plane = planes[static_cast<size_t>(p)];
        ForwardWavelet(plane.data(), w, h, levels);
        for (size_t b = 0; b < bands.size(); ++b) {
            const int step = QuantiserStep(quality, p, bands[b]);
            Put16(&out[kStreamHeaderSize + (static_cast<size_t>(p) * bands.size() + b) * 2], static_cast<uint32_t>(step));
            if (step > 1)
                ForBand(plane, w, bands[b], [step](int32_t& v) { v /= step; });
        }
        for (size_t b = 0; b < bands.size(); ++b)
            EncodeBand(coder, plane.data(), w, bands[b], Parent(bands, b));
    }
    coder.Finish();
    Put32(&out[12], static_cast<uint32_t>(out.size() - payloadStart));
    Put32(&out[kStreamCrcOffset], Crc32(out.data() + kStreamHeaderSize, out.size() - kStreamHeaderSize));
    return out;
}

bool DecodeWaveletStream(const uint8_t* data, size_t size, SRgbImage& image)
{
    if (!data || size < kStreamHeaderSize || std::memcmp(data, kMagic, 4) != 0 || data[4] != kVersion)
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

    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::array<Plane, kPlanes> planes;
    CRangeDecoder coder(data + kStreamHeaderSize + stepsSize, payload);
    for (int p = 0; p < kPlanes; ++p) {
        Plane& plane = planes[static_cast<size_t>(p)];
        plane.assign(count, 0);
        for (size_t b = 0; b < bands.size(); ++b)
            DecodeBand(coder, plane.data(), w, bands[b], Parent(bands, b));
        for (size_t b = 0; b < bands.size(); ++b) {
            const int step = static_cast<int>(Get16(data + kStreamHeaderSize + (static_cast<size_t>(p) * bands.size() + b) * 2));
            if (step < 1)
                return false;
            ForBand(plane, w, bands[b], [step](int32_t& v) { v = Dequantise(v, step); });
        }
        InverseWavelet(plane.data(), w, h, levels);
    }
    SRgbImage decoded;
    decoded.width = w;
    decoded.height = h;
    decoded.pixels.resize(count * 3);
    for (size_t i = 0; i < count; ++i) {
        const int32_t y = planes[0][i];
        const int32_t u = planes[1][i];
        const int32_t v = planes[2][i];
        const int32_t g = y - ((u + v) >> 2);
        decoded.pixels[3 * i] = Clamp8(v + g);
        decoded.pixels[3 * i + 1] = Clamp8(g);
        decoded.pixels[3 * i + 2] = Clamp8(u + g);
    }
    image = std::move(decoded);
    return true;
}
