#pragma once

#include <cstdint>

// The codec's reversible colour transform of a row of pixels (red, green,
// blue bytes), Y = (R + 2G + B) / 4, U = B - G, V = R - G, and its inverse,
// which holds each sample within 0..255.
void FromRgb(const uint8_t* in, int16_t* ys, int16_t* us, int16_t* vs, int count);

// The samples the inverse takes must lie within +-kMaxColourSample, as
// every level of the inverse wavelet leaves them; within it the vector
// form's 16-bit arithmetic, saturating where a sum may leave that range,
// gives the bytes of the wider arithmetic. blueFirst writes each pixel
// blue, green, red, as a bitmap keeps it.
void ToRgb(const int16_t* ys, const int16_t* us, const int16_t* vs, uint8_t* out, int count, bool blueFirst = false);

constexpr int16_t kMaxColourSample = 32767 - 255;

// The portable forms, which the vector forms match byte for byte.
void FromRgbPortable(const uint8_t* in, int16_t* ys, int16_t* us, int16_t* vs, int count);
void ToRgbPortable(const int16_t* ys, const int16_t* us, const int16_t* vs, uint8_t* out, int count,
                   bool blueFirst = false);
