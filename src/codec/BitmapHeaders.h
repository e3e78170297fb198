#pragma once

#include "codec/RgbImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The bitmap headers around a compressed field, as the viewer wraps each
// field of a live image: a 14-byte file header ("BM", file size, two zero
// words, bits offset 54) and a 40-byte info header with 24 bits a pixel and
// the compression "ADV1", the field's byte count as its image size.
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kFrameHeadersSize = kFileHeaderSize + kInfoHeaderSize;

void AppendFrameHeaders(std::vector<uint8_t>& out, int width, int height, uint32_t fieldBytes);

// Where the compressed field of a frame starts: its bits offset, once the
// headers are whole and name "ADV1" with 24 bits a pixel. False otherwise.
// The sizes and the width and height in the headers are not relied on: the
// field carries its own.
bool FindFrameField(const uint8_t* frame, size_t size, size_t& offset);

// Fields 243 rows high come from 60 Hz units, whose pixels the viewer
// rotates where it swaps red and blue for all others (see PackedDib).
constexpr int kNtscFieldHeight = 243;

// The packed bitmap the decoder hands out: the 40-byte info header (24 bits,
// no compression) and the rows from the top down, width x 3 bytes each with
// no padding. The viewer reads it with the row order reversed, and turns
// each pixel into blue, green, red by swapping bytes 0 and 2, or, for
// 243-row fields, by rotating (b0, b1, b2) into (b2, b0, b1); so pixels are
// written red, green, blue, or green, red, blue for 243-row fields.
std::vector<uint8_t> PackedDib(const SRgbImage& image);
