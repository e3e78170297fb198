/*
 * Creates, loads, edits, encodes and paints pictures kept in a QImage of one of two formats,
 * 24-bit or the display's 32-bit. The factory functions check the size and return null on failure,
 * and the editing operations keep the format, because IsDisplay and the byte offsets are worked
 * out from it. Pixel transfers all pass through ConvertRow, which bridges the two formats row by
 * row. Painting reads the picture together with its display attributes and rectangles and changes
 * none of them. The JPEG quality is the one setting shared by all images.
 */
#include "viewcore/image/ImagingImage.h"

#include "platform/WholeFile.h"
#include "viewcore/image/ImageLimits.h"
#include "viewcore/image/JpegScanLimit.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <atomic>
#include <cstring>

namespace {

constexpr QImage::Format kFormat = QImage::Format_BGR888;
constexpr QImage::Format kDisplayFormat = QImage::Format_RGB32;
constexpr int kDefaultJpegQuality = 75;

// Atomic because it is shared by the whole process and may be set while another thread encodes.
std::atomic<int> g_jpegQuality{kDefaultJpegQuality};

bool Inside(const QRect& rect, const QRect& bounds)
{
    // isValid refuses rectangles without width or height, so PixelsSize returns 0 for them.
    return rect.isValid() && bounds.contains(rect);
}

bool IsDisplay(const QImage& picture)
{
    return picture.format() == kDisplayFormat;
}

// count pixels of one row from the source's format into the target's (each
// 24-bit or 32-bit as in IsDisplay).
void ConvertRow(uint8_t* target, bool targetDisplay, const uint8_t* source, bool sourceDisplay, int count)
{
    if (targetDisplay == sourceDisplay) {
        // The two rows must not overlap, as memcpy requires.
        std::memcpy(target, source, size_t(count) * (targetDisplay ? 4 : 3));
    } else if (targetDisplay) {
        for (int x = 0; x < count; ++x, target += 4, source += 3) {
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
            // The fourth byte is set to 255, as SetPixel does for display images.
            target[3] = 0xFF;
        }
    } else {
        for (int x = 0; x < count; ++x, target += 3, source += 4) {
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
        }
    }
}

} // namespace

ImageHandle ImagingImage::Create(int width, int height)
{
    if (!ImageSizeAllowed(width, height))
        return nullptr;
    QImage picture(width, height, kFormat);
    if (picture.isNull())
        return nullptr;
    // A new QImage has uninitialised pixels, so it must be filled before use.
    picture.fill(Qt::black);
    return ImageHandle(new ImagingImage(std::move(picture)));
}

ImageHandle ImagingImage::CreateDisplay(int width, int height)
{
    if (!ImageSizeAllowed(width, height))
        return nullptr;
    QImage picture(width, height, kDisplayFormat);
    if (picture.isNull())
        return nullptr;
    picture.fill(Qt::black);
    return ImageHandle(new ImagingImage(std::move(picture)));
}

ImageHandle ImagingImage::FromPicture(const QImage& picture)
{
    if (picture.isNull() || !ImageSizeAllowed(picture.width(), picture.height()))
        return nullptr;
    QImage converted = picture.convertToFormat(kFormat);
    if (converted.isNull())
        return nullptr;
    return ImageHandle(new ImagingImage(std::move(converted)));
}

ImageHandle ImagingImage::Load(const std::string& path, std::string* refusal)
{
    const QString name = QString::fromStdString(path);
    const auto read = [](QImageReader& reader) -> ImageHandle {
        const QSize size = reader.size();
        // The size in the header is checked before decoding, so an oversized picture costs no
        // memory for its pixels. A format that cannot tell its size in advance passes here and is
        // checked by FromPicture after decoding.
        if (size.isValid() && !ImageSizeAllowed(size.width(), size.height()))
            return nullptr;
        return FromPicture(reader.read());
    };
    // Qt's JPEG reader has no bound on the scans it decodes: a JPEG file's
    // bytes are read once, their scans counted, and decoded from there.
    QFile file(name);
    // The JPEG is recognised by its first two bytes, not by the file's name. peek does not move
    // the position, so readAll still delivers the file from its start.
    if (file.open(QIODevice::ReadOnly) && file.peek(2) == QByteArray("\xFF\xD8", 2)) {
        QByteArray bytes = file.readAll();
        if (HasTooManyJpegScans(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()))) {
            if (refusal)
                *refusal = TooManyJpegScansText();
            return nullptr;
        }
        // The buffer refers to bytes without copying them, so both must live until read has
        // decoded the picture.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        return read(reader);
    }
    // Other formats come here, and so do files that could not be opened, for which the reader
    // returns a null picture.
    QImageReader reader(name);
    return read(reader);
}

