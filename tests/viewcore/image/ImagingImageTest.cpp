/*
 * Checks a 24-bit picture object from creation to painting, reading its stored bytes directly or
 * painting it onto a QImage and sampling the result. Most of the pictures are small, and several
 * take their colours from the pixel position, so a shifted, mirrored or reordered row gives a
 * wrong value. Refused calls are tested beside the accepted ones, often with a look at what the
 * picture holds afterwards. The JPEG quality belongs to the class rather than to a picture, so it
 * carries over from one encoding to the next.
 */
#include "viewcore/image/Dib.h"
#include "viewcore/image/ImagingImage.h"

#include "support/TempHome.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Pixel (x, y) of a test picture: blue x, green y, red x + y.
uint32_t Pattern(int x, int y)
{
    // Blue sits in the lowest byte, as in the value PixelAt builds: Pattern(10, 5) is 0x0F050A.
    // The pictures here stay small enough that no channel wraps at 256.
    return uint32_t(x & 0xFF) | uint32_t(y & 0xFF) << 8 | uint32_t((x + y) & 0xFF) << 16;
}

ImageHandle Patterned(int width, int height)
{
    // The size must be one that Create accepts, because the handle is used below without a null
    // check.
    ImageHandle image = ImagingImage::Create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->SetPixel(x, y, Pattern(x, y));
    return image;
}

uint32_t PixelAt(const ImagingImage& image, int x, int y)
{
    // Steps by BytesPerLine rather than width * 3, so padding at the end of a row does no harm.
    // Nothing checks the bounds: x and y must lie inside the image.
    const uint8_t* p = image.PixelBuffer() + y * image.BytesPerLine() + x * 3;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

} // namespace

TEST(ImagingImageTest, CreateAndBounds)
{
    ImageHandle image = ImagingImage::Create(720, 288);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 720);
    EXPECT_EQ(image->Height(), 288);
    EXPECT_EQ(image->BitsPerPixel(), 24);
    EXPECT_EQ(image->Bounds(), QRect(0, 0, 720, 288));
    EXPECT_EQ(image->Bounds().right(), 719) << "inclusive rectangle";
    EXPECT_EQ(PixelAt(*image, 719, 287), 0u) << "black";
    EXPECT_EQ(ImagingImage::Create(0, 5), nullptr);
    EXPECT_EQ(ImagingImage::Create(20000, 5), nullptr);
    EXPECT_EQ(ImagingImage::FromPicture(QImage()), nullptr);
}

TEST(ImagingImageTest, PixelsInAndOutInBothRowOrders)
{
    // A bitmap's rows (bottom row first) become the image top row first.
    CDib dib;
    ASSERT_TRUE(dib.Create(4, 3));
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 4; ++x) {
            // Four pixels of 3 bytes make 12, already a multiple of four, so these bitmap rows
            // have no padding.
            uint8_t* p = dib.Bits() + row * 12 + x * 3;
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(row);
            p[2] = 9;
        }
    ImageHandle image = ImagingImage::Create(4, 3);
    ASSERT_TRUE(image->PutPixels(image->Bounds(), dib.Bits(), dib.BitsSize(), PixelRows::BottomUp));
    // Image row 0 is bitmap row 2, hence green 2; blue is x = 1 and red the constant 9.
    EXPECT_EQ(PixelAt(*image, 1, 0), 0x090201u);
    EXPECT_EQ(PixelAt(*image, 3, 2), 0x090003u);

    const QRect part(1, 1, 2, 2);
    // Two rows of 2 * 3 bytes, packed: rows padded to four bytes would need 16.
    ASSERT_EQ(image->PixelsSize(part), 12u);
    std::vector<uint8_t> out(12);
    ASSERT_TRUE(image->GetPixels(part, out.data(), out.size()));
    // The top row comes out first: image row 1 holds green 1, and row 2, six bytes on, holds green
    // 0.
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[6], 1) << "second row";
    EXPECT_EQ(out[7], 0);

    ASSERT_TRUE(image->PutPixels(part, out.data(), out.size(), PixelRows::TopDown));
    EXPECT_EQ(PixelAt(*image, 1, 1), 0x090101u);

    // Columns 3 and 4 are asked for, but the last is 3. The buffer is large enough, so only the
    // rectangle can be the reason for refusal.
    EXPECT_FALSE(image->PutPixels(QRect(3, 0, 2, 1), out.data(), out.size(), PixelRows::TopDown)) << "leaves the image";
    EXPECT_FALSE(image->PutPixels(part, out.data(), 11, PixelRows::TopDown)) << "buffer too small";
    EXPECT_EQ(image->PixelsSize(QRect(-1, 0, 2, 2)), 0u);
    EXPECT_FALSE(image->GetPixels(part, out.data(), 11));
    EXPECT_FALSE(image->SetPixel(4, 0, 0));
}

