#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// The reversible integer 5/3 wavelet, by lifting with symmetric extension at
// the edges, on planes of width x height samples stored row by row. Each
// level splits the low-pass region left by the level before into four
// subbands: low-pass samples go to the top and left of the region, high-pass
// to the bottom and right.
//
// The finest level, the largest, runs as the rows come and go, for all
// planes together: the forward transform asks give for the picture's rows
// top down (each of the count rows handed over takes width samples of its
// plane) and leaves the coefficients in planes; the inverse hands the rows
// of the undone planes to take, top down, and leaves planes holding
// coefficients of the finest level only.
void ForwardWaveletRows(int16_t* const* planes, int count, int width, int height, int levels,
                        const std::function<void(int y, int16_t* const* rows)>& give);

// The coefficients must lie within +-kWaveletLimit (the dequantiser holds
// them there); the samples of every level but the last are held there too,
// so that coefficients from damaged data cannot overflow the 16-bit
// samples. The coefficients of an 8-bit image stay below half that bound:
// the largest, of the coarsest diagonal band of a colour difference, is
// less than 8 times the difference's 255.
void InverseWaveletRows(int16_t* const* planes, int count, int width, int height, int levels,
                        const std::function<void(int y, const int16_t* const* rows)>& take);

constexpr int16_t kWaveletLimit = 1 << 12;
constexpr int kMaxWaveletLevels = 5;

// The number of levels used for a plane of this size.
int WaveletLevels(int width, int height);

enum ESubbandKind { kBandLL, kBandHL, kBandLH, kBandHH };

struct SSubband {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int level = 0; // 1 the finest
    ESubbandKind kind = kBandLL;
};

// The subbands of a transformed plane in coding order: the low-pass band of
// the coarsest level, then for each level from the coarsest to the finest
// its HL, LH and HH bands. Empty bands are left out.
std::vector<SSubband> Subbands(int width, int height, int levels);

// The energy of the picture a unit coefficient of the band adds when the
// transform is undone: how much an error in that band weighs in the image.
double SubbandWeight(const SSubband& band);
