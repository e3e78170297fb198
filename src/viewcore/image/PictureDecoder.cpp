/*
 * Decodes picture bytes into a QImage, choosing the library by the caller's type number.
 * DecodePicture refuses JPEG bytes with too many scans, tries Qt where QtFormat has a name for the
 * type, and otherwise goes to ImageMagick through MagickFormat. Both decoders check the dimensions
 * before reading pixels where they are known, and again afterwards, and report failure as an
 * ISResult.
 */
#include "viewcore/image/PictureDecoder.h"

#include "viewcore/image/ImageFileType.h"
#include "viewcore/image/ImageLimits.h"
#include "viewcore/image/JpegScanLimit.h"

#include <Magick++.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <mutex>
#include <new>

namespace {

// Null means Qt is not tried. The TGA types have a name here and in MagickFormat, which is what
// makes the second attempt in DecodePicture possible.
const char* QtFormat(int type)
{
    switch (type) {
    case IFT_JPEG:
    case IFT_JPEG_8:
        return "jpeg";
    case IFT_BMP:
    case IFT_BMP_8:
    case IFT_BMP_1:
        return "bmp";
    case IFT_PNG:
    case IFT_PNG_8:
    case IFT_PNG_1:
        return "png";
    case IFT_TIFF:
    case IFT_TIFF_8:
    case IFT_TIFF_1:
        return "tiff";
    case IFT_TGA:
    case IFT_TGA_8:
        return "tga";
    case IFT_WBMP:
        return "wbmp";
    default:
        return nullptr;
    }
}

// Only these formats may go to ImageMagick: its TIFF coder, once loaded,
// replaces libtiff's process-wide error handlers with its own, and Qt's TIFF
// reader then fails inside them.
const char* MagickFormat(int type)
{
    switch (type) {
    case IFT_PCX:
    case IFT_PCX_8:
        return "PCX";
    case IFT_PSD:
    case IFT_PSD_8:
        return "PSD";
    case IFT_PCD:
        return "PCD";
    case IFT_TGA:
    case IFT_TGA_8:
        return "TGA";
    default:
        return nullptr;
    }
}

ISResult DecodeWithQt(const uint8_t* data, size_t size, const char* format, int page, QImage& picture)
{
    // The array borrows the caller's bytes without copying them, so data must stay valid until the
    // read below is done.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    // An orientation stored in the file is not applied: the picture comes out as its rows are
    // stored.
    reader.setAutoTransform(false);
    if (!reader.canRead())
        return IS_BAD_DATA;
    if (page > 0 && !reader.jumpToImage(page))
        return IS_BAD_DATA;
    // A reader that cannot tell its size beforehand gives an invalid one, which passes here; the
    // check after the read catches a picture that is too large.
    const QSize dimensions = reader.size();
    if (dimensions.isValid() && !ImageSizeAllowed(dimensions.width(), dimensions.height()))
        return IS_OUT_OF_MEMORY;
    picture = reader.read();
    if (picture.isNull())
        return IS_BAD_DATA;
    return ImageSizeAllowed(picture.width(), picture.height()) ? IS_OK : IS_OUT_OF_MEMORY;
}

// The limits hold for the whole process, so call_once sets them a single time even when several
// threads start decoding together. InitializeMagick has to run before the library is used. The
// disk limit of 0 keeps pixel data from being moved out to files.
void SetUpMagick()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        Magick::ResourceLimits::width(kMaxImageDimension);
        Magick::ResourceLimits::height(kMaxImageDimension);
        Magick::ResourceLimits::area(static_cast<Magick::MagickSizeType>(ImagePixelBound()));
        Magick::ResourceLimits::memory(static_cast<Magick::MagickSizeType>(1) << 30);
        Magick::ResourceLimits::disk(0);
    });
}

ISResult DecodeWithMagick(const uint8_t* data, size_t size, const char* format, QImage& picture)
{
    SetUpMagick();
    try {
        const Magick::Blob blob(data, size);
        Magick::Image probe;
        probe.quiet(true);
        probe.magick(format);
        // ping reads the dimensions without the pixels, so an oversized picture is refused before
        // the full read. The pixels then need a second Image. quiet keeps mere warnings from being
        // thrown as exceptions.
        probe.ping(blob);
        if (!ImageSizeAllowed(probe.columns(), probe.rows()))
            return IS_OUT_OF_MEMORY;

        Magick::Image image;
        image.quiet(true);
        image.magick(format);
        image.read(blob);
        const int width = static_cast<int>(image.columns());
        const int height = static_cast<int>(image.rows());
        if (!ImageSizeAllowed(width, height))
            return IS_OUT_OF_MEMORY;
        QImage rgb(width, height, QImage::Format_RGB888);
        if (rgb.isNull())
            return IS_OUT_OF_MEMORY;
        // Rows are written one at a time because QImage pads each to a multiple of 4 bytes: 5 RGB
        // pixels are 15 bytes in a 16-byte row.
        for (int y = 0; y < height; ++y)
            image.write(0, y, image.columns(), 1, "RGB", Magick::CharPixel, rgb.scanLine(y));
        // Assigned only once the rows are complete, so an exception on the way leaves the caller's
        // picture null.
        picture = rgb;
        return IS_OK;
    } catch (const Magick::Exception&) {
        return IS_BAD_DATA;
    } catch (const std::bad_alloc&) {
        return IS_OUT_OF_MEMORY;
    }
}

} // namespace

ISResult DecodePicture(const uint8_t* data, size_t size, int type, int page, QImage& picture)
{
    picture = QImage();
    if (data == nullptr || size == 0)
        return IS_BAD_DATA;
    // Qt's JPEG reader has no bound on the scans it decodes.
    if (HasTooManyJpegScans(data, size))
        return IS_TOO_MANY_SCANS;
    if (const char* format = QtFormat(type)) {
        const bool tiff = type == IFT_TIFF || type == IFT_TIFF_8 || type == IFT_TIFF_1;
        // Only a TIFF gets the caller's page; other types read their first image. For TGA just
        // IS_BAD_DATA leads on to ImageMagick, so a TGA refused for its size is not tried again.
        const ISResult result = DecodeWithQt(data, size, format, tiff ? page : 0, picture);
        // Qt reads only uncompressed true-colour TGA images.
        if (result != IS_BAD_DATA || (type != IFT_TGA && type != IFT_TGA_8))
            return result;
    }
    // TIFF bytes never reach ImageMagick, whatever type they are read as.
    if (RecogniseImageFormat(data, size) == IFT_TIFF)
        return IS_BAD_DATA;
    if (const char* format = MagickFormat(type))
        return DecodeWithMagick(data, size, format, picture);
    // Reached by types that neither table names.
    return IS_NOT_READABLE;
}
