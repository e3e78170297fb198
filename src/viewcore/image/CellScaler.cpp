#include "viewcore/image/CellScaler.h"

#include "codec/VectorClones.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#ifdef KV_HAVE_AVX2
#include <immintrin.h>
#endif

// Pixels are read as four bytes into the low end of a word and written a
// byte at a time, blue first: the order of a 32-bit 0xFFRRGGBB pixel in
// memory on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "the pixels are read and written as little-endian bytes");

namespace {

// How many target rows ahead the source rows are asked for.
constexpr int kRowsAhead = 2;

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

#ifdef KV_HAVE_AVX2

// The same arithmetic 32 bytes at a time, as a + (((b - a) x weight + 128)
// >> 8): (a x 256 + (b - a) x weight + 128) >> 8 with a x 256 taken out of
// the shift, which is whole. The rounding multiply (x y + 2^14) >> 15 with y
// = 128 x weight (at most 32640) is that shift of the difference's product,
// floored as the shift floors.
KV_AVX2 inline __m256i BlendLanes(__m256i a, __m256i b, __m256i weight)
{
    return _mm256_add_epi16(a, _mm256_mulhrs_epi16(_mm256_sub_epi16(b, a), weight));
}

// The even bytes and the odd ones are blended as 16-bit lanes apart, taken
// out and put back by masks and shifts, so that no byte is shuffled.
KV_AVX2 inline void Blend32(const uint8_t* a, const uint8_t* b, __m256i weight, uint8_t* out)
{
    const __m256i even = _mm256_set1_epi16(0x00FF);
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    const __m256i low = BlendLanes(_mm256_and_si256(u, even), _mm256_and_si256(l, even), weight);
    const __m256i high = BlendLanes(_mm256_srli_epi16(u, 8), _mm256_srli_epi16(l, 8), weight);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_or_si256(low, _mm256_slli_epi16(high, 8)));
}

// A row's last bytes are the last 32 again, overlapping the ones before, so
// that the row never leaves the AVX2 code: legacy SSE code run with the
// upper halves of the registers in use stalls.
KV_AVX2 void BlendRowsAvx2(const uint8_t* a, const uint8_t* b, uint32_t weight, uint8_t* out, size_t count)
{
    if (count < 32) {
        _mm256_zeroupper();
        BlendRows(a, b, weight, out, count);
        return;
    }
    const __m256i w = _mm256_set1_epi16(short(128 * weight));
    size_t i = 0;
    for (; i + 32 <= count; i += 32)
        Blend32(a + i, b + i, w, out + i);
    if (i < count)
        Blend32(a + count - 32, b + count - 32, w, out + count - 32);
}

// The eight bytes at each of two places, in the low and high half.
KV_AVX2 inline __m128i TwoSamplePairs(const uint8_t* a, const uint8_t* b)
{
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(b)));
}

// The samples as signed bytes: each less 128.
KV_AVX2 inline __m256i Signed(__m256i samples)
{
    return _mm256_xor_si256(samples, _mm256_set1_epi8(char(0x80)));
}

// The samples (signed) the shuffle puts side by side, each colour's pair
// weighed: four pixels' (blue, green, red, 0), less 128, as 16-bit lanes.
// The multiply of bytes takes one operand unsigned and the other signed:
// the weights (256 - weight, weight) are the unsigned one. A colour's
// weighed pair is then its sum less 32768, within 16 bits, and the rounding
// multiply by 128 is its (+ 128) >> 8. Every pixel is the portable
// arithmetic's.
KV_AVX2 inline __m256i WeighPairs(__m256i samples, const __m256i* spread, const __m256i* weights)
{
    return _mm256_mulhrs_epi16(
        _mm256_maddubs_epi16(_mm256_load_si256(weights), _mm256_shuffle_epi8(samples, _mm256_load_si256(spread))),
        _mm256_set1_epi16(128));
}

// Pixels (0, 1 | 4, 5) and (2, 3 | 6, 7) packed in their order: the last
// xor puts the 128 back and makes the fourth byte (0) opaque.
KV_AVX2 inline void StoreEight(__m256i p0145, __m256i p2367, uint32_t* out)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_xor_si256(_mm256_packs_epi16(p0145, p2367), _mm256_set1_epi32(int(0xFF808080u))));
}

// Eight target pixels an eight. Each pixel's two samples are the eight
// bytes from its first one, loaded two pixels to a half; a shuffle puts
// each colour's two side by side.
KV_AVX2 void AcrossAvx2(const uint8_t* row, const uint8_t* eights, size_t eightSize, int count, uint32_t* out)
{
    for (int x = 0; x < count; x += 8, eights += eightSize) {
        const auto o = [eights](int k) {
            uint32_t offset;
            std::memcpy(&offset, eights + 4 * k, 4);
            return offset;
        };
        const __m256i* tables = reinterpret_cast<const __m256i*>(eights + 32);
        const __m256i ab = _mm256_inserti128_si256(_mm256_castsi128_si256(TwoSamplePairs(row + o(0), row + o(1))),
                                                   TwoSamplePairs(row + o(2), row + o(3)), 1);
        const __m256i cd = _mm256_inserti128_si256(_mm256_castsi128_si256(TwoSamplePairs(row + o(4), row + o(5))),
                                                   TwoSamplePairs(row + o(6), row + o(7)), 1);
        StoreEight(WeighPairs(Signed(ab), tables, tables + 2), WeighPairs(Signed(cd), tables + 1, tables + 3), out + x);
    }
}

