#pragma once

#include <cstdint>

// The lifting steps of the 5/3 wavelet on lines of 16-bit samples: a row's
// even or odd samples, or whole rows when the transform runs down the
// columns. Their sums are taken in 16 bits: with every input of a level
// within +-kWaveletLimit no sum of the level leaves the 16-bit range (the
// largest, in the odd samples of a row's inverse step, reaches 7.5 times
// the limit), so they are those of wider arithmetic.

// out[k] = odd[k] - ((even[k] + nextEven[k]) >> 1), the predict step.
void Predict(int16_t* out, const int16_t* odd, const int16_t* even, const int16_t* nextEven, int count);
// out[k] = even[k] + ((before[k] + after[k] + 2) >> 2), the update step.
void Update(int16_t* out, const int16_t* even, const int16_t* before, const int16_t* after, int count);
// The inverse steps.
void Unupdate(int16_t* out, const int16_t* low, const int16_t* before, const int16_t* after, int count);
void Unpredict(int16_t* out, const int16_t* high, const int16_t* even, const int16_t* nextEven, int count);

// One level across a row of n samples, from into to (which may be from),
// with symmetric extension at the ends (the neighbour beyond the last
// sample is the one before it): the low-pass half ends up in front of the
// high-pass half. work takes n samples.
void ForwardRow(const int16_t* from, int16_t* to, int n, int16_t* work);

// Undoes ForwardRow: from holds the halves, to (which may be from)
// receives the row, each sample held within +-kWaveletLimit when clamp is
// set. work takes n samples.
void InverseRow(const int16_t* from, int16_t* to, int n, bool clamp, int16_t* work);

// The portable forms of the two, which the vector forms match sample for
// sample whatever the samples.
void ForwardRowPortable(const int16_t* from, int16_t* to, int n, int16_t* work);
void InverseRowPortable(const int16_t* from, int16_t* to, int n, bool clamp, int16_t* work);
