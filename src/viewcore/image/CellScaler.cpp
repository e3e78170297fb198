#include "viewcore/image/CellScaler.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Pixels are read as four bytes into the low end of a word and written a
// byte at a time, blue first: the order of a 32-bit 0xFFRRGGBB pixel in
// memory on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "the pixels are read and written as little-endian bytes");

namespace {

// GCC's and clang's vector types: each pass is written as 16-bit arithmetic
// on eight lanes at a time, which every machine's vector unit does (SSE2
// has no 32-bit multiply).
typedef uint16_t U16x8 __attribute__((vector_size(16)));
typedef uint8_t U8x16 __attribute__((vector_size(16)));
typedef uint8_t U8x8 __attribute__((vector_size(8)));
typedef uint64_t U64x2 __attribute__((vector_size(16)));

// The first or the second eight bytes as 16-bit lanes: interleaved with zero
// bytes, which on a little-endian machine is the widening.
inline U16x8 Low(U8x16 bytes)
{
    const U8x16 zero{};
    const U8x16 wide = __builtin_shufflevector(bytes, zero, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    U16x8 lanes;
    std::memcpy(&lanes, &wide, sizeof lanes);
    return lanes;
}

inline U16x8 High(U8x16 bytes)
{
    const U8x16 zero{};
    const U8x16 wide =
        __builtin_shufflevector(bytes, zero, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    U16x8 lanes;
    std::memcpy(&lanes, &wide, sizeof lanes);
    return lanes;
}

// The four bytes at each of two places, as the first eight of sixteen.
inline U8x16 TwoPixels(const uint8_t* left, const uint8_t* right)
{
    uint32_t a, b;
    std::memcpy(&a, left, 4);
    std::memcpy(&b, right, 4);
    const U64x2 both = {uint64_t(a) | uint64_t(b) << 32, 0};
    U8x16 bytes;
    std::memcpy(&bytes, &both, sizeof bytes);
    return bytes;
}

// (a x (256 - weight) + b x weight + 128) / 256 for count bytes: below
// 65536 before the shift, as the two weights add up to 256.
void BlendRows(const uint8_t* a, const uint8_t* b, uint32_t weight, uint8_t* out, size_t count)
{
    const uint16_t wb = uint16_t(weight);
    const uint16_t wa = uint16_t(256 - weight);
    const U16x8 wa8 = U16x8{} + wa;
    const U16x8 wb8 = U16x8{} + wb;
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        U8x16 u, l;
        std::memcpy(&u, a + i, sizeof u);
        std::memcpy(&l, b + i, sizeof l);
        const U8x8 low = __builtin_convertvector((Low(u) * wa8 + Low(l) * wb8 + 128) >> 8, U8x8);
        const U8x8 high = __builtin_convertvector((High(u) * wa8 + High(l) * wb8 + 128) >> 8, U8x8);
        std::memcpy(out + i, &low, sizeof low);
        std::memcpy(out + i + 8, &high, sizeof high);
    }
    for (; i < count; ++i)
        out[i] = uint8_t((a[i] * uint32_t(wa) + b[i] * uint32_t(wb) + 128) >> 8);
}

} // namespace

void CCellScaler::Steps(std::vector<SStep>& steps, int source, int target)
{
    steps.resize(size_t(target));
    // Centres aligned: target pixel t samples source position
    // (t + 0.5) * source / target - 0.5, in 1/256 steps.
    for (int t = 0; t < target; ++t) {
        const int64_t position = (int64_t(2 * t + 1) * source * 256) / (2 * int64_t(target)) - 128;
        const int64_t clamped = std::clamp<int64_t>(position, 0, int64_t(source - 1) * 256);
        SStep& step = steps[size_t(t)];
        step.first = int(clamped >> 8);
        step.weight = uint32_t(clamped & 255);
        step.second = std::min(step.first + 1, source - 1);
        if (step.second == step.first)
            step.weight = 0;
    }
}

void CCellScaler::MakePairs(int sourceWidth, int width, int pixelBytes)
{
    // Four bytes read at a 24-bit sample pass its pixel by one byte: only
    // samples before the row's last pixel are read so. The columns grow to
    // the right.
    int paired = 0;
    while (paired < width && (pixelBytes == 4 || m_columns[size_t(paired)].second <= sourceWidth - 2))
        ++paired;
    m_pairedColumns = paired & ~1;
    m_pairs.resize(size_t(m_pairedColumns / 2));
    for (int x = 0; x < m_pairedColumns; x += 2) {
        SPair& pair = m_pairs[size_t(x / 2)];
        for (int k = 0; k < 2; ++k) {
            const SStep& step = m_columns[size_t(x + k)];
            pair.offsets[2 * k] = uint32_t(pixelBytes * step.first);
            pair.offsets[2 * k + 1] = uint32_t(pixelBytes * step.second);
            for (int lane = 0; lane < 4; ++lane) {
                pair.first[4 * k + lane] = lane < 3 ? uint16_t(256 - step.weight) : 0;
                pair.second[4 * k + lane] = lane < 3 ? uint16_t(step.weight) : 0;
            }
        }
    }
}

void CCellScaler::Across(const uint8_t* row, uint32_t* out, int clipWidth) const
{
    const U8x8 opaque = {0, 0, 0, 255, 0, 0, 0, 255};
    const int paired = std::min(m_pairedColumns, clipWidth & ~1);
    const SPair* pair = m_pairs.data();
    int x = 0;
    for (; x < paired; x += 2, ++pair) {
        const U8x16 a = TwoPixels(row + pair->offsets[0], row + pair->offsets[2]);
        const U8x16 b = TwoPixels(row + pair->offsets[1], row + pair->offsets[3]);
        U16x8 wa, wb;
        std::memcpy(&wa, pair->first, sizeof wa);
        std::memcpy(&wb, pair->second, sizeof wb);
        const U8x8 pixels = __builtin_convertvector((Low(a) * wa + Low(b) * wb + 128) >> 8, U8x8) | opaque;
        std::memcpy(out + x, &pixels, sizeof pixels);
    }
    // The last columns (and an odd one) a pixel at a time.
    for (; x < clipWidth; ++x) {
        const SStep& s = m_columns[size_t(x)];
        const uint8_t* a = row + m_pixelBytes * s.first;
        const uint8_t* b = row + m_pixelBytes * s.second;
        const uint32_t wa = 256 - s.weight;
        uint32_t pixel = 0xFF000000u;
        for (int c = 0; c < 3; ++c)
            pixel |= ((a[c] * wa + b[c] * s.weight + 128) >> 8) << (8 * c);
        out[x] = pixel;
    }
}

bool CCellScaler::Scale(const uint8_t* const* rows, int sourceWidth, int sourceHeight, uint32_t* target, int stride,
                        int width, int height, int clipWidth, int clipHeight, int pixelBytes)
{
    if (sourceWidth < 1 || sourceHeight < 1 || width < 1 || height < 1 || !target ||
        (pixelBytes != 3 && pixelBytes != 4))
        return false;
    clipWidth = std::clamp(clipWidth, 0, width);
    clipHeight = std::clamp(clipHeight, 0, height);

    if (sourceWidth == width && sourceHeight == height) {
        for (int y = 0; y < clipHeight; ++y) {
            uint32_t* out = target + size_t(y) * size_t(stride);
            const uint8_t* in = rows[y];
            if (!in) {
                std::fill(out, out + clipWidth, 0xFF000000u);
                continue;
            }
            // Four bytes at a time where the row goes on past the pixel.
            const int wide = pixelBytes == 4 ? clipWidth : clipWidth - 1;
            int x = 0;
            for (; x < wide; ++x, in += pixelBytes) {
                uint32_t pixel;
                std::memcpy(&pixel, in, 4);
                out[x] = pixel | 0xFF000000u;
            }
            for (; x < clipWidth; ++x, in += 3)
                out[x] = 0xFF000000u | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
        }
        return true;
    }

    if (sourceWidth != m_sourceWidth || width != m_width || pixelBytes != m_pixelBytes) {
        Steps(m_columns, sourceWidth, width);
        MakePairs(sourceWidth, width, pixelBytes);
    }
    if (sourceHeight != m_sourceHeight || height != m_height)
        Steps(m_rows, sourceHeight, height);
    m_sourceWidth = sourceWidth;
    m_sourceHeight = sourceHeight;
    m_width = width;
    m_height = height;
    m_pixelBytes = pixelBytes;
    const size_t rowBytes = size_t(sourceWidth) * size_t(pixelBytes);
    m_blended.resize(rowBytes);
    m_black.assign(rowBytes, 0);
    if (clipWidth == 0)
        return true;
    // The source bytes the clipped columns read, with the pixel after the
    // last (the fourth byte of a 24-bit read), so that no byte read is stale.
    const size_t from = size_t(m_columns[0].first) * size_t(pixelBytes);
    const size_t to = std::min(rowBytes, size_t(m_columns[size_t(clipWidth) - 1].second + 2) * size_t(pixelBytes));

    for (int y = 0; y < clipHeight; ++y) {
        const SStep& r = m_rows[size_t(y)];
        const uint8_t* upper = rows[r.first] ? rows[r.first] : m_black.data();
        const uint8_t* lower = rows[r.second] ? rows[r.second] : m_black.data();
        // A row blended with itself is itself (a doubled field's rows).
        const uint8_t* row = upper;
        if (r.weight != 0 && lower != upper) {
            BlendRows(upper + from, lower + from, r.weight, m_blended.data() + from, to - from);
            row = m_blended.data();
        }
        Across(row, target + size_t(y) * size_t(stride), clipWidth);
    }
    return true;
}
