#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// Bounds on the size of any image the viewer accepts from a file, a unit or
// a decoder, so that a hostile header cannot make it allocate without limit.
// The largest real picture (a full frame of the units' cameras) is far
// below them.
constexpr int kMaxImageDimension = 16384;
constexpr int64_t kMaxImagePixels = int64_t(64) * 1024 * 1024;

// The pixel bound in force: kMaxImagePixels unless set lower.
int64_t ImagePixelBound();
// Sets the pixel bound for the whole process (at most kMaxImagePixels),
// before any image is read: the fuzz targets lower it, where a header of a
// few bytes claiming a picture just within the full bound costs seconds of
// allocation and clearing per input.
void SetImagePixelBound(int64_t pixels);

// true when width x height lies within the bounds above.
inline bool ImageSizeAllowed(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxImageDimension && height <= kMaxImageDimension &&
           width * height <= ImagePixelBound();
}

// Makes buffer size zero bytes long; false (and buffer empty) when memory
// runs out, so that no allocation failure leaves the image code as an
// exception.
template <typename Buffer>
bool TryAllocate(Buffer& buffer, size_t size)
{
    try {
        buffer.assign(size, 0);
        return true;
    } catch (const std::bad_alloc&) {
        buffer.clear();
        return false;
    }
}
