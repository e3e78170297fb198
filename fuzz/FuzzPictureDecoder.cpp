// libFuzzer entry for the still-image decoder. The first byte picks the
// type the bytes are read as (most often guessed from them); an image read
// lies within the viewer's bounds, at a depth the decoder gives, with its
// pixels whole, and a failed read leaves no image.
#include "FuzzRequire.h"

#include "viewcore/image/ISImageEx.h"
#include "viewcore/image/ImageFileType.h"
#include "viewcore/image/ImageLimits.h"

#include <vector>

// The viewer's bound lets a header of a few bytes claim 64 M pixels, which
// costs seconds per input to allocate and clear; a lower one keeps the
// search fast and still above a full-HD picture.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetImagePixelBound(int64_t{1} << 22);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::vector<uint8_t> rest(data + 1, data + size);
    const int type = data[0] < IFT_GUESS ? int{data[0]} : int{IFT_GUESS};
    CISImageEx image;
    const int result = image.ReadFromMemory(rest.data(), rest.size(), type, 0);
    if (result != IS_OK) {
        Require(!image.HasImage());
        return 0;
    }
    Require(ImageSizeAllowed(image.Width, image.Height));
    Require(image.BitsPerPixel == 1 || image.BitsPerPixel == 8 || image.BitsPerPixel == 24);
    Require(image.Buffer.size() == static_cast<size_t>(image.RowBytes()) * static_cast<size_t>(image.Height));
    return 0;
}
