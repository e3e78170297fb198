#include "codec/WaveletLifting.h"

#include "codec/VectorClones.h"
#include "codec/WaveletTransform.h"

#include <algorithm>

#ifdef KV_HAVE_AVX2
#include <immintrin.h>
#endif

namespace {

int16_t Sum(int16_t a, int16_t b)
{
    return static_cast<int16_t>(a + b);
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

int16_t Held(int16_t sample, bool clamp)
{
    return clamp ? std::clamp<int16_t>(sample, -kWaveletLimit, kWaveletLimit) : sample;
}

#ifdef KV_HAVE_AVX2
// A row's halves: nl low-pass and nh high-pass samples, of which the first
// inner high-pass ones have an even neighbour on either side.
struct SHalves {
    int nl;
    int nh;
    int inner;

    explicit SHalves(int n)
        : nl((n + 1) / 2)
        , nh(n / 2)
        , inner(nl > nh ? nh : nh - 1)
    {
    }
};

// The samples the vector steps leave at the ends of a row, one at a time in
// the portable steps' arithmetic: the forward step's high-pass sample k,
// and its low-pass sample k once the high-pass samples up to k are in high.
[[gnu::always_inline]] KV_AVX2 inline int16_t ForwardHigh(const int16_t* row, const SHalves& h, int k)
{
    const int16_t even = row[2 * k];
    const int16_t odd = row[2 * k + 1];
    if (k < h.inner)
        return static_cast<int16_t>(odd - (Sum(even, row[2 * k + 2]) >> 1));
    return static_cast<int16_t>(odd - even);
}

[[gnu::always_inline]] KV_AVX2 inline int16_t ForwardLow(const int16_t* row, const int16_t* high, const SHalves& h,
                                                         int k)
{
    const int16_t even = row[2 * k];
    if (k == 0)
        return static_cast<int16_t>(even + ((2 * high[0] + 2) >> 2));
    if (k < h.nh)
        return static_cast<int16_t>(even + (Sum(Sum(high[k - 1], high[k]), 2) >> 2));
    return static_cast<int16_t>(even + ((2 * high[h.nh - 1] + 2) >> 2));
}

// The inverse step's even sample k, and its odd sample k given the even one.
[[gnu::always_inline]] KV_AVX2 inline int16_t InverseEven(const int16_t* low, const int16_t* high, const SHalves& h,
                                                          int k)
{
    if (k == 0)
        return static_cast<int16_t>(low[0] - ((2 * high[0] + 2) >> 2));
    if (k < h.nh)
        return static_cast<int16_t>(low[k] - (Sum(Sum(high[k - 1], high[k]), 2) >> 2));
    return static_cast<int16_t>(low[k] - ((2 * high[h.nh - 1] + 2) >> 2));
}

[[gnu::always_inline]] KV_AVX2 inline int16_t InverseOdd(const int16_t* low, const int16_t* high, const SHalves& h,
                                                         int k, int16_t even)
{
    if (k < h.inner)
        return static_cast<int16_t>(high[k] + (Sum(even, InverseEven(low, high, h, k + 1)) >> 1));
    return static_cast<int16_t>(high[k] + even);
}

// Sixteen samples a step across a row, the predict and update steps in one
// sweep: the even and odd samples split apart (or joined) by shuffles, the
// neighbours a sample further on or before shifted in from the next sample
// or the step before, or (going back) loaded again.
KV_AVX2 __m256i Load(const int16_t* at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

KV_AVX2 void Store(int16_t* at, __m256i samples)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), samples);
}

// The even and the odd ones of the 32 samples at at.
KV_AVX2 void Deinterleave(const int16_t* at, __m256i& even, __m256i& odd)
{
    const __m256i order = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15, 0, 1, 4, 5, 8, 9, 12,
                                           13, 2, 3, 6, 7, 10, 11, 14, 15);
    const __m256i first = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(Load(at), order), 0xD8);
    const __m256i second = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(Load(at + 16), order), 0xD8);
    even = _mm256_permute2x128_si256(first, second, 0x20);
    odd = _mm256_permute2x128_si256(first, second, 0x31);
}

// Where the last vector step starts: the last high-pass sample a step
// reads must be one of the row and have a right even neighbour. A row's
// steps go sixteen samples on each, then the last goes back to end there,
// doing again what the one before did; below 1 the row is too short.
int LastStep(const SHalves& h)
{
    return h.nh - 17;
}

