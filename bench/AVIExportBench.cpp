// AVI export of a 720 x 576 movie: frames per second through the export's
// own path (the AVI frame composed from the two fields with its caption
// band and two text strips, then written) against writing the same,
// already composed frames alone with the same encoder, in the same run.
// Usage: bench_AVIExportBench [encoder] (mjpeg unless given).
#include "support/TempHome.h"
#include "viewcore/AVIFile.h"
#include "viewcore/AVIFrame.h"
#include "viewcore/Dib.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 150;
constexpr int kWidth = 720;
constexpr int kFieldHeight = 288;
constexpr int kLines = 2;

// A moving gradient, so that the encoder has real work.
void FillField(CDib& field, int frame, int phase)
{
    field.Create(kWidth, kFieldHeight);
    uint8_t* bits = field.Bits();
    for (int y = 0; y < kFieldHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = bits + (size_t(y) * kWidth + size_t(x)) * 3;
            p[0] = uint8_t(x + frame * 3);
            p[1] = uint8_t(y * 2 + phase);
            p[2] = uint8_t((x ^ y) + frame);
        }
    field.Caption = "Yard 05/03/2024 10:00:" + std::to_string(10 + frame % 50);
    field.TextLines = {"Till 3: 2 x Coffee", "Total 4.20"};
    field.Time = CDateTime(2024, 3, 5, 10, 0, 0) + frame * 0.04 * CDateTime::kSecond;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

CAVIFile::CodecChooser Choose(const std::string& name)
{
    return [name](const std::vector<SAVICodec>&) { return std::optional<std::string>(name); };
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv); // the text strips are drawn with Qt's fonts
    const std::string encoder = argc > 1 ? argv[1] : "mjpeg";
    TempHome home;

    std::vector<std::unique_ptr<CDib>> composed;
    const auto exportStart = std::chrono::steady_clock::now();
    {
        CAVIFile writer(home.File("export.avi"), -1, -1, 0, Choose(encoder));
        CDib first, second;
        for (int i = 0; i < kFrames; ++i) {
            FillField(first, i, 0);
            FillField(second, i, 1);
            SAVIFrameInput in;
            in.first = &first;
            in.second = &second;
            in.lines = kLines;
            std::vector<uint32_t> pixels;
            int width = 0, height = 0;
            auto frame = std::make_unique<CDib>();
            if (!ComposeAVIFrame(in, pixels, width, height) || !AVIFrameToDib(pixels, width, height, *frame) ||
                !writer.AddFrame(*frame, first.Time, 0, 40)) {
                std::fprintf(stderr, "the export failed: %s\n", writer.LastError().c_str());
                return 1;
            }
            composed.push_back(std::move(frame));
        }
        writer.Close();
    }
    const double exportSeconds = Seconds(exportStart);

    const auto encodeStart = std::chrono::steady_clock::now();
    {
        CAVIFile writer(home.File("encode.avi"), -1, -1, 0, Choose(encoder));
        for (int i = 0; i < kFrames; ++i)
            if (!writer.AddFrame(*composed[size_t(i)], CDateTime(2024, 3, 5, 10, 0, 0), 0, 40)) {
                std::fprintf(stderr, "encoding failed: %s\n", writer.LastError().c_str());
                return 1;
            }
        writer.Close();
    }
    const double encodeSeconds = Seconds(encodeStart);

    const double exportRate = kFrames / exportSeconds;
    const double encodeRate = kFrames / encodeSeconds;
    std::printf("AVI export, %d frames of %d x %d (%d text lines), encoder %s\n", kFrames, kWidth,
                2 * kFieldHeight + 24 * kLines, kLines, encoder.c_str());
    std::printf("  export (compose + write): %7.1f frames/s\n", exportRate);
    std::printf("  encoding alone:           %7.1f frames/s\n", encodeRate);
    std::printf("  ratio export / encoding:  %7.2f\n", exportRate / encodeRate);
    return 0;
}
