/*
 * Holds one process-wide pixel bound in a relaxed atomic, clamped when set, so 0 or less becomes
 * 1.
 */
#include "viewcore/image/ImageLimits.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int64_t> g_pixelBound{kMaxImagePixels};

} // namespace

int64_t ImagePixelBound()
{
    return g_pixelBound.load(std::memory_order_relaxed);
}

void SetImagePixelBound(int64_t pixels)
{
    g_pixelBound.store(std::clamp<int64_t>(pixels, 1, kMaxImagePixels), std::memory_order_relaxed);
}