TEST(ImagingImageTest, CropResizeFlipAndDuplicate)
{
    ImageHandle image = Patterned(64, 32);
    ImageHandle copy = image->Duplicate();
    // A QRect built from two corners includes both, so 10 to 19 is ten columns.
    ASSERT_TRUE(image->Crop(QRect(QPoint(10, 5), QPoint(19, 14)))); // inclusive
    EXPECT_EQ(image->Width(), 10);
    EXPECT_EQ(image->Height(), 10);
    EXPECT_EQ(PixelAt(*image, 0, 0), Pattern(10, 5));
    EXPECT_EQ(PixelAt(*image, 9, 9), Pattern(19, 14));
    // Fits the original 64 x 32 but not the cropped 10 x 10, whose last column and row are 9.
    EXPECT_FALSE(image->Crop(QRect(5, 5, 10, 10)));
    EXPECT_EQ(copy->Width(), 64) << "the duplicate is a copy of its own";
    EXPECT_EQ(PixelAt(*copy, 0, 0), Pattern(0, 0));

    ASSERT_TRUE(copy->Resize(32, 64));
    EXPECT_EQ(copy->Width(), 32);
    EXPECT_EQ(copy->Height(), 64);
    EXPECT_FALSE(copy->Resize(0, 10));

    ImageHandle flipped = Patterned(8, 4);
    flipped->FlipVertical();
    // The flips add up: row 0 now shows row 3, and the horizontal flip then brings column 7 to
    // column 0.
    EXPECT_EQ(PixelAt(*flipped, 2, 0), Pattern(2, 3));
    flipped->FlipHorizontal();
    EXPECT_EQ(PixelAt(*flipped, 0, 0), Pattern(7, 3));
}

TEST(ImagingImageTest, JpegFollowsTheQualityAndSavesReplaceWholeFiles)
{
    TempHome home;
    ImageHandle image = Patterned(128, 96);
    ImagingImage::SetJpegQuality(10);
    std::string low;
    ASSERT_TRUE(image->EncodeJpeg(low));
    ImagingImage::SetJpegQuality(95);
    std::string high;
    ASSERT_TRUE(image->EncodeJpeg(high));
    // Zero selects the default of 75, which also keeps the 95 from reaching later encodings.
    ImagingImage::SetJpegQuality(0);
    EXPECT_EQ(ImagingImage::JpegQuality(), 75);
    EXPECT_LT(low.size(), high.size());
    EXPECT_EQ(high.substr(0, 3), "\xFF\xD8\xFF");
    const QImage decoded = QImage::fromData(reinterpret_cast<const uchar*>(high.data()), static_cast<int>(high.size()));
    ASSERT_EQ(decoded.size(), QSize(128, 96));
    // Red is 40 + 20 = 60; the tolerance allows for JPEG loss.
    EXPECT_NEAR(qRed(decoded.pixel(40, 20)), 60, 8);

    const std::string bmp = home.File("image.bmp");
    ASSERT_TRUE(image->Save(bmp, ImageFileFormat::Bmp));
    ImageHandle loaded = ImagingImage::Load(bmp);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(PixelAt(*loaded, 40, 20), Pattern(40, 20)) << "BMP is lossless";

    const std::string jpg = home.File("image.jpg");
    ASSERT_TRUE(image->Save(jpg, ImageFileFormat::Jpeg));
    ImageHandle reloaded = ImagingImage::Load(jpg);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->Width(), 128);
    EXPECT_FALSE(image->Save(home.File("missing/folder/image.jpg"), ImageFileFormat::Jpeg));
    EXPECT_EQ(ImagingImage::Load(home.File("nothing.bmp")), nullptr);
    // Only the two files remain: nothing temporary is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.Path()), std::filesystem::directory_iterator()),
              2);
}