// Eight target pixels an eight, of 24-bit pixels, where the picture is
// enlarged: the samples of four target pixels lie in one sixteen-byte
// window, so one load a four (the first four in the low half, the next in
// the high) and one shuffle a pair of pixels.
KV_AVX2 void EnlargeAvx2(const uint8_t* row, const uint8_t* eights, size_t eightSize, int count, uint32_t* out)
{
    for (int x = 0; x < count; x += 8, eights += eightSize) {
        uint32_t low, high;
        std::memcpy(&low, eights, 4);
        std::memcpy(&high, eights + 4, 4);
        const __m256i samples = Signed(_mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + low))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + high)), 1));
        const __m256i* tables = reinterpret_cast<const __m256i*>(eights + 32);
        StoreEight(WeighPairs(samples, tables, tables + 2), WeighPairs(samples, tables + 1, tables + 3), out + x);
    }
}

#endif

// Target row y, just written, into its row of copy where there is one.
inline void CopyRow(const uint32_t* row, uint32_t* copy, int copyStride, int y, int count)
{
    if (copy)
        std::memcpy(copy + size_t(y) * size_t(copyStride), row, size_t(count) * 4);
}

} // namespace

CCellScaler::CCellScaler()
{
    if (Runs(EKernels::Avx2))
        m_kernels = EKernels::Avx2;
}

bool CCellScaler::Runs(EKernels kernels)
{
    return kernels == EKernels::Portable || (kernels == EKernels::Avx2 && HasAvx2());
}

bool CCellScaler::UseKernels(EKernels kernels)
{
    if (!Runs(kernels))
        return false;
    if (kernels != m_kernels)
        m_sourceWidth = -1; // the tables are made again for the other kernels
    m_kernels = kernels;
    return true;
}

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

void CCellScaler::PairSamples(SEight& eight, int x, const int (&nearer)[8], int pixelBytes) const
{
    // The kernels read the tables at these byte offsets.
    static_assert(offsetof(SEight, spread) == 32 && offsetof(SEight, weights) == 96 && sizeof(SEight) == 160);
    // Register k holds pixels 2k and 2k + 1 in its low half and 2k + 4 and
    // 2k + 5 in its high one, eight bytes a pixel: its nearer and other
    // sample of each colour, then two zero bytes. A pixel at a sample takes
    // that sample twice, weighed half and half, as 256 does not fit a byte.
    for (int k = 0; k < 2; ++k)
        for (int half = 0; half < 2; ++half)
            for (int n = 0; n < 2; ++n) {
                const int pixel = 4 * half + 2 * k + n;
                const SStep& step = m_columns[size_t(x + pixel)];
                const int lane = 16 * half + 8 * n;
                const int other = nearer[pixel] + (step.weight != 0 ? pixelBytes : 0);
                const uint8_t weight = step.weight != 0 ? uint8_t(step.weight) : 128;
                const uint8_t rest = step.weight != 0 ? uint8_t(256 - step.weight) : 128;
                for (int colour = 0; colour < 4; ++colour) {
                    uint8_t* spread = eight.spread[k] + lane + 2 * colour;
                    uint8_t* weights = eight.weights[k] + lane + 2 * colour;
                    spread[0] = colour < 3 ? uint8_t(nearer[pixel] + colour) : 0x80;
                    spread[1] = colour < 3 ? uint8_t(other + colour) : 0x80;
                    weights[0] = colour < 3 ? rest : 0;
                    weights[1] = colour < 3 ? weight : 0;
                }
            }
}