ImageHandle ImagingImage::Duplicate() const
{
    // The constructor takes just the pixels, so each setting is copied by hand; a new member needs
    // its line here. copy() gives the duplicate pixels of its own.
    ImageHandle copy(new ImagingImage(m_picture.copy()));
    copy->m_display = m_display;
    copy->m_displayRect = m_displayRect;
    copy->m_deviceRect = m_deviceRect;
    return copy;
}

bool ImagingImage::SetPixel(int x, int y, uint32_t bgr)
{
    if (!m_picture.rect().contains(x, y))
        return false;
    if (IsDisplay(m_picture)) {
        reinterpret_cast<QRgb*>(m_picture.scanLine(y))[x] = 0xFF000000u | (bgr & 0xFFFFFFu);
        return true;
    }
    // Offsets within a row are x * 3, but the row's start comes from scanLine, since rows are
    // padded to four bytes.
    uint8_t* p = m_picture.scanLine(y) + x * 3;
    p[0] = static_cast<uint8_t>(bgr);
    p[1] = static_cast<uint8_t>(bgr >> 8);
    p[2] = static_cast<uint8_t>(bgr >> 16);
    return true;
}

size_t ImagingImage::PixelsSize(const QRect& rect) const
{
    if (!Inside(rect, Bounds()))
        return 0;
    // Three bytes a pixel for display images too, because callers exchange pixels in the 24-bit
    // form whatever the image stores.
    return size_t(rect.width()) * 3 * size_t(rect.height());
}

bool ImagingImage::PutPixels(const QRect& rect, const uint8_t* buffer, size_t size, PixelRows rows)
{
    // A size of 0 stands for a rectangle that leaves the image, so this one test also covers the
    // bounds.
    const size_t needed = PixelsSize(rect);
    if (needed == 0 || buffer == nullptr || size < needed)
        return false;
    const size_t rowBytes = size_t(rect.width()) * 3;
    for (int i = 0; i < rect.height(); ++i) {
        // For bottom-up rows the order is reversed: of three rows, target row 0 takes source row
        // 2.
        const int source = rows == PixelRows::TopDown ? i : rect.height() - 1 - i;
        ConvertRow(m_picture.scanLine(rect.top() + i) + rect.left() * (m_picture.depth() / 8), IsDisplay(m_picture),
                   buffer + source * rowBytes, false, rect.width());
    }
    return true;
}

bool ImagingImage::GetPixels(const QRect& rect, uint8_t* buffer, size_t size) const
{
    const size_t needed = PixelsSize(rect);
    if (needed == 0 || buffer == nullptr || size < needed)
        return false;
    const size_t rowBytes = size_t(rect.width()) * 3;
    for (int i = 0; i < rect.height(); ++i)
        ConvertRow(buffer + i * rowBytes, false,
                   m_picture.constScanLine(rect.top() + i) + rect.left() * (m_picture.depth() / 8),
                   IsDisplay(m_picture), rect.width());
    return true;
}

bool ImagingImage::CopyFrom(const ImagingImage& source, int x, int y)
{
    // The part of the source that falls inside this image, in this image's coordinates.
    // Subtracting x and y leads back into the source: at x = -30 the copy starts at column 0 here
    // and at column 30 there.
    const QRect placed = QRect(QPoint(x, y), source.m_picture.size()) & Bounds();
    if (placed.isEmpty())
        return false;
    const int to = m_picture.depth() / 8;
    const int from = source.m_picture.depth() / 8;
    for (int row = placed.top(); row <= placed.bottom(); ++row)
        ConvertRow(m_picture.scanLine(row) + placed.left() * to, IsDisplay(m_picture),
                   source.m_picture.constScanLine(row - y) + (placed.left() - x) * from, IsDisplay(source.m_picture),
                   placed.width());
    return true;
}

bool ImagingImage::Crop(const QRect& rect)
{
    if (!Inside(rect, Bounds()))
        return false;
    m_picture = m_picture.copy(rect);
    // The old rectangle was given in the coordinates of the previous picture and might now leave
    // it; a null one stands for the whole image.
    m_displayRect = QRect();
    return !m_picture.isNull();
}

