// AVI export of a 720 x 576 movie: frames per second of processor time
// (on all the program's threads) through the export's own path (the AVI
// frame composed from the two fields with its caption band and two text
// strips into a kept block, then encoded on the export's encoder thread)
// against encoding the same, already composed frames alone with the same
// encoder, in turns in the same run.
// Usage: bench_AVIExportBench [encoder] (mjpeg unless given).
#include "BenchSupport.h"
#include "support/TempHome.h"
#include "viewcore/avi/AVIExport.h"
#include "viewcore/avi/AVIFile.h"
#include "viewcore/avi/AVIFrame.h"
#include "viewcore/image/Dib.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 150;
constexpr int kWidth = 720;
constexpr int kFieldHeight = 288;
constexpr int kLines = 2;
constexpr int kRounds = 7;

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

    // The frames as the export's composition makes them, for the anchor.
    std::vector<std::vector<uint32_t>> composed;
    int width = 0;
    int height = 0;
    {
        CDib first, second;
        for (int i = 0; i < kFrames; ++i) {
            FillField(first, i, 0);
            FillField(second, i, 1);
            SAVIFrameInput in;
            in.first = &first;
            in.second = &second;
            in.lines = kLines;
            composed.emplace_back();
            if (!ComposeAVIFrame(in, composed.back(), width, height)) {
                std::fprintf(stderr, "composing failed\n");
                return 1;
            }
        }
    }

    // The export's own path: compose each shown image, queue it for the
    // encoder's thread, close the file. Both legs are timed from their
    // second frame on: the first makes the writer, whose probe of the
    // encoders and opening cost far more than a frame and happen once an
    // export.
    std::vector<CDib> firsts(kFrames), seconds(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        FillField(firsts[size_t(i)], i, 0);
        FillField(seconds[size_t(i)], i, 1);
    }
    const auto exportLeg = [&](int round) {
        CAVIExport avi;
        SAVIExportSettings settings;
        settings.fileName = home.File("export" + std::to_string(round) + ".avi");
        settings.lines = kLines;
        // One frame each 40 ms, as the anchor writes them.
        settings.timeAveraging = true;
        avi.SetSettings(settings);
        avi.SetCodecChooser(Choose(encoder));
        avi.Begin(kFrames, 40, true);
        double start = 0;
        for (int i = 0; i < kFrames; ++i) {
            if (i == 1)
                start = ProcessSeconds();
            if (!avi.WriteFrame(firsts[size_t(i)], &seconds[size_t(i)], nullptr, false, i + 1))
                return -1.0;
        }
        const std::string failure = avi.Finish(true);
        if (!failure.empty()) {
            std::fprintf(stderr, "the export failed: %s\n", failure.c_str());
            return -1.0;
        }
        return ProcessSeconds() - start;
    };
    // The anchor: the same frames, already composed, through the writer alone.
    const auto encodeLeg = [&](int round) {
        CAVIFile writer(home.File("encode" + std::to_string(round) + ".avi"), -1, -1, 0, Choose(encoder));
        double start = 0;
        for (int i = 0; i < kFrames; ++i) {
            if (i == 1)
                start = ProcessSeconds();
            if (!writer.AddPixels(composed[size_t(i)].data(), width, height, firsts[size_t(i)].Time, 0, 40)) {
                std::fprintf(stderr, "encoding failed: %s\n", writer.LastError().c_str());
                return -1.0;
            }
        }
        if (!writer.Close())
            return -1.0;
        return ProcessSeconds() - start;
    };
    // Rounds in turn, so that a change in the machine's load falls on both,
    // after one untimed round of each: the first rounds pay for the pages
    // and caches the process meets for the first time.
    std::vector<double> exports, encodes;
    for (int round = -1; round < kRounds; ++round) {
        const double exportSeconds = exportLeg(round);
        const double encodeSeconds = encodeLeg(round);
        if (exportSeconds < 0 || encodeSeconds < 0) {
            std::fprintf(stderr, "the export failed\n");
            return 1;
        }
        if (round < 0)
            continue;
        exports.push_back(exportSeconds);
        encodes.push_back(encodeSeconds);
    }
    std::sort(exports.begin(), exports.end());
    std::sort(encodes.begin(), encodes.end());
    const double exportSeconds = exports[kRounds / 2];
    const double encodeSeconds = encodes[kRounds / 2];

    const double exportRate = (kFrames - 1) / exportSeconds;
    const double encodeRate = (kFrames - 1) / encodeSeconds;
    std::printf("AVI export, %d frames of %d x %d (%d text lines), encoder %s\n", kFrames, width, height, kLines,
                encoder.c_str());
    std::printf("  medians of %d rounds\n", kRounds);
    std::printf("  export (compose + write): %7.1f frames/s of processor time\n", exportRate);
    std::printf("  encoding alone:           %7.1f frames/s of processor time\n", encodeRate);
    std::printf("AVI export / encoding CPU ratio %.3f\n", exportRate / encodeRate);
    return 0;
}
