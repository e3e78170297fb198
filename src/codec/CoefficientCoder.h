#pragma once

#include "codec/RangeCoder.h"
#include "codec/WaveletTransform.h"

#include <cstdint>
#include <vector>

// Codes the quantised coefficients of one subband, in raster order, each in
// the context of its coded neighbours (left, above, above-left and
// above-right) and of its parent, the sample over the same place in the
// band of the same kind one level coarser (none for the coarsest level):
// whether it is zero, its sign, the bit length of its magnitude and the bits
// below the leading one. The low-pass band is coded as the residuals of a
// median-edge prediction from its neighbours.
//
// With kZeroBlocks the detail bands are cut into strips of four rows and
// the strips into blocks of four columns; before a strip, one decision for
// each of its blocks tells whether the block holds any non-zero
// coefficient, and only the coefficients of those that do are coded. Most
// of a photograph's finest bands are empty blocks, which then cost one
// decision for sixteen coefficients. kZeroGroups decides first whether the
// strip holds any non-zero coefficient, then, in a strip that does, the
// same for each group of four blocks, and decides the blocks of the groups
// that do only: an empty strip of the finest band costs one decision
// instead of a few hundred. kEvenBits is kZeroGroups with the sign and the
// bits below the leading one of each non-zero coefficient, in the low-pass
// band too, taken together as bits of even chance: a decision or two fewer
// for each and one division of the range for the group, for two or three
// per cent more bytes. kEveryCoefficient codes them all, as the first
// version of the stream does.
enum class EBandLayout { kEveryCoefficient, kZeroBlocks, kZeroGroups, kEvenBits };

// The parents' side of the context: for each sample of a coded band, 0, 1 or
// 2 for a quantised magnitude of 0, 1 or more.
struct SBandClasses {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> classes;
};

// Codes the band of plane, each coefficient divided by step (rounded towards
// zero). classes, when not null, receives the band's classes for the bands
// one level finer.
void EncodeBand(CRangeEncoder& coder, const int16_t* plane, int stride, const SSubband& band, int step,
                const SBandClasses* parent, EBandLayout layout, SBandClasses* classes);

// Decodes the band into plane, each value dequantised with step: 0 stays 0,
// a magnitude n becomes n x step + (3 x step + 4) / 8 (a little above the
// bottom of its interval), held within +-kWaveletLimit.
void DecodeBand(CRangeDecoder& coder, int16_t* plane, int stride, const SSubband& band, int step,
                const SBandClasses* parent, EBandLayout layout, SBandClasses* classes);

// Magnitudes the coder carries: below 2 to the power 25.
constexpr int kMaxMagnitudeBits = 24;
