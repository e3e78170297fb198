// The unattended export's pictures, read back from their JPEGs: the field
// doubled, the caption band under the picture, the crop, the scaling, and a
// thumbnail in which every pixel of the large image counts; the kept images
// serve the next export of another size as well.
#include "viewcore/image/Dib.h"
#include "viewcore/image/ImagingImage.h"
#include "viewcore/workers/FTPSender.h"
#include "viewcore/workers/MainViewFrame.h"
#include "viewcore/workers/UnattendedExport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

// A 24-bit copy of the size, each pixel (red, green, blue) from the function.
ImageHandle Copy(int width, int height, const std::function<QRgb(int, int)>& colour)
{
    ImageHandle image = ImagingImage::Create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb c = colour(x, y);
            image->SetPixel(x, y, uint32_t(qBlue(c)) | uint32_t(qGreen(c)) << 8 | uint32_t(qRed(c)) << 16);
        }
    return image;
}

QImage Decoded(const std::string& jpeg)
{
    return QImage::fromData(reinterpret_cast<const uchar*>(jpeg.data()), static_cast<int>(jpeg.size()), "JPG")
        .convertToFormat(QImage::Format_RGB32);
}

bool Near(int value, int expected)
{
    return std::abs(value - expected) <= 12; // the JPEG's loss on plain areas
}

void FieldOf(CDib& first)
{
    first.Create(720, 288);
    first.Camera = 3;
    first.Time = CDateTime(2006, 8, 17, 10, 20, 30);
    first.Caption = "Gate 17/08/2006 10:20:30";
}

} // namespace

TEST(UnattendedExportTest, LargeImageIsTheDoubledCroppedFieldWithTheCaptionBandUnder)
{
    // Red left of column 360, blue right of it, green counting the rows (to
    // 255).
    const ImageHandle copy = Copy(720, 279, [](int x, int y) {
        return x < 360 ? qRgb(255, std::min(y, 255), 0) : qRgb(0, std::min(y, 255), 255);
    });
    SImageSaveOptions options;
    options.cropLeft = 360; // the blue half only
    options.scaleWidth = 360;
    options.scaleHeight = 558; // the doubled height: rows as they are
    options.prename = "yard";
    CUnattendedExport exporter(options);
    CDib first;
    FieldOf(first);
    const std::unique_ptr<SFileData> job = exporter.MakeJob(first, true, *copy);
    ASSERT_TRUE(job);
    const QImage large = Decoded(job->data[0]);
    ASSERT_EQ(large.size(), QSize(360, 558));
    // Above the band: blue, each field row twice (green y / 2).
    for (int y : {0, 101, 300, 500}) {
        const QRgb pixel = large.pixel(180, y);
        EXPECT_TRUE(Near(qRed(pixel), 0) && Near(qBlue(pixel), 255) && Near(qGreen(pixel), y / 2))
            << y << ": " << std::hex << pixel;
    }
    // The band (30 rows at 720 across, cropped with the picture): white with
    // some dark text in the cropped part of the centred caption.
    int white = 0, dark = 0;
    for (int y = 558 - 30; y < 558; ++y)
        for (int x = 0; x < 360; ++x) {
            const int grey = qGray(large.pixel(x, y));
            white += grey > 200;
            dark += grey < 100;
        }
    EXPECT_GT(white, 360 * 30 * 3 / 4);
    EXPECT_GT(dark, 20);
    EXPECT_TRUE(job->data[1].empty()); // no thumbnail size
    EXPECT_EQ(job->names[0], "yard_3_large.jpg");
    EXPECT_EQ(job->data[2], std::string("2006-08-17,10:20:30") + '\0');

    // Another scale size from the same exporter: a scaled frame of the copy.
    options.cropLeft = 0;
    options.scaleWidth = 180;
    options.scaleHeight = 140;
    exporter.SetOptions(options);
    const std::unique_ptr<SFileData> small = exporter.MakeJob(first, false, *copy);
    ASSERT_TRUE(small);
    const QImage scaled = Decoded(small->data[0]);
    ASSERT_EQ(scaled.size(), QSize(180, 140));
    EXPECT_TRUE(Near(qRed(scaled.pixel(20, 20)), 255) && Near(qBlue(scaled.pixel(160, 20)), 255));
}

TEST(UnattendedExportTest, ThumbnailAveragesEveryPixelOfTheLargeImage)
{
    // One-pixel stripes of black and white: a thumbnail that left pixels out
    // would show stripes or a plain black or white, the mean is grey.
    const ImageHandle copy = Copy(640, 480, [](int x, int) { return x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); });
    SImageSaveOptions options;
    options.scaleWidth = 640;
    options.scaleHeight = 480;
    CDib first;
    FieldOf(first);
    for (const QSize size : {QSize(160, 120), QSize(200, 150), QSize(640, 480)}) {
        options.thumbWidth = size.width();
        options.thumbHeight = size.height();
        CUnattendedExport exporter(options);
        const std::unique_ptr<SFileData> job = exporter.MakeJob(first, false, *copy);
        ASSERT_TRUE(job);
        const QImage thumb = Decoded(job->data[1]);
        ASSERT_EQ(thumb.size(), size);
        if (size.width() == 640)
            continue; // the same size: the stripes as they are
        int far = 0;
        // Above the caption band.
        for (int y = 0; y < size.height() * 3 / 4; ++y)
            for (int x = 0; x < size.width(); ++x)
                far += std::abs(qGray(thumb.pixel(x, y)) - 128) > 24;
        EXPECT_EQ(far, 0) << size.width();
    }
}
