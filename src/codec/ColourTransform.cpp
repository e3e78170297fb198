/*
 * Turns rows of interleaved three-byte pixels into three rows of 16-bit samples and back. FromRgb
 * and ToRgb let the AVX2 form, where it is built in and the processor has it, take whole groups of
 * sixteen pixels; it returns how many it did, and the portable form carries on from there to the
 * end of the row. One row can thus pass through both forms, so a change to the rounding or
 * clamping of one must be made in the other too.
 */
#include "codec/ColourTransform.h"

#include "codec/VectorClones.h"

#include <algorithm>

#ifdef KV_HAVE_AVX2
#include <immintrin.h>
#endif

namespace {

uint8_t Clamp8(int32_t v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

#ifdef KV_HAVE_AVX2
// Sixteen pixels a step: the bytes of each colour gathered from the three
// blocks of 16 bytes by byte shuffles, or spread into them. kSpread[c][k]
// picks, for block k, the bytes of colour c that land in it (-1: none);
// gathering takes the same positions the other way round.
alignas(16) constexpr int8_t kSpread[3][3][16] = {{{0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5},
                                                   {-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1},
                                                   {-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1}},
                                                  {{-1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1},
                                                   {5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10},
                                                   {-1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1}},
                                                  {{-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1},
                                                   {-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1},
                                                   {10, -1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15}}};
// kGather[c][k] puts the bytes of colour c found in block k at their pixels' places. Red of pixel
// 6 is byte 18 of the group, which is byte 2 of the second block, so kGather[0][1][6] is 2 and,
// the other way round, kSpread[0][1][2] is 6.
alignas(16) constexpr int8_t kGather[3][3][16] = {{{0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
                                                   {-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1},
                                                   {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13}},
                                                  {{1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
                                                   {-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1},
                                                   {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14}},
                                                  {{2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
                                                   {-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1},
                                                   {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15}}};

// An order of -1 yields a zero byte, which is what lets the callers join three shuffled blocks
// with a plain OR. The order must lie on a 16-byte boundary, as the aligned load requires; hence
// the alignas of both tables.
KV_AVX2 __m128i Shuffle(__m128i bytes, const int8_t* order)
{
    return _mm_shuffle_epi8(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(order)));
}

// One colour of sixteen pixels, widened to 16 bits.
KV_AVX2 __m256i Gather(__m128i first, __m128i second, __m128i third, const int8_t (&order)[3][16])
{
    // The bytes are widened with zeros, so 128 to 255 stay positive in the signed 16-bit sums that
    // follow.
    return _mm256_cvtepu8_epi16(
        _mm_or_si128(_mm_or_si128(Shuffle(first, order[0]), Shuffle(second, order[1])), Shuffle(third, order[2])));
}

// The block of 16 bytes of the pixels of three colours.
KV_AVX2 __m128i Spread(const __m128i (&colours)[3], int block)
{
    return _mm_or_si128(_mm_or_si128(Shuffle(colours[0], kSpread[0][block]), Shuffle(colours[1], kSpread[1][block])),
                        Shuffle(colours[2], kSpread[2][block]));
}

// Returns the number of pixels done, a multiple of sixteen. Each step reads exactly 48 bytes, so
// nothing beyond the row's 3 x count bytes is touched.
KV_AVX2 int FromRgbAvx2(const uint8_t* in, int16_t* ys, int16_t* us, int16_t* vs, int count)
{
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m128i* pixels = reinterpret_cast<const __m128i*>(in + 3 * x);
        const __m128i first = _mm_loadu_si128(pixels);
        const __m128i second = _mm_loadu_si128(pixels + 1);
        const __m128i third = _mm_loadu_si128(pixels + 2);
        const __m256i r = Gather(first, second, third, kGather[0]);
        const __m256i g = Gather(first, second, third, kGather[1]);
        const __m256i b = Gather(first, second, third, kGather[2]);
        // The sum is at most 4 x 255 = 1020, far within 16 bits, and is shifted once at the end so
        // that it rounds as the portable form does.
        const __m256i y = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(r, b), _mm256_add_epi16(g, g)), 2);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(ys + x), y);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(us + x), _mm256_sub_epi16(b, g));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(vs + x), _mm256_sub_epi16(r, g));
    }
    return x;
}

