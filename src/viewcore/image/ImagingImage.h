#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <memory>
#include <string>

class ImagingImage;

// An image of the imaging layer, owned by whoever holds the handle.
using ImageHandle = std::unique_ptr<ImagingImage>;

// File formats of ImagingImage::Save, numbered as the viewer's callers pass them.
enum class ImageFileFormat { Bmp = 2, Jpeg = 21 };

// Row order of the pixel rows handed to PutPixels: top row first (as the
// image file decoder delivers them) or bottom row first (as in a bitmap).
// Each row is width x 3 bytes, blue, green, red, without padding.
enum class PixelRows { TopDown = 1, BottomUp = 2 };

// How Paint fills and fits: the colour around the picture, whether the
// picture keeps its aspect inside the device rectangle (else it is
// stretched), and whether scaling is smooth.
struct DisplayAttributes {
    QColor background = Qt::black;
    bool keepAspect = false;
    bool smooth = true;
};

// A picture through which the viewer creates, crops, scales, encodes and
// paints its images. Pixels are kept top row first, normally three bytes
// each in the order blue, green, red (as in a bitmap), each row padded to a
// multiple of four bytes (BytesPerLine). A display image (CreateDisplay)
// keeps four bytes a pixel instead (blue, green, red, 255: the screen's own
// format), so that painting it is a plain copy; the pixel operations take
// and give three-byte pixels for both kinds. Rectangles are inclusive pixel
// rectangles; operations refuse rectangles that leave the image.
class ImagingImage {
public:
    // A new black width x height image; null when the size is not allowed
    // (ImageLimits.h) or memory runs out.
    static ImageHandle Create(int width, int height);
    // The same in the display's 32-bit format.
    static ImageHandle CreateDisplay(int width, int height);
    // Takes over a picture of any format (converted to 24 bits); null for a
    // null picture or one of a size not allowed.
    static ImageHandle FromPicture(const QImage& picture);
    // Loads an image file; null when it cannot be read. A JPEG file of more
    // scans than kMaxJpegScans is refused before it is decoded, with why in
    // refusal (left as it is for other failures).
    static ImageHandle Load(const std::string& path, std::string* refusal = nullptr);

    ImageHandle Duplicate() const;

    int Width() const { return m_picture.width(); }
    int Height() const { return m_picture.height(); }
    int BitsPerPixel() const { return m_picture.depth(); }
    QRect Bounds() const { return m_picture.rect(); }

    uint8_t* PixelBuffer() { return m_picture.bits(); }
    const uint8_t* PixelBuffer() const { return m_picture.constBits(); }
    int BytesPerLine() const { return static_cast<int>(m_picture.bytesPerLine()); }
    const QImage& Picture() const { return m_picture; }
    // For drawing onto the picture (captions, overlays).
    QImage& Picture() { return m_picture; }

    // bgr: blue in bits 0-7, green 8-15, red 16-23. false outside the image.
    bool SetPixel(int x, int y, uint32_t bgr);
    // Copies rect.width() x 3 by rect.height() bytes of buffer into rect;
    // false when rect leaves the image or size is too small.
    bool PutPixels(const QRect& rect, const uint8_t* buffer, size_t size, PixelRows rows);
    // Bytes GetPixels needs for rect (top row first, no padding); 0 for a
    // rectangle that leaves the image.
    size_t PixelsSize(const QRect& rect) const;
    bool GetPixels(const QRect& rect, uint8_t* buffer, size_t size) const;

    // Copies the source's pixels with its top left corner at (x, y), in this
    // image's format; what falls outside this image is left out. false when
    // nothing overlaps.
    bool CopyFrom(const ImagingImage& source, int x, int y);

    bool Crop(const QRect& rect);
    bool Resize(int width, int height);
    // A smoothly scaled copy in this image's format; null for a size not
    // allowed.
    ImageHandle Scaled(int width, int height) const;
    void FlipVertical();
    void FlipHorizontal();

    // JPEG quality (1 to 100) of every later encoding; 75 until set, and 0
    // restores 75.
    static void SetJpegQuality(int quality);
    static int JpegQuality();

    // Writes the image as BMP or JPEG; the file is replaced only when the
    // whole image was written; the reason of a failure goes to error.
    bool Save(const std::string& path, ImageFileFormat format, std::string* error = nullptr) const;
    // The JPEG encoding of the image at the current quality.
    bool EncodeJpeg(std::string& bytes) const;

    const DisplayAttributes& Display() const { return m_display; }
    void SetDisplay(const DisplayAttributes& attributes) { m_display = attributes; }
    // The part of the image that Paint shows; the whole image until set.
    QRect DisplayRect() const { return m_displayRect.isNull() ? Bounds() : m_displayRect; }
    bool SetDisplayRect(const QRect& rect);
    // Where on the painter's device Paint draws; the painter's whole device
    // until set.
    QRect DeviceRect() const { return m_deviceRect; }
    void SetDeviceRect(const QRect& rect) { m_deviceRect = rect; }
    // Fills the device rectangle with the background and draws the display
    // rectangle of the image into it.
    void Paint(QPainter& painter) const;
    // Paints as Paint does, but on white and into the page rectangle (a
    // printer's page); the image's own settings stay as they are.
    void PaintOnPage(QPainter& painter, const QRect& page) const;

private:
    explicit ImagingImage(QImage picture)
        : m_picture(std::move(picture))
    {
    }
    bool Encode(const char* format, std::string& bytes) const;
    void PaintWith(QPainter& painter, const DisplayAttributes& display, QRect target) const;

    QImage m_picture;
    DisplayAttributes m_display;
    QRect m_displayRect;
    QRect m_deviceRect;
};
