#pragma once

#include "codec/RangeCoder.h"
#include "codec/WaveletTransform.h"

#include <cstdint>

// Codes the quantised coefficients of one subband, in raster order, each in
// the context of its coded neighbours (left, above, above-left and
// above-right) and of its parent, the sample over the same place in the
// band of the same kind one level coarser (none for the coarsest level):
// whether it is zero, its sign, the bit length of its magnitude and the bits
// below the leading one. The low-pass band is coded as the residuals of a
// median-edge prediction from its neighbours. The parent band must hold its
// quantised values on both sides.
void EncodeBand(CRangeEncoder& coder, const int32_t* plane, int stride, const SSubband& band, const SSubband* parent);
void DecodeBand(CRangeDecoder& coder, int32_t* plane, int stride, const SSubband& band, const SSubband* parent);

// Magnitudes the coder carries: below 2 to the power 25.
constexpr int kMaxMagnitudeBits = 24;
