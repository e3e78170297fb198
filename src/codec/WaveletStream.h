#pragma once

#include "codec/RgbImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The codec's own compressed picture (little-endian numbers):
//   0  4  "KVW5"                 4  1  version (4)      5  1  quality
//   6  2  width                  8  2  height          10  1  wavelet levels
//  11  1  subbands per plane, n 12  4  payload bytes   16  4  CRC-32 of what
//                                                             follows, to the
//                                                             payload's end
//  20  3 x n x 2  quantiser step of each subband (planes Y, U, V)
//  then the range-coded payload.
// The planes are the reversible colour transform of the picture
// (Y = (R + 2G + B) / 4, U = B - G, V = R - G), each taken through the 5/3
// wavelet, quantised band by band and coded as CoefficientCoder describes:
// version 4 skips the empty strips, groups of blocks and blocks of the
// detail bands and takes signs and the bits below the leading ones as bits
// of even chance, version 3 (still read) codes those by their contexts,
// version 2 (still read) skips only the empty blocks, version 1 (still read)
// codes every coefficient.
// Quality 100 uses step 1 everywhere and is lossless.

constexpr int kMinQuality = 1;
constexpr int kMaxQuality = 100;
// The largest picture either side accepts.
constexpr int kMaxDimension = 4096;
constexpr int64_t kMaxPixels = int64_t{1} << 22;
constexpr size_t kStreamHeaderSize = 20;

bool ValidImageSize(int width, int height);

// Empty when the picture's size is out of range, its pixels do not match its
// size or the quality is outside 1..100.
std::vector<uint8_t> EncodeWaveletStream(const SRgbImage& image, int quality);

// False for anything that is not a whole, undamaged stream of a picture
// within the size limits; image is left unchanged then.
bool DecodeWaveletStream(const uint8_t* data, size_t size, SRgbImage& image);

// Where the stream keeps its CRC and what it covers; for tools that must
// damage a stream on purpose and keep it checking as whole.
constexpr size_t kStreamCrcOffset = 16;
