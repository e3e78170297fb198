/*
 * Makes a single grey wavelet field for a camera that has a picture size of its own.
 * MakeLivePicture walks the cards, channels and cameras until NamesFile accepts the path, has
 * Picture draw from the camera's settings and encodes at the channel's quality. Nothing is kept
 * between calls, so a changed setting shows in the next picture.
 */
#include "LivePicture.h"

#include "UnitDescription.h"
#include "codec/RgbImage.h"
#include "codec/WaveletFrame.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr size_t kBrightness = 0;
constexpr size_t kContrast = 1;
constexpr size_t kChannelQuality = 4; // selector 0x10

bool NamesFile(const std::string& path, const std::string& file)
{
    // Without this, a camera with no file would answer to an empty path or to the bare folder.
    if (file.empty())
        return false;
    return path == file || path == "/home/ftp/kelm/live/" + file || path == "\\Live\\" + file;
}

// A diagonal ramp with a bright square, so that contrast and brightness
// both show.
SRgbImage Picture(unsigned width, unsigned height, unsigned brightness, unsigned contrast)
{
    SRgbImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(image.RowBytes() * height);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            // The divisor is the largest x + y, so the ramp ends at full white: at 64 x 48 the
            // last corner gives 110 * 255 / 110 = 255.
            int level = static_cast<int>((x + y) * 255 / (width + height - 2));
            if (x > width / 4 && x < width / 2 && y > height / 4 && y < height / 2)
                level = 230;
            // Settings of 128 change nothing. The square's 230 with contrast 64 and brightness 138
            // gives 102 / 2 + 128 + 10 = 189.
            level = (level - 128) * static_cast<int>(contrast) / 128 + 128 + static_cast<int>(brightness) - 128;
            const auto value = static_cast<uint8_t>(std::clamp(level, 0, 255));
            uint8_t* pixel = image.pixels.data() + y * image.RowBytes() + x * 3;
            pixel[0] = pixel[1] = pixel[2] = value;
        }
    return image;
}

} // namespace

bool MakeLivePicture(const CUnitDescription& unit, const std::string& path, Bytes& file)
{
    for (const SSimCard& card : unit.config.cards)
        for (const SSimChannel& channel : card.channels)
            for (const SSimCamera& camera : channel.cameras) {
                // Width 0 means the camera has no test picture; the search goes on, so a later
                // camera with the same file can still answer.
                if (camera.pictureWidth == 0 || !NamesFile(path, camera.file))
                    continue;
                const SRgbImage image = Picture(camera.pictureWidth, camera.pictureHeight,
                                                camera.settings[kBrightness], camera.settings[kContrast]);
                SFieldInfo info;
                info.timeLow = static_cast<uint32_t>(std::time(nullptr));
                const int quality = std::clamp(static_cast<int>(channel.settings[kChannelQuality]), 1, 100);
                file = EncodeWaveletField(image, quality, info);
                return !file.empty();
            }
    return false;
}
