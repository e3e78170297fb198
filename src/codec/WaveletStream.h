#pragma once

#include "codec/RgbImage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The codec's own compressed picture (little-endian numbers):
//   0  4  "KVW5"                 4  1  version (4)      5  1  quality
//   6  2  width                  8  2  height          10  1  wavelet levels
//  11  1  subbands per plane, n 12  4  payload bytes   16  4  CRC-32 of what
//                                                             follows, to the
//                                                             payload's end
//  20  3 x n x 2  quantiser step of each subband (planes Y, U, V)
//  then the payload: in version 4 a table of the coded bytes of each stripe
//  but the last (4 bytes each), then the range-coded stripes, the last
//  taking the rest; before version 4 the range-coded picture.
// Version 4 cuts the picture into stripes of kStripeRows rows across its
// width, the last one shorter, each coded as a picture of its own with the
// levels and steps of the header (the steps of a full stripe's bands; a
// shorter stripe's band takes the step of the band of its level and kind),
// so that a stripe is decoded alone, in little memory, and stripes on
// several threads at once. A picture of kStripeRows rows or fewer is one
// stripe and has no table. Before version 4 the picture is one stripe.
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
// Stripes of 128 rows keep a stripe's planes near a core's second-level
// cache while they are decoded, and what a thread keeps at 1920 columns
// near 1.8 MB; lower ones cost bytes, as every stripe's bands learn their
// contexts afresh (the benchmark's frames grow by 19% at 64 rows against
// one piece, 14% at 96, 12% at 128), and were no faster.
constexpr int kStripeRows = 128;
// The threads that decode a large picture unless the caller asks for fewer.
constexpr int kDecodeThreads = 4;

bool ValidImageSize(int width, int height);

// Empty when the picture's size is out of range, its pixels do not match its
// size or the quality is outside 1..100.
std::vector<uint8_t> EncodeWaveletStream(const SRgbImage& image, int quality);

// False for anything that is not a whole, undamaged stream of a picture
// within the size limits; image is left unchanged then. A large picture of
// version 4 is decoded on up to threads threads, the calling one among
// them (1 decodes on the calling thread alone); the picture is the same.
bool DecodeWaveletStream(const uint8_t* data, size_t size, SRgbImage& image, int threads = kDecodeThreads);

// The rows of the picture go where the caller's target puts a picture of its
// width and height, asked once the stream is found whole; false, with
// nothing written, when it gives none.
using PixelTarget = std::function<std::optional<SPixelRows>(int width, int height)>;
bool DecodeWaveletStream(const uint8_t* data, size_t size, const PixelTarget& target, int threads = kDecodeThreads);

// Where the stream keeps its CRC and what it covers; for tools that must
// damage a stream on purpose and keep it checking as whole.
constexpr size_t kStreamCrcOffset = 16;
