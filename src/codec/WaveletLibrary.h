#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The decoder's entry points as the viewer calls them. One decode is:
//   BuildFile(nullptr, 0); BuildFile(frame, length) (in one or more pieces);
//   DecompressDIB(0).
// Each thread has a decoder state of its own, so that decodes running on
// the live worker, the history worker and the interface thread at once
// cannot mix their frames although no caller locks the sequence.

// The block DecompressDIB hands out: the packed bitmap (BitmapHeaders.h,
// PackedDib). The caller copies it and frees it with FreeDibHandle.
struct SDibHandle {
    std::vector<uint8_t> bytes;
};

// With no data and length 0, empties the calling thread's decoder. Otherwise
// appends length bytes of a frame (bitmap file header, info header with the
// compression "ADV1", compressed field) to what it holds and returns the
// bytes held; -1 for missing data, a negative length, or more than
// kMaxLoadedBytes in all, with what was held kept.
int BuildFile(const void* data, int length);

// Decodes the frame the calling thread's decoder holds; null when it is not
// a whole, undamaged frame.
SDibHandle* DecompressDIB(int reserved);

void FreeDibHandle(SDibHandle* handle);

constexpr size_t kMaxLoadedBytes = size_t{32} << 20;
