#pragma once

#include "codec/RgbImage.h"
#include "codec/WaveletStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A compressed field as a unit sends it (little-endian words):
//   0  mark 0xFFFFFFFF
//   4  field letter: kFieldA, or kFieldB for the other field
//   8  time: seconds since 1970 and microseconds (Linux units), or a FILETIME
//  16  extra data: 0 without, else minus the offset of the extra data chain
//  20  the picture (WaveletStream.h), then, on a word boundary, the chain
// The whole field is a whole number of words, so that a second field can
// follow it in a live image file.
constexpr uint32_t kFieldMark = 0xFFFFFFFFu;
constexpr uint32_t kFieldA = 0x41000000u;
constexpr uint32_t kFieldB = 0x40000000u;
constexpr size_t kFieldPrefixSize = 20;

struct SFieldInfo {
    uint32_t letter = kFieldA;
    uint32_t timeLow = 0;  // seconds, or the low word of a FILETIME
    uint32_t timeHigh = 0; // microseconds, or the high word of a FILETIME
    // The blocks of the image's extra data chain (each: offset to the next
    // block, type, payload length, payload), or none.
    std::vector<uint8_t> extraBlocks;
};

// The field of a picture at a quality from 1 to 100 (100 is lossless);
// empty when the picture or the quality is out of range.
std::vector<uint8_t> EncodeWaveletField(const SRgbImage& image, int quality, const SFieldInfo& info = {});

// The frame the decoder loads: the bitmap file header and info header
// (BitmapHeaders.h) of the picture's size, then the field.
std::vector<uint8_t> EncodeWaveletFrame(const SRgbImage& image, int quality, const SFieldInfo& info = {});

// The picture of a field or of a frame; false for anything else. threads
// as DecodeWaveletStream takes them.
bool DecodeWaveletField(const uint8_t* field, size_t size, SRgbImage& image, int threads = kDecodeThreads);
bool DecodeWaveletFrame(const uint8_t* frame, size_t size, SRgbImage& image, int threads = kDecodeThreads);
// The same into rows the caller keeps (DecodeWaveletStream's target).
bool DecodeWaveletField(const uint8_t* field, size_t size, const PixelTarget& target, int threads = kDecodeThreads);
bool DecodeWaveletFrame(const uint8_t* frame, size_t size, const PixelTarget& target, int threads = kDecodeThreads);
