#pragma once

// The live stills the live benchmarks show: a simulated unit of twelve
// cameras, each sending its own photograph cut to 720 x 576 as JPEG stills
// in 4 KB blocks, each acknowledged before the next is sent, as a unit
// sends them; and libjpeg-turbo's decode alone, the anchor of their cost.
#include "support/SimSite.h"

#include <QImage>
#include <QString>

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

constexpr int kCameras = 12;
constexpr int kPictureWidth = 720;
constexpr int kPictureHeight = 576;
constexpr int kUnitJpegQuality = 75; // the simulated unit's own
// The camera photographs of the desktop wallpapers package, one a camera.
constexpr const char* kPhotographs = "/usr/share/backgrounds/mate/nature";

// Each camera's photograph cut to 720 x 576 (scaled to cover it, the middle
// kept) as a JPEG at the unit's quality, in folder; the files' paths, empty
// when there are not enough photographs.
inline std::vector<std::string> CameraPhotographs(const std::string& folder)
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kPhotographs, error))
        if (entry.path().extension() == ".jpg")
            found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (const std::filesystem::path& photograph : found) {
        const QImage image(QString::fromStdString(photograph.string()));
        if (image.isNull())
            continue;
        const QImage covering =
            image.scaled(kPictureWidth, kPictureHeight, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QImage cut = covering.copy((covering.width() - kPictureWidth) / 2,
                                         (covering.height() - kPictureHeight) / 2, kPictureWidth, kPictureHeight);
        const std::string path = folder + "/cam" + std::to_string(paths.size() + 1) + ".jpg";
        if (!cut.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(path), "JPEG", kUnitJpegQuality))
            return {};
        paths.push_back(path);
        if (paths.size() == size_t(kCameras))
            return paths;
    }
    return {};
}

// One unit of six channels of two cameras, each sending JPEG stills of its
// own photograph, in blocks of 4096 bytes, each sent once the one before it
// is acknowledged.
inline std::string TwelveCameraUnit(const std::vector<std::string>& photographs)
{
    std::string channels;
    int n = 0;
    for (int channel = 1; channel <= 6; ++channel) {
        std::string cameras;
        for (int camera = 1; camera <= 2; ++camera, ++n)
            cameras += std::string(camera > 1 ? ", " : "") + R"({"name": "Camera )" + std::to_string(n + 1) +
                       R"(", "caption": "%s", "live": "jpeg", "jpegFile": ")" + photographs[size_t(n)] +
                       R"(", "file": "cam)" + std::to_string(n + 1) + R"(.kvl"})";
        channels += std::string(channel > 1 ? ", " : "") +
                    R"({"settings": [128, 128, 128, 128, 40, 2, 2, 11, 0, 0, 0, 0, 1], "cameras": [)" + cameras + "]}";
    }
    std::string unit = SimSite::CompleteUnit("Bench");
    unit.replace(unit.find(R"("versions": {)"), 13, R"("blockSize": 4096, "streamWindow": 1, "versions": {"41": 2, )");
    const size_t cards = unit.find(R"("cards": [)");
    const size_t io = unit.find(R"("io":)");
    unit.replace(cards, io - cards, R"("cards": [{"name": "Cap1", "channels": [)" + channels + "]}],\n    ");
    return unit;
}

// libjpeg-turbo alone: the picture at 1 / reduction of its size into a kept
// buffer of 24-bit pixels in the client's order (blue, green, red); its
// width in pixels.
inline int DecodeJpeg(const uint8_t* jpeg, size_t size, int reduction, std::vector<uint8_t>& pixels)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(reduction);
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    const size_t rowBytes = size_t(info.output_width) * 3;
    pixels.resize(rowBytes * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + size_t(info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    const int width = static_cast<int>(info.output_width);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return width;
}

// The photographs cut into folder and the unit of them started on the site;
// false, and why on standard error, when either failed.
inline bool StartTwelveCameraUnit(SimSite& site, const std::string& folder, std::vector<std::string>& photographs)
{
    photographs = CameraPhotographs(folder);
    if (photographs.empty()) {
        std::fprintf(stderr, "fewer than %d photographs in %s (scripts/install-deps.sh installs them)\n", kCameras,
                     kPhotographs);
        return false;
    }
    if (!site.AddUnit(TwelveCameraUnit(photographs))) {
        std::fprintf(stderr, "the simulated unit did not start\n");
        return false;
    }
    return true;
}