// Sixteen low-pass and high-pass samples from k on, given a vector of which
// the last is high-pass sample k - 1; returns the high-pass ones.
[[gnu::always_inline]] KV_AVX2 inline __m256i ForwardStep(const int16_t* row, int16_t* low, int16_t* high, int k,
                                                          __m256i before)
{
    __m256i even;
    __m256i odd;
    Deinterleave(row + 2 * k, even, odd);
    // even[k + 1 ...]: all but the first of these, then the one after.
    const __m256i following = _mm256_set1_epi16(row[2 * k + 32]);
    const __m256i nextEven = _mm256_alignr_epi8(_mm256_permute2x128_si256(even, following, 0x21), even, 2);
    const __m256i highs = _mm256_sub_epi16(odd, _mm256_srai_epi16(_mm256_add_epi16(even, nextEven), 1));
    // high[k - 1 ...]: the last of before, then all but the last of these.
    const __m256i shifted = _mm256_alignr_epi8(highs, _mm256_permute2x128_si256(before, highs, 0x21), 14);
    const __m256i lows = _mm256_add_epi16(
        even, _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(shifted, highs), _mm256_set1_epi16(2)), 2));
    Store(high + k, highs);
    Store(low + k, lows);
    return highs;
}

KV_AVX2 void ForwardRowAvx2(const int16_t* row, int16_t* to, int n)
{
    const SHalves h(n);
    int16_t* low = to;
    int16_t* high = to + h.nl;
    high[0] = ForwardHigh(row, h, 0);
    low[0] = ForwardLow(row, high, h, 0);
    const int last = LastStep(h);
    int rest = 1;
    if (last >= 1) {
        __m256i before = _mm256_set1_epi16(high[0]);
        for (int k = 1; k < last; k += 16)
            before = ForwardStep(row, low, high, k, before);
        ForwardStep(row, low, high, last, _mm256_set1_epi16(high[last - 1]));
        rest = last + 16;
    }
    for (int k = rest; k < h.nh; ++k)
        high[k] = ForwardHigh(row, h, k);
    for (int k = rest; k < h.nl; ++k)
        low[k] = ForwardLow(row, high, h, k);
}

// Sixteen even and odd samples from k on.
[[gnu::always_inline]] KV_AVX2 inline void InverseStep(const int16_t* low, const int16_t* high, int16_t* to, int k,
                                                       bool clamp)
{
    const __m256i two = _mm256_set1_epi16(2);
    const __m256i before = Load(high + k - 1);
    const __m256i highs = Load(high + k);
    const __m256i after = Load(high + k + 1);
    __m256i even =
        _mm256_sub_epi16(Load(low + k), _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(before, highs), two), 2));
    const __m256i nextEven = _mm256_sub_epi16(
        Load(low + k + 1), _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(highs, after), two), 2));
    __m256i odd = _mm256_add_epi16(highs, _mm256_srai_epi16(_mm256_add_epi16(even, nextEven), 1));
    if (clamp) {
        const __m256i top = _mm256_set1_epi16(kWaveletLimit);
        const __m256i bottom = _mm256_set1_epi16(-kWaveletLimit);
        even = _mm256_max_epi16(_mm256_min_epi16(even, top), bottom);
        odd = _mm256_max_epi16(_mm256_min_epi16(odd, top), bottom);
    }
    const __m256i front = _mm256_unpacklo_epi16(even, odd);
    const __m256i back = _mm256_unpackhi_epi16(even, odd);
    Store(to + 2 * k, _mm256_permute2x128_si256(front, back, 0x20));
    Store(to + 2 * k + 16, _mm256_permute2x128_si256(front, back, 0x31));
}

KV_AVX2 void InverseRowAvx2(const int16_t* from, int16_t* to, int n, bool clamp)
{
    const SHalves h(n);
    const int16_t* low = from;
    const int16_t* high = from + h.nl;
    const int16_t first = InverseEven(low, high, h, 0);
    to[0] = Held(first, clamp);
    to[1] = Held(InverseOdd(low, high, h, 0, first), clamp);
    const int last = LastStep(h);
    int rest = 1;
    if (last >= 1) {
        for (int k = 1; k < last; k += 16)
            InverseStep(low, high, to, k, clamp);
        InverseStep(low, high, to, last, clamp);
        rest = last + 16;
    }
    for (int k = rest; k < h.nl; ++k) {
        const int16_t even = InverseEven(low, high, h, k);
        to[2 * k] = Held(even, clamp);
        if (k < h.nh)
            to[2 * k + 1] = Held(InverseOdd(low, high, h, k, even), clamp);
    }
}
#endif

KV_VECTOR_CLONES void PredictLoop(int16_t* __restrict out, const int16_t* __restrict odd,
                                  const int16_t* __restrict even, const int16_t* __restrict nextEven, int count)
{
    for (int k = 0; k < count; ++k)
        out[k] = static_cast<int16_t>(odd[k] - (Sum(even[k], nextEven[k]) >> 1));
}

