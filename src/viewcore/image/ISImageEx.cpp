/*
 * Turns a file's bytes into packed pixel rows with a palette, and rescales such images. A read
 * settles the type first, has the bytes decoded into a QImage, repacks that into Buffer at the
 * type's depth, and then records the resolution, which the TIFF aspect correction needs. That
 * correction rescales through a second object and takes over only its pixels and height.
 * RowBytes() depends on Width and BitsPerPixel, so both must be set before Buffer is sized or
 * walked.
 */
#include "viewcore/image/ISImageEx.h"

#include "viewcore/image/ImageFileType.h"
#include "viewcore/image/ImageLimits.h"
#include "viewcore/image/ImageResolution.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// i must be below 256; the entry's four bytes start at i * 4, so entry 2 occupies bytes 8 to 11.
void SetEntry(std::array<uint8_t, 256 * 4>& palette, int i, QRgb colour, uint8_t reserved = 0)
{
    palette[i * 4] = static_cast<uint8_t>(qBlue(colour));
    palette[i * 4 + 1] = static_cast<uint8_t>(qGreen(colour));
    palette[i * 4 + 2] = static_cast<uint8_t>(qRed(colour));
    palette[i * 4 + 3] = reserved;
}

// qRgb makes the colour opaque. The reserved byte is left out because gray palettes keep the gray
// level there, which must not be taken for alpha.
QRgb Entry(const std::array<uint8_t, 256 * 4>& palette, int i)
{
    return qRgb(palette[i * 4 + 2], palette[i * 4 + 1], palette[i * 4]);
}

bool IsTiff(int type)
{
    return type == IFT_TIFF || type == IFT_TIFF_8 || type == IFT_TIFF_1;
}

} // namespace

// Palette, resolution, type and source name keep their values; HasImage() goes by Buffer alone.
void CISImageEx::Free()
{
    Buffer.clear();
    // clear() by itself would keep the capacity, and with it the memory of a large picture.
    Buffer.shrink_to_fit();
    Width = 0;
    Height = 0;
    BitsPerPixel = 0;
    ColourCount = 0;
}

int CISImageEx::RowBytes() const
{
    switch (BitsPerPixel) {
    case 1:
        // A started byte counts in full: a width of 10 takes 2 bytes.
        return (Width + 7) / 8;
    case 8:
        return Width;
    case 24:
        return Width * 3;
    default:
        return 0;
    }
}

int CISImageEx::ReadFromMemory(const uint8_t* data, size_t size, int type, int page)
{
    // The old image goes before the arguments are checked, so an early return leaves no image
    // behind.
    Free();
    if (data == nullptr || size == 0)
        return IS_BAD_DATA;
    if (type == IFT_GUESS) {
        type = GuessImageType(data, size);
        if (type == IFT_GUESS)
            return IS_UNKNOWN_TYPE;
    }
    const int result = ReadFromSource(data, size, type, page);
    SourceName = "memory";
    return result;
}

int CISImageEx::ReadFromSource(const uint8_t* data, size_t size, int type, int page)
{
    // Types without a pixel depth, such as WMF and EMF, are refused before any decoding.
    if (TypeBitsPerPixel(type) == 0)
        return IS_NOT_READABLE;
    QImage picture;
    const ISResult result = DecodePicture(data, size, type, page, picture);
    if (result != IS_OK)
        return result;
    // TakePixels sets size and depth before it allocates, so a failure there has to be cleared
    // again.
    if (!TakePixels(picture, type)) {
        Free();
        return IS_OUT_OF_MEMORY;
    }

    const ImageResolution resolution = ReadImageResolution(data, size, type, page);
    // Both sets start equal. Resize overwrites only the first, so the Read fields keep the values
    // found with the picture.
    HorizontalResolution = ReadHorizontalResolution = resolution.horizontal;
    VerticalResolution = ReadVerticalResolution = resolution.vertical;
    ResolutionUnit = ReadResolutionUnit = resolution.unit;
    Type = type;
    if (IsTiff(type))
        Page = page;
    // 1-bit TIFFs are left out: Resize refuses to change the size of 1-bit images.
    if (type == IFT_TIFF || type == IFT_TIFF_8)
        CorrectTiffAspect();
    return IS_OK;
}

