/*
 * Gathers the pieces of a frame in a buffer of the calling thread and decodes them into a packed
 * bitmap. Decoding leaves the buffer filled, so it must be emptied before the next frame's first
 * piece.
 */
#include "codec/WaveletLibrary.h"

#include "codec/BitmapHeaders.h"
#include "codec/WaveletFrame.h"

#include <new>

namespace {

std::vector<uint8_t>& Loaded()
{
    thread_local std::vector<uint8_t> loaded;
    return loaded;
}

} // namespace

int BuildFile(const void* data, int length)
{
    std::vector<uint8_t>& loaded = Loaded();
    if (!data && length == 0) {
        // Swapping with a new vector gives the memory back, where clear() would keep the capacity.
        std::vector<uint8_t>().swap(loaded);
        return 0;
    }
    // The negative test comes before the cast, which would turn -1 into a huge size.
    if (!data || length < 0 || static_cast<size_t>(length) > kMaxLoadedBytes - loaded.size())
        return -1;
    try {
        const auto* bytes = static_cast<const uint8_t*>(data);
        loaded.insert(loaded.end(), bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return static_cast<int>(loaded.size());
}

SDibHandle* DecompressDIB(int)
{
    const std::vector<uint8_t>& loaded = Loaded();
    try {
        SRgbImage image;
        if (!DecodeWaveletFrame(loaded.data(), loaded.size(), image))
            return nullptr;
        return new SDibHandle{PackedDib(image)};
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void FreeDibHandle(SDibHandle* handle)
{
    delete handle;
}
