// The unattended export of live images: images per second through the
// export's own path (the copy doubled, captioned, cropped, scaled once to
// each size, two JPEG encodings, the time stamp and the upload queue)
// against the two JPEG encodings of images already at those sizes alone, in
// the same run. The last line is the ratio.
#include "viewcore/workers/FTPSender.h"
#include "viewcore/workers/FakeViewFrame.h"
#include "viewcore/image/ImagingImage.h"
#include "viewcore/workers/MainViewCore.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kImages = 200;
constexpr int kImagesPerTurn = 10;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A 720 x 279 work image with some detail, as the composition copies it.
ImageHandle WorkImage(int seed)
{
    ImageHandle image = ImagingImage::Create(720, 279);
    for (int y = 0; y < image->Height(); ++y) {
        uint8_t* row = image->PixelBuffer() + size_t(y) * size_t(image->BytesPerLine());
        for (int x = 0; x < image->Width(); ++x) {
            row[x * 3] = uint8_t(x + seed);
            row[x * 3 + 1] = uint8_t(y * 3);
            row[x * 3 + 2] = uint8_t((x * y) >> 6);
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv); // the caption is drawn with Qt's fonts
    QObject window;
    auto frame = std::make_unique<CFakeViewFrame>();
    frame->saveOptions.scaleWidth = 640;
    frame->saveOptions.scaleHeight = 480;
    frame->saveOptions.thumbWidth = 160;
    frame->saveOptions.thumbHeight = 120;
    frame->saveOptions.cropLeft = 8;
    frame->saveOptions.cropRight = 8;
    frame->saveOptions.prename = "site";
    CMainViewCore core(&window, std::move(frame));
    core.FirstUpdate(); // makes the uploader; without servers it drops the jobs it takes
    CDib first;
    first.Create(720, 288);
    first.Camera = 1;
    first.Caption = "Gate 17/08/2006 10:20:30";
    first.Time = CDateTime(2006, 8, 17, 10, 20, 30);

    // The same two encodings of images already at their sizes.
    ImageHandle image = WorkImage(0);
    ImageHandle small = image->Duplicate();
    image->Resize(640, 480);
    small->Resize(160, 120);
    std::string large, thumb;

    // Both in turns of a few images, so that a change in the machine's load
    // falls on both alike.
    // The composition hands its kept work image to the export.
    std::vector<ImageHandle> works;
    for (int i = 0; i < kImagesPerTurn; ++i)
        works.push_back(WorkImage(i));
    double exportSeconds = 0;
    double encodeSeconds = 0;
    for (int turn = 0; turn < kImages / kImagesPerTurn; ++turn) {
        const auto exportStart = std::chrono::steady_clock::now();
        for (int i = 0; i < kImagesPerTurn; ++i) {
            if (std::unique_ptr<SFileData> job = core.UnattendedExport().MakeJob(first, true, *works[size_t(i)]))
                core.UnattendedExport().Uploader()->AddJob(std::move(job), first.Camera);
        }
        exportSeconds += Seconds(exportStart);
        const auto encodeStart = std::chrono::steady_clock::now();
        for (int i = 0; i < kImagesPerTurn; ++i) {
            image->EncodeJpeg(large);
            small->EncodeJpeg(thumb);
        }
        encodeSeconds += Seconds(encodeStart);
    }

    const double exportRate = kImages / exportSeconds;
    const double encodeRate = kImages / encodeSeconds;
    std::printf("Unattended export, %d images 720 x 288 fields to 640 x 480 and 160 x 120 JPEGs\n", kImages);
    std::printf("  export path:          %7.1f images/s\n", exportRate);
    std::printf("  JPEG encodings alone: %7.1f images/s\n", encodeRate);
    std::printf("unattended export / JPEG encodes ratio %.2f\n", exportRate / encodeRate);
    return 0;
}
