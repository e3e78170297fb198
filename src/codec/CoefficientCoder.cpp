#include "codec/CoefficientCoder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kClasses = 8;
constexpr int kLengthContexts = kMaxMagnitudeBits + 1;

struct SBandModels {
    std::array<std::array<CBitModel, 3>, kClasses> zero;
    std::array<CBitModel, 9> sign;
    std::array<std::array<CBitModel, kLengthContexts>, kClasses> length;
    std::array<CBitModel, kLengthContexts> mantissa;
};

int ClassOf(int32_t activity)
{
    static constexpr int32_t kBounds[kClasses - 1] = {0, 2, 4, 7, 12, 20, 40};
    int c = 0;
    while (c < kClasses - 1 && activity > kBounds[c])
        ++c;
    return c;
}

int SignOf(int32_t v)
{
    return v > 0 ? 1 : (v < 0 ? 2 : 0);
}

// The band's samples with the neighbours of each one; samples outside the
// band count as 0.
struct SBandView {
    int32_t* origin;
    int stride;
    int width;

    int32_t& At(int x, int y) const { return origin[static_cast<ptrdiff_t>(y) * stride + x]; }
    int32_t Near(int x, int y) const { return x >= 0 && x < width && y >= 0 ? At(x, y) : 0; }
};

// The band one level coarser of the same kind, whose sample at (x / 2,
// y / 2) lies over the same place of the picture; coded before the band.
struct SParentView {
    const int32_t* origin = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;

    SParentView(const int32_t* plane, int planeStride, const SSubband* parent)
    {
        if (!parent)
            return;
        origin = plane + static_cast<ptrdiff_t>(parent->y) * planeStride + parent->x;
        stride = planeStride;
        width = parent->width;
        height = parent->height;
    }
    // 0, 1 or 2 for a parent of magnitude 0, 1 or more.
    int Class(int x, int y) const
    {
        if (!origin)
            return 0;
        const int32_t v = origin[static_cast<ptrdiff_t>(std::min(y / 2, height - 1)) * stride + std::min(x / 2, width - 1)];
        return v == 0 ? 0 : (v == 1 || v == -1 ? 1 : 2);
    }
};

// One coder for both directions: the encoder side hands in the value and
// writes it, the decoder side reads the decisions and returns the value.
template <class Io>
int32_t CodeValue(Io& io, SBandModels& m, const SBandView& view, int parent, int x, int y, int32_t value)
{
    const int32_t left = view.Near(x - 1, y);
    const int32_t up = view.Near(x, y - 1);
    const int32_t activity = 2 * (std::abs(left) + std::abs(up)) + std::abs(view.Near(x - 1, y - 1)) +
                             std::abs(view.Near(x + 1, y - 1));
    const int cls = ClassOf(activity);
    if (!io.Bit(m.zero[static_cast<size_t>(cls)][static_cast<size_t>(parent)], value != 0))
        return 0;
    const bool negative = io.Bit(m.sign[static_cast<size_t>(SignOf(left) * 3 + SignOf(up))], value < 0);
    // The magnitude is coded as n = |value|, n >= 1: first the position e of
    // its leading one, then the e bits below it.
    const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(std::abs(static_cast<int64_t>(value)), (1 << (kMaxMagnitudeBits + 1)) - 1));
    int bits = 0;
    while (n >> (bits + 1))
        ++bits;
    int e = 0;
    auto& lengths = m.length[static_cast<size_t>(cls)];
    while (e < kMaxMagnitudeBits && io.Bit(lengths[static_cast<size_t>(e)], e < bits))
        ++e;
    uint32_t magnitude = 1;
    if (e > 0) {
        magnitude = 2 | static_cast<uint32_t>(io.Bit(m.mantissa[static_cast<size_t>(e)], (n >> (e - 1)) & 1));
        if (e > 1)
            magnitude = magnitude << (e - 1) | io.Direct(n & ((1u << (e - 1)) - 1), e - 1);
    }
    const auto result = static_cast<int32_t>(magnitude);
    return negative ? -result : result;
}

struct SEncodeIo {
    CRangeEncoder& coder;
    bool Bit(CBitModel& model, bool bit)
    {
        coder.Encode(model, bit);
        return bit;
    }
    uint32_t Direct(uint32_t value, int bits)
    {
        coder.EncodeDirect(value, bits);
        return value;
    }
};

struct SDecodeIo {
    CRangeDecoder& coder;
    bool Bit(CBitModel& model, bool) { return coder.Decode(model) != 0; }
    uint32_t Direct(uint32_t, int bits) { return coder.DecodeDirect(bits); }
};

int32_t Median(int32_t a, int32_t b, int32_t c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// The prediction of a low-pass sample from its left, upper and upper-left
// neighbours.
int32_t Predict(const SBandView& v, int x, int y)
{
    if (y == 0)
        return x > 0 ? v.At(x - 1, 0) : 0;
    if (x == 0)
        return v.At(0, y - 1);
    const int32_t left = v.At(x - 1, y);
    const int32_t up = v.At(x, y - 1);
    const int32_t corner = v.At(x - 1, y - 1);
    return Median(left, up, left + up - corner);
}

} // namespace

void EncodeBand(CRangeEncoder& coder, const int32_t* plane, int stride, const SSubband& band, const SSubband* parent)
{
    // The encoder codes a copy, so that the low-pass band can be turned into
    // residuals without touching the caller's plane.
    std::vector<int32_t> copy(static_cast<size_t>(band.width) * static_cast<size_t>(band.height));
    for (int y = 0; y < band.height; ++y)
        std::copy_n(plane + static_cast<ptrdiff_t>(band.y + y) * stride + band.x, band.width,
                    copy.begin() + static_cast<ptrdiff_t>(y) * band.width);
    const SBandView view{copy.data(), band.width, band.width};
    if (band.kind == kBandLL)
        for (int y = band.height - 1; y >= 0; --y)
            for (int x = band.width - 1; x >= 0; --x)
                view.At(x, y) -= Predict(view, x, y);
    const SParentView parents(plane, stride, parent);
    auto models = std::make_unique<SBandModels>();
    SEncodeIo io{coder};
    for (int y = 0; y < band.height; ++y)
        for (int x = 0; x < band.width; ++x)
            CodeValue(io, *models, view, parents.Class(x, y), x, y, view.At(x, y));
}

void DecodeBand(CRangeDecoder& coder, int32_t* plane, int stride, const SSubband& band, const SSubband* parent)
{
    const SBandView view{plane + static_cast<ptrdiff_t>(band.y) * stride + band.x, stride, band.width};
    const SParentView parents(plane, stride, parent);
    auto models = std::make_unique<SBandModels>();
    SDecodeIo io{coder};
    for (int y = 0; y < band.height; ++y)
        for (int x = 0; x < band.width; ++x)
            view.At(x, y) = CodeValue(io, *models, view, parents.Class(x, y), x, y, 0);
    if (band.kind == kBandLL)
        for (int y = 0; y < band.height; ++y)
            for (int x = 0; x < band.width; ++x)
                view.At(x, y) = std::clamp(view.At(x, y) + Predict(view, x, y), -kWaveletLimit, kWaveletLimit);
}