TEST(ImagingImageTest, PaintFillsTheDeviceRectangleAndKeepsTheAspectWhenAsked)
{
    ImageHandle image = ImagingImage::Create(40, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            image->SetPixel(x, y, 0xFF0000); // red
    QImage page(100, 100, QImage::Format_RGB32);
    page.fill(Qt::green);

    image->SetDisplay({Qt::white, true, false});
    image->SetDeviceRect(QRect(0, 0, 100, 100));
    {
        // The inner scope ends the painter before the page is read.
        QPainter painter(&page);
        image->Paint(painter);
    }
    // At 2:1 the picture becomes 100 x 50, centred on rows 25 to 74, so row 10 is background and
    // row 50 picture.
    EXPECT_EQ(page.pixel(50, 10), qRgb(255, 255, 255)) << "background above the letterboxed picture";
    EXPECT_EQ(page.pixel(50, 50), qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(2, 50), qRgb(255, 0, 0)) << "full width";

    // Stretched, and only the display rectangle.
    for (int y = 0; y < 20; ++y)
        image->SetPixel(0, y, 0x0000FF); // a blue left column
    ASSERT_TRUE(image->SetDisplayRect(QRect(0, 0, 2, 20)));
    // Columns 30 to 49 leave the 40-wide image. The refused call must keep the earlier rectangle,
    // or the blue checked below would be missing.
    EXPECT_FALSE(image->SetDisplayRect(QRect(30, 0, 20, 20)));
    image->SetDisplay({Qt::black, false, false});
    {
        QPainter painter(&page);
        image->Paint(painter);
    }
    // Two source columns stretch over 100 pixels, about 50 each; x = 10 and x = 90 stay clear of
    // the blend between them.
    EXPECT_EQ(page.pixel(10, 90), qRgb(0, 0, 255));
    EXPECT_EQ(page.pixel(90, 10), qRgb(255, 0, 0));
}

TEST(ImagingImageTest, PaintOnPagePrintsOnWhiteAndKeepsTheScreenSettings)
{
    ImageHandle image = ImagingImage::Create(40, 20); // black
    image->SetDisplay({Qt::blue, true, true});
    image->SetDeviceRect(QRect(0, 0, 10, 10));
    QImage page(100, 200, QImage::Format_RGB32);
    page.fill(Qt::green);
    {
        QPainter painter(&page);
        // The picture takes rows 125 to 174 of the page, leaving row 110 white despite the blue
        // screen background.
        image->PaintOnPage(painter, QRect(0, 100, 100, 100));
    }
    EXPECT_EQ(page.pixel(50, 50), qRgb(0, 255, 0)) << "outside the page rectangle";
    EXPECT_EQ(page.pixel(50, 110), qRgb(255, 255, 255)) << "white around the picture";
    EXPECT_EQ(page.pixel(50, 150), qRgb(0, 0, 0));
    EXPECT_EQ(image->Display().background, QColor(Qt::blue));
    EXPECT_EQ(image->DeviceRect(), QRect(0, 0, 10, 10));
}