bool ImagingImage::Resize(int width, int height)
{
    if (!ImageSizeAllowed(width, height))
        return false;
    QImage scaled = m_picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return false;
    // Smooth scaling may return another format, so the result is converted back. Otherwise
    // IsDisplay would misjudge the row layout in later pixel operations.
    m_picture = scaled.format() == m_picture.format() ? std::move(scaled) : scaled.convertToFormat(m_picture.format());
    m_displayRect = QRect();
    return true;
}

ImageHandle ImagingImage::Scaled(int width, int height) const
{
    if (!ImageSizeAllowed(width, height))
        return nullptr;
    // Works like Resize but leaves this image alone; the copy starts with default display
    // settings, unlike one from Duplicate.
    QImage scaled = m_picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return nullptr;
    if (scaled.format() != m_picture.format())
        scaled = scaled.convertToFormat(m_picture.format());
    return ImageHandle(new ImagingImage(std::move(scaled)));
}

void ImagingImage::FlipVertical()
{
    // The flags are horizontal, then vertical, so here the rows change places. The display
    // rectangle keeps its coordinates and therefore shows the mirrored content at that place.
    m_picture.mirror(false, true);
}

void ImagingImage::FlipHorizontal()
{
    m_picture.mirror(true, false);
}

void ImagingImage::SetJpegQuality(int quality)
{
    // Values are brought into range rather than refused: -5 gives 75, 150 gives 100.
    g_jpegQuality = quality <= 0 ? kDefaultJpegQuality : std::min(quality, 100);
}

int ImagingImage::JpegQuality()
{
    return g_jpegQuality;
}

bool ImagingImage::Encode(const char* format, std::string& bytes) const
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // The quality is set for "jpg" alone; BMP is written with the writer's defaults. The whole
    // picture is encoded, whatever the display rectangle is.
    if (std::strcmp(format, "jpg") == 0)
        writer.setQuality(JpegQuality());
    if (!writer.write(m_picture))
        return false;
    // The caller's bytes are assigned after a successful write, so a failure leaves them as they
    // were.
    bytes.assign(data.constData(), static_cast<size_t>(data.size()));
    return true;
}

bool ImagingImage::EncodeJpeg(std::string& bytes) const
{
    return Encode("jpg", bytes);
}

bool ImagingImage::Save(const std::string& path, ImageFileFormat format, std::string* error) const
{
    std::string bytes;
    // Encoding into memory comes first, so an image that cannot be encoded does not touch an
    // existing file. Any format other than Jpeg is written as BMP.
    if (!Encode(format == ImageFileFormat::Jpeg ? "jpg" : "bmp", bytes)) {
        if (error)
            *error = "the image could not be encoded";
        return false;
    }
    return WriteWholeFileAtomically(path, bytes, 0644, error);
}

bool ImagingImage::SetDisplayRect(const QRect& rect)
{
    if (!Inside(rect, Bounds()))
        return false;
    m_displayRect = rect;
    return true;
}

void ImagingImage::Paint(QPainter& painter) const
{
    PaintWith(painter, m_display, m_deviceRect);
}

void ImagingImage::PaintOnPage(QPainter& painter, const QRect& page) const
{
    // A copy, so the white background applies to this one painting and the method can stay const.
    DisplayAttributes onPaper = m_display;
    onPaper.background = Qt::white;
    PaintWith(painter, onPaper, page);
}

void ImagingImage::PaintWith(QPainter& painter, const DisplayAttributes& display, QRect target) const
{
    // A null rectangle means the whole device, which is how an image without a set device
    // rectangle fills its window or page.
    if (target.isNull() && painter.device() != nullptr)
        target = QRect(0, 0, painter.device()->width(), painter.device()->height());
    // The background is filled before the test for an empty source, and it also shows as bars
    // beside a picture that keeps its aspect.
    painter.fillRect(target, display.background);
    const QRect source = DisplayRect();
    if (source.isEmpty() || target.isEmpty())
        return;
    QRect placed = target;
    if (display.keepAspect) {
        // A 400 x 300 source in an 800 x 800 target becomes 800 x 600, and centring leaves 100
        // rows above and below.
        const QSize fitted = source.size().scaled(target.size(), Qt::KeepAspectRatio);
        placed = QRect(QPoint(0, 0), fitted);
        placed.moveCenter(target.center());
    }
    // Saving and restoring keeps the changed render hint from affecting what the caller paints
    // next.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, display.smooth);
    painter.drawImage(placed, m_picture, source);
    painter.restore();
}
