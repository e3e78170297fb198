// libFuzzer entry for the bitmap and extra-data readers. The first byte
// picks the reader and its flags: a bitmap read (with or without its file
// header, rows in either order) holds a picture within the viewer's bounds
// with bits for every row, and reads back as it writes; extra data is read
// whatever the bytes.
#include "FuzzRequire.h"

#include "viewcore/image/Dib.h"
#include "viewcore/image/ExtraData.h"
#include "viewcore/image/ImageLimits.h"

#include <string>
#include <string_view>

namespace {

void Bitmap(const std::string& bytes, bool fileHeader, bool reverseRows)
{
    CDib dib;
    const size_t read = dib.Read(bytes, fileHeader, reverseRows);
    if (read == 0) {
        Require(dib.Info() == nullptr && dib.Bits() == nullptr);
        return;
    }
    Require(read <= bytes.size());
    const BITMAPINFOHEADER* info = dib.Info();
    Require(info != nullptr && dib.Bits() != nullptr);
    const int64_t rows = dib.Height() < 0 ? -int64_t{dib.Height()} : dib.Height();
    Require(ImageSizeAllowed(dib.Width(), rows));
    Require(dib.BitsSize() >= CDib::RowBytes(dib.Width(), info->biBitCount) * static_cast<size_t>(rows));

    std::string written;
    Require(dib.Write(written, fileHeader) > 0);
    CDib again;
    Require(again.Read(written, fileHeader, false) > 0);
    Require(again.Width() == dib.Width() && again.Height() == dib.Height() && again.NumColors() == dib.NumColors());
}

} // namespace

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
    // A buffer of its own, so reading past the input is caught.
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const uint8_t choice = data[0];
    if (choice & 4) {
        CExtraData extra;
        extra.Parse(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
    } else {
        Bitmap(rest, (choice & 1) != 0, (choice & 2) != 0);
    }
    return 0;
}