bool CISImageEx::TakePixels(const QImage& picture, int type)
{
    Width = picture.width();
    Height = picture.height();
    BitsPerPixel = TypeBitsPerPixel(type);
    // Entries the picture does not define stay zero rather than keeping colours of the image
    // before.
    Palette.fill(0);
    ColourCount = 0;

    QImage rows;
    bool invert = false;
    if (BitsPerPixel == 24) {
        rows = picture.convertToFormat(QImage::Format_RGB888);
    } else if (BitsPerPixel == 8 && (picture.format() == QImage::Format_Grayscale8 || type == IFT_JPEG_8)) {
        // The gray level serves as the palette index, so entry i is simply gray i.
        rows = picture.convertToFormat(QImage::Format_Grayscale8);
        for (int i = 0; i < 256; ++i)
            SetEntry(Palette, i, qRgb(i, i, i), static_cast<uint8_t>(i));
        ColourCount = 256;
    } else if (BitsPerPixel == 8) {
        // Pictures in other formats are reduced by Qt to a colour table, which the palette then
        // copies.
        rows = picture.format() == QImage::Format_Indexed8 ? picture : picture.convertToFormat(QImage::Format_Indexed8);
        const QList<QRgb> table = rows.colorTable();
        ColourCount = static_cast<int32_t>(std::min<qsizetype>(table.size(), 256));
        for (int i = 0; i < ColourCount; ++i)
            SetEntry(Palette, i, table[i]);
        // An 8-bit TIFF reports a full palette even if its table is shorter; the remaining entries
        // are zero.
        if (type == IFT_TIFF_8)
            ColourCount = 256;
    } else {
        // Format_Mono puts the first pixel in the highest bit, the order Buffer uses.
        rows = picture.convertToFormat(QImage::Format_Mono);
        const QList<QRgb> table = rows.colorTable();
        const QRgb first = table.size() > 0 ? table[0] : qRgb(0, 0, 0);
        const QRgb second = table.size() > 1 ? table[1] : qRgb(255, 255, 255);
        if (type == IFT_TIFF_1) {
            // Fixed palette: bit 0 is white, bit 1 black.
            SetEntry(Palette, 0, qRgb(255, 255, 255));
            SetEntry(Palette, 1, qRgb(0, 0, 0));
            // With a table of black, then white, bit 0 means black, so every bit must be flipped
            // to match the fixed palette. With white first the bits already match.
            invert = qGray(first) < qGray(second);
        } else {
            SetEntry(Palette, 0, first);
            SetEntry(Palette, 1, second);
        }
        ColourCount = 2;
    }

    const int rowBytes = RowBytes();
    if (rows.isNull() || !TryAllocate(Buffer, size_t(rowBytes) * size_t(Height)))
        return false;
    // Bits past the width in a row's last byte stay clear.
    const int spare = BitsPerPixel == 1 ? (8 - Width % 8) % 8 : 0;
    // For a width of 10, spare is 6 and the mask 0xC0, which keeps the two used bits; a width of
    // 16 gives 0xFF.
    const uint8_t lastMask = static_cast<uint8_t>(0xFF << spare);
    for (int y = 0; y < Height; ++y) {
        uint8_t* target = Buffer.data() + size_t(y) * rowBytes;
        // Only the packed length is copied, because QImage pads its rows to four bytes: 5 pixels
        // of 24 bits are 15 bytes here and 16 there.
        std::memcpy(target, rows.constScanLine(y), size_t(rowBytes));
        if (BitsPerPixel != 1)
            continue;
        if (invert)
            for (int i = 0; i < rowBytes; ++i)
                target[i] = static_cast<uint8_t>(~target[i]);
        target[rowBytes - 1] &= lastMask;
    }
    return true;
}