void CCellScaler::MakeOctets(int sourceWidth, int pixelBytes)
{
    m_octets.clear();
    m_octetColumns = 0;
    if (m_kernels != EKernels::Avx2)
        return;
    // Eight bytes from the first sample stay inside the row up to the
    // sample sourceWidth - 3 (24-bit) or sourceWidth - 2 (32-bit); the
    // second is then the next pixel.
    const int lastFirst = sourceWidth - (pixelBytes == 4 ? 2 : 3);
    int columns = 0;
    while (columns < int(m_columns.size()) && m_columns[size_t(columns)].first <= lastFirst)
        ++columns;
    m_octetColumns = columns & ~7;
    m_octets.resize(size_t(m_octetColumns / 8));
    // The kernel loads columns 0, 1, 4, 5 into one register and 2, 3, 6, 7
    // into the other, each pixel's samples eight bytes into its half.
    constexpr int kLoadOrder[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    constexpr int kNearer[8] = {0, 8, 0, 8, 0, 8, 0, 8};
    for (int x = 0; x < m_octetColumns; x += 8) {
        SEight& octet = m_octets[size_t(x / 8)];
        for (int k = 0; k < 8; ++k)
            octet.offsets[k] = uint32_t(pixelBytes * m_columns[size_t(x + kLoadOrder[k])].first);
        PairSamples(octet, x, kNearer, pixelBytes);
    }
}

void CCellScaler::MakeWindows(int sourceWidth, int pixelBytes)
{
    m_windows.clear();
    m_windowColumns = 0;
    const int rowBytes = 3 * sourceWidth;
    if (m_kernels != EKernels::Avx2 || pixelBytes != 3 || rowBytes < 16)
        return;
    // A four's window starts at its first pixel's nearer sample, or sixteen
    // bytes before the row's end where that would pass it; the four fits
    // where the other sample of its last pixel lies in the window too. The
    // windows stop at the first eight that is not two such.
    const auto window = [&](int column) { return std::min(3 * m_columns[size_t(column)].first, rowBytes - 16); };
    const auto fits = [&](int column) { return 3 * m_columns[size_t(column) + 3].second + 2 - window(column) <= 15; };
    int columns = 0;
    while (columns + 8 <= int(m_columns.size()) && fits(columns) && fits(columns + 4))
        columns += 8;
    m_windowColumns = columns;
    m_windows.resize(size_t(columns / 8));
    for (int x = 0; x < columns; x += 8) {
        SEight& windows = m_windows[size_t(x / 8)];
        int nearer[8];
        for (int half = 0; half < 2; ++half) {
            windows.offsets[half] = uint32_t(window(x + 4 * half));
            for (int n = 0; n < 4; ++n)
                nearer[4 * half + n] = 3 * m_columns[size_t(x + 4 * half + n)].first - window(x + 4 * half);
        }
        PairSamples(windows, x, nearer, 3);
    }
}

void CCellScaler::Across(const uint8_t* row, uint32_t* out, int clipWidth) const
{
    const U8x8 opaque = {0, 0, 0, 255, 0, 0, 0, 255};
    int x = 0;
#ifdef KV_HAVE_AVX2
    if (m_kernels == EKernels::Avx2) {
        x = std::min(m_windowColumns, clipWidth & ~7);
        EnlargeAvx2(row, reinterpret_cast<const uint8_t*>(m_windows.data()), sizeof(SEight), x, out);
        const int octets = std::min(m_octetColumns, clipWidth & ~7);
        if (octets > x)
            AcrossAvx2(row, reinterpret_cast<const uint8_t*>(m_octets.data() + x / 8), sizeof(SEight), octets - x,
                       out + x);
        x = std::max(x, octets);
    }
#endif
    const int paired = std::min(m_pairedColumns, clipWidth & ~1);
    const SPair* pair = m_pairs.data() + x / 2;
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
                        int width, int height, int clipWidth, int clipHeight, int pixelBytes, uint32_t* copy,
                        int copyStride)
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
                CopyRow(out, copy, copyStride, y, clipWidth);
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
            CopyRow(out, copy, copyStride, y, clipWidth);
        }
        return true;
    }

    if (sourceWidth != m_sourceWidth || width != m_width || pixelBytes != m_pixelBytes) {
        Steps(m_columns, sourceWidth, width);
        MakePairs(sourceWidth, width, pixelBytes);
        MakeOctets(sourceWidth, pixelBytes);
        MakeWindows(sourceWidth, pixelBytes);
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

    // The source rows up to those of the target row a few on are asked for
    // ahead of their reads: a picture just decoded on another processor is
    // in that one's cache, and the rows (bottom-up, or two fields in turn)
    // are too short a run each for this processor to see where the reads
    // go. Each row is asked for once. Only where rows are dropped: an
    // enlarged picture reads each row for one target row or two, so its
    // reads keep pace without, and a whole row asked for at once stalls on
    // the processor's outstanding misses for longer than its reads take.
    const bool askAhead = sourceHeight > height;
    int requested = -1;
    for (int y = 0; y < clipHeight; ++y) {
        const int ahead = askAhead ? m_rows[size_t(std::min(y + kRowsAhead, clipHeight - 1))].second : -1;
        for (; requested < ahead; ++requested)
            if (const uint8_t* row = rows[requested + 1])
                for (size_t at = from; at < to; at += 64)
                    __builtin_prefetch(row + at);
        const SStep& r = m_rows[size_t(y)];
        const uint8_t* upper = rows[r.first] ? rows[r.first] : m_black.data();
        const uint8_t* lower = rows[r.second] ? rows[r.second] : m_black.data();
        // A row blended with itself is itself (a doubled field's rows).
        const uint8_t* row = upper;
        if (r.weight != 0 && lower != upper) {
#ifdef KV_HAVE_AVX2
            if (m_kernels == EKernels::Avx2)
                BlendRowsAvx2(upper + from, lower + from, r.weight, m_blended.data() + from, to - from);
            else
#endif
                BlendRows(upper + from, lower + from, r.weight, m_blended.data() + from, to - from);
            row = m_blended.data();
        }
        uint32_t* out = target + size_t(y) * size_t(stride);
        Across(row, out, clipWidth);
        CopyRow(out, copy, copyStride, y, clipWidth);
    }
    return true;
}