KV_VECTOR_CLONES void UpdateLoop(int16_t* __restrict out, const int16_t* __restrict even,
                                 const int16_t* __restrict before, const int16_t* __restrict after, int count)
{
    for (int k = 0; k < count; ++k)
        out[k] = static_cast<int16_t>(even[k] + (Sum(Sum(before[k], after[k]), 2) >> 2));
}

KV_VECTOR_CLONES void UnupdateLoop(int16_t* __restrict out, const int16_t* __restrict low,
                                   const int16_t* __restrict before, const int16_t* __restrict after, int count)
{
    for (int k = 0; k < count; ++k)
        out[k] = static_cast<int16_t>(low[k] - (Sum(Sum(before[k], after[k]), 2) >> 2));
}

KV_VECTOR_CLONES void UnpredictLoop(int16_t* __restrict out, const int16_t* __restrict high,
                                    const int16_t* __restrict even, const int16_t* __restrict nextEven, int count)
{
    for (int k = 0; k < count; ++k)
        out[k] = static_cast<int16_t>(high[k] + (Sum(even[k], nextEven[k]) >> 1));
}

} // namespace

// Clang gives a function compiled in clones no symbol of its own name, so a
// call from another source would find none: these are called instead.
void Predict(int16_t* out, const int16_t* odd, const int16_t* even, const int16_t* nextEven, int count)
{
    PredictLoop(out, odd, even, nextEven, count);
}

void Update(int16_t* out, const int16_t* even, const int16_t* before, const int16_t* after, int count)
{
    UpdateLoop(out, even, before, after, count);
}

void Unupdate(int16_t* out, const int16_t* low, const int16_t* before, const int16_t* after, int count)
{
    UnupdateLoop(out, low, before, after, count);
}

void Unpredict(int16_t* out, const int16_t* high, const int16_t* even, const int16_t* nextEven, int count)
{
    UnpredictLoop(out, high, even, nextEven, count);
}

void ForwardRowPortable(const int16_t* row, int16_t* to, int n, int16_t* work)
{
    if (n < 2) {
        if (n == 1)
            to[0] = row[0];
        return;
    }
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
    Predict(to + nl, odd, even, even + 1, inner);
    if (inner < nh)
        to[nl + nh - 1] = static_cast<int16_t>(odd[nh - 1] - even[nh - 1]);
    const int16_t* high = to + nl;
    to[0] = static_cast<int16_t>(even[0] + ((2 * high[0] + 2) >> 2));
    const int both = std::min(nl, nh);
    if (both > 1)
        Update(to + 1, even + 1, high, high + 1, both - 1);
    if (nl > nh)
        to[nl - 1] = static_cast<int16_t>(even[nl - 1] + ((2 * high[nh - 1] + 2) >> 2));
}

void InverseRowPortable(const int16_t* from, int16_t* to, int n, bool clamp, int16_t* work)
{
    if (n < 2) {
        if (n == 1)
            to[0] = Held(from[0], clamp);
        return;
    }
    const int nl = (n + 1) / 2;
    const int nh = n / 2;
    const int16_t* low = from;
    const int16_t* high = from + nl;
    int16_t* even = work;
    int16_t* odd = work + nl;
    even[0] = static_cast<int16_t>(low[0] - ((2 * high[0] + 2) >> 2));
    const int both = std::min(nl, nh);
    if (both > 1)
        Unupdate(even + 1, low + 1, high, high + 1, both - 1);
    if (nl > nh)
        even[nl - 1] = static_cast<int16_t>(low[nl - 1] - ((2 * high[nh - 1] + 2) >> 2));
    const int inner = nl > nh ? nh : nh - 1;
    Unpredict(odd, high, even, even + 1, inner);
    if (inner < nh)
        odd[nh - 1] = static_cast<int16_t>(high[nh - 1] + even[nh - 1]);
    if (clamp)
        ClampTo(work, n);
    Join(to, even, odd, nh);
    if (nl > nh)
        to[n - 1] = even[nh];
}

void ForwardRow(const int16_t* from, int16_t* to, int n, int16_t* work)
{
#ifdef KV_HAVE_AVX2
    if (n >= 2 && HasAvx2()) {
        if (from == to) {
            std::copy_n(from, n, work);
            from = work;
        }
        ForwardRowAvx2(from, to, n);
        return;
    }
#endif
    ForwardRowPortable(from, to, n, work);
}

void InverseRow(const int16_t* from, int16_t* to, int n, bool clamp, int16_t* work)
{
#ifdef KV_HAVE_AVX2
    if (n >= 2 && HasAvx2()) {
        if (from == to) {
            std::copy_n(from, n, work);
            from = work;
        }
        InverseRowAvx2(from, to, n, clamp);
        return;
    }
#endif
    InverseRowPortable(from, to, n, clamp, work);
}