// Makes pixels square by changing the height alone.
void CISImageEx::CorrectTiffAspect()
{
    if (HorizontalResolution == 0 || HorizontalResolution == VerticalResolution)
        return;
    // At 200 across and 100 down, r is 0.5 and a height of 1000 becomes 2000. Differences of up to
    // a quarter are tolerated, so 204 by 196 (r about 0.96) changes nothing.
    const double r = double(VerticalResolution) / HorizontalResolution;
    if (r == 0 || std::fabs(1 - r) <= 0.25)
        return;
    // A stated resolution that would stretch the picture beyond the limits
    // leaves it as read.
    const double height = std::trunc(Height / r);
    if (!(height >= 1 && height <= kMaxImageDimension))
        return;
    CISImageEx resized;
    if (resized.Resize(*this, Width, static_cast<int>(height)) != 0)
        return;
    Buffer = std::move(resized.Buffer);
    Height = resized.Height;
}

// Swaps in place and keeps no record of the order, so a second call restores red first.
int CISImageEx::RGBToBGR()
{
    if (!HasImage())
        return 0;
    // Only 24-bit pixels have colour bytes; palette images are left alone.
    if (BitsPerPixel == 24)
        for (size_t i = 0; i + 3 <= Buffer.size(); i += 3)
            std::swap(Buffer[i], Buffer[i + 2]);
    return IS_OK;
}

// source must be a different object, since Free() clears this one's depth and colour count before
// they are copied. On failure this object keeps its image, because the new pixels are built aside
// first.
int CISImageEx::Resize(const CISImageEx& source, int width, int height)
{
    if (!source.HasImage())
        return IS_UNKNOWN_TYPE;
    const bool sameSize = width == source.Width && height == source.Height;
    // An unchanged size is a plain copy, so it needs no size check and works for 1-bit images too.
    if (!sameSize && !ImageSizeAllowed(width, height))
        return IS_OUT_OF_MEMORY;
    if (!sameSize && source.BitsPerPixel != 24 && source.BitsPerPixel != 8)
        return IS_BAD_DEPTH;

    std::vector<uint8_t> pixels;
    if (sameSize) {
        if (!TryAllocate(pixels, source.Buffer.size()))
            return IS_OUT_OF_MEMORY;
        std::copy(source.Buffer.begin(), source.Buffer.end(), pixels.begin());
    } else {
        const bool trueColour = source.BitsPerPixel == 24;
        // The row length is passed explicitly because Buffer's rows are unpadded, while QImage
        // would otherwise expect them aligned to four bytes.
        QImage view(source.Buffer.data(), source.Width, source.Height, source.RowBytes(),
                    trueColour ? QImage::Format_RGB888 : QImage::Format_Indexed8);
        if (!trueColour) {
            QList<QRgb> table(256);
            for (int i = 0; i < 256; ++i)
                table[i] = Entry(source.Palette, i);
            view.setColorTable(table);
        }
        // Palette images keep their indices: nearest pixel, no blending.
        const QImage scaled = view.scaled(width, height, Qt::IgnoreAspectRatio,
                                          trueColour ? Qt::SmoothTransformation : Qt::FastTransformation)
                                  .convertToFormat(view.format());
        if (scaled.isNull())
            return IS_OUT_OF_MEMORY;
        const size_t rowBytes = trueColour ? size_t(width) * 3 : size_t(width);
        if (!TryAllocate(pixels, rowBytes * size_t(height)))
            return IS_OUT_OF_MEMORY;
        for (int y = 0; y < height; ++y)
            std::memcpy(pixels.data() + y * rowBytes, scaled.constScanLine(y), rowBytes);
    }

    Free();
    HorizontalResolution = source.HorizontalResolution;
    VerticalResolution = source.VerticalResolution;
    ResolutionUnit = source.ResolutionUnit;
    BitsPerPixel = source.BitsPerPixel;
    ColourCount = source.ColourCount;
    Palette = source.Palette;
    Type = source.Type;
    Width = width;
    Height = height;
    Buffer = std::move(pixels);
    return 0;
}