// The low 16 bytes of sixteen samples, each held within 0..255.
KV_AVX2 __m128i Bytes(__m256i samples)
{
    // The pack works within each 128-bit half and leaves the 8-byte groups as low, low, high,
    // high. 0xD8 reorders them to 0, 2, 1, 3, which brings the sixteen samples in order into the
    // lower half. The pack's unsigned saturation does the work of Clamp8.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(samples, samples), 0xD8);
    return _mm256_castsi256_si128(packed);
}

KV_AVX2 int ToRgbAvx2(const int16_t* ys, const int16_t* us, const int16_t* vs, uint8_t* out, int count, bool blueFirst)
{
    const __m256i one = _mm256_set1_epi16(1);
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ys + x));
        const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(us + x));
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(vs + x));
        // (u + v) >> 2 without leaving 16 bits: halve each first and add
        // back the carry of their low bits.
        const __m256i halves = _mm256_add_epi16(_mm256_srai_epi16(u, 1), _mm256_srai_epi16(v, 1));
        // With u = 3 and v = 1 the halves are 1 and 0, the carry adds 1, and 2 >> 1 = 1 equals (3
        // + 1) >> 2; without the carry the result would be 0.
        const __m256i quarter =
            _mm256_srai_epi16(_mm256_add_epi16(halves, _mm256_and_si256(_mm256_and_si256(u, v), one)), 1);
        // Should g saturate at 32767, a v or u of at least -32512 still leaves a sum of 255 or
        // more, which packs to 255 as the exact sum would. At -32768 the sum is at most -256 and
        // packs to 0. This is where the 255 in kMaxColourSample comes from.
        const __m256i g = _mm256_subs_epi16(y, quarter);
        const __m128i red = Bytes(_mm256_adds_epi16(v, g));
        const __m128i blue = Bytes(_mm256_adds_epi16(u, g));
        // The order here is the order of the bytes in memory; green is in the middle either way.
        const __m128i colours[3] = {blueFirst ? blue : red, Bytes(g), blueFirst ? red : blue};
        __m128i* pixels = reinterpret_cast<__m128i*>(out + 3 * x);
        _mm_storeu_si128(pixels, Spread(colours, 0));
        _mm_storeu_si128(pixels + 1, Spread(colours, 1));
        _mm_storeu_si128(pixels + 2, Spread(colours, 2));
    }
    return x;
}
#endif

} // namespace

// The sum R + 2G + B equals 4G + U + V, so Y is exactly G + ((U + V) >> 2) and the inverse can
// recover G without loss. For 200, 100, 50: Y = 450 >> 2 = 112, U = -50, V = 100; back again, G =
// 112 - (50 >> 2) = 100, R = 200 and B = 50. The rows must not overlap, as __restrict promises.
void FromRgbPortable(const uint8_t* __restrict in, int16_t* __restrict ys, int16_t* __restrict us,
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

void ToRgbPortable(const int16_t* __restrict ys, const int16_t* __restrict us, const int16_t* __restrict vs,
                   uint8_t* __restrict out, int count, bool blueFirst)
{
    const int first = blueFirst ? 2 : 0;
    for (int x = 0; x < count; ++x) {
        // The shift rounds down for negative sums too, as the forward shift does: -1 >> 2 is -1,
        // where a division by 4 would give 0 and put G off by one.
        const int32_t g = ys[x] - ((us[x] + vs[x]) >> 2);
        out[3 * x + first] = Clamp8(vs[x] + g);
        out[3 * x + 1] = Clamp8(g);
        out[3 * x + 2 - first] = Clamp8(us[x] + g);
    }
}

void FromRgb(const uint8_t* in, int16_t* ys, int16_t* us, int16_t* vs, int count)
{
    int done = 0;
#ifdef KV_HAVE_AVX2
    if (HasAvx2())
        done = FromRgbAvx2(in, ys, us, vs, count);
#endif
    // After the vector form at most fifteen pixels are left; without it done is 0 and the whole
    // row is converted here. The interleaved side advances three bytes a pixel, the sample rows
    // one element.
    FromRgbPortable(in + 3 * done, ys + done, us + done, vs + done, count - done);
}

void ToRgb(const int16_t* ys, const int16_t* us, const int16_t* vs, uint8_t* out, int count, bool blueFirst)
{
    int done = 0;
#ifdef KV_HAVE_AVX2
    if (HasAvx2())
        done = ToRgbAvx2(ys, us, vs, out, count, blueFirst);
#endif
    ToRgbPortable(ys + done, us + done, vs + done, out + 3 * done, count - done, blueFirst);
}
