/*
 * Produces the bytes a simulated unit serves for a camera's live file. MakeLiveFile resolves the
 * path with FindCamera, chooses a quality, and takes the next picture of that camera's loop from
 * g_loops under g_lock. A picture not yet encoded goes through DrawTestPicture, Adjust and an
 * encoder, in WaveletFrame or StillFrame, or comes from the camera's own JPEG file. The cache
 * holds pictures without a request time: StampTime writes it into the caller's copy, after the
 * lock is released.
 */
#include "LiveImages.h"

#include "UnitDescription.h"
#include "codec/LittleEndian.h"
#include "codec/WaveletFrame.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <jpeglib.h>
#include <map>
#include <mutex>
#include <tuple>

namespace {

constexpr unsigned kLoopFrames = 12;
constexpr int kWidth = 720;
constexpr int kPalRows = 288;
constexpr int kNtscRows = 243;
constexpr uint32_t kStillMark = 0xB5DA4301u;
// Both the header's length and the place where the JPEG starts. The header's fields reach up to
// byte 43, so this cannot go below 44.
constexpr size_t kStillPictureOffset = 64;
// FILETIME counts 100 ns steps from 1601; this is that count at the start of 1970.
constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ull;
constexpr size_t kChannelQuality = 4; // the channel's setting of selector 0x10
constexpr unsigned kNeutral = 128;    // a camera setting that leaves the picture as drawn

// A camera's brightness, contrast, saturation and hue.
using SAdjustment = std::array<unsigned, 4>;

// Points into the unit's configuration, so it must not outlive the unit it was found in.
struct SFoundCamera {
    const SSimCamera* camera = nullptr;
    unsigned index = 0; // in site order, for the picture's colours
    bool ntsc = false;
    unsigned channelQuality = 0;
};

bool FindCamera(const CUnitDescription& unit, const std::string& path, SFoundCamera& found)
{
    const bool windowsCE = unit.systemType == "WinCE";
    const std::string folder = windowsCE ? "\\Live\\" : "/home/ftp/kelm/live/";
    // A path shorter than the folder compares unequal here, so the substr below cannot start past
    // its end.
    if (path.compare(0, folder.size(), folder) != 0)
        return false;
    const std::string name = path.substr(folder.size());
    unsigned index = 0;
    for (const SSimCard& card : unit.config.cards) {
        for (const SSimChannel& channel : card.channels) {
            for (const SSimCamera& camera : channel.cameras) {
                // Cameras without a file are passed over but still counted, so filling in a file
                // name does not shift the colours of the others. With duplicate names the first in
                // site order wins.
                if (!camera.file.empty() && camera.file == name) {
                    // Index 9 is the setting the help text calls 10, as it counts from one.
                    found = {&camera, index, channel.settings[9] == 1, channel.settings[kChannelQuality]};
                    return true;
                }
                ++index;
            }
        }
    }
    return false;
}

// The telemetry block of the extra data chain, its readings moving with n.
Bytes TelemetryBlock(unsigned n)
{
    // Three 32-bit header words, then the 29 bytes whose count stands in the third word; the two
    // figures must change together.
    Bytes block(12 + 29, 0);
    Put32(&block[0], 0); // the last block
    Put32(&block[4], 1);
    Put32(&block[8], 29);
    uint8_t* p = &block[12];
    Put32(p, 1);
    p[4] = n % 4 == 0 ? 1 : 0;                        // brake
    p[5] = static_cast<uint8_t>(20 + (n * 17) % 200); // accelerator
    p[6] = 230;
    p[7] = 20;
    // Over the loop's frames 0 to 11 this climbs from 30 to 107 in steps of 7, without reaching
    // the wrap at 90.
    const float speed = 30.0f + static_cast<float>(n * 7 % 90);
    std::memcpy(p + 8, &speed, 4);
    const float aux = 1.5f;
    std::memcpy(p + 16, &aux, 4);
    p[20] = static_cast<uint8_t>(128 + n % 10);
    p[21] = 128;
    p[22] = 128;
    p[23] = 128;
    p[24] = static_cast<uint8_t>(130 + n % 6);
    p[25] = static_cast<uint8_t>(126 + n % 5);
    p[26] = 128;
    p[27] = 128;
    p[28] = static_cast<uint8_t>(1 + n % 5); // gear
    return block;
}

Bytes EncodeJpeg(const std::vector<uint8_t>& pixels, int width, int height, int quality)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler must be in place before jpeg_create_compress, which already reports
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one and grows it as needed; it belongs to this
    // function, hence the free at the end.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs in_color_space set first. It also loads default quantisation tables, so the quality
    // has to be set after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(info.next_scanline) * size_t(width) * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The pointer and size are final only once jpeg_finish_compress has flushed the last bytes.
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

SAdjustment AdjustmentOf(const SSimCamera& camera)
{
    return {camera.settings[0], camera.settings[1], camera.settings[2], camera.settings[3]};
}

// Gives the drawn picture the camera's settings, as its capture would: hue
// turns the colours about the grey axis (a half turn either way at the
// ends), saturation scales them from grey, then contrast scales about the
// middle and brightness shifts; 128 leaves each as it is.
void Adjust(std::vector<uint8_t>& pixels, const SAdjustment& adjustment)
{
    // Neutral settings skip the arithmetic, so the drawn bytes stay exactly as they were.
    if (std::all_of(adjustment.begin(), adjustment.end(), [](unsigned value) { return value == kNeutral; }))
        return;
    const auto relative = [](unsigned value) { return (static_cast<double>(value) - kNeutral) / kNeutral; };
    const double angle = relative(adjustment[3]) * 3.14159265358979;
    const double c = std::cos(angle), s = std::sin(angle);
    // Each row's factors add up to 1 at every angle, so a grey pixel keeps its value however far
    // the hue is turned.
    const double hue[3][3] = {
        {0.213 + 0.787 * c - 0.213 * s, 0.715 - 0.715 * c - 0.715 * s, 0.072 - 0.072 * c + 0.928 * s},
        {0.213 - 0.213 * c + 0.143 * s, 0.715 + 0.285 * c + 0.140 * s, 0.072 - 0.072 * c - 0.283 * s},
        {0.213 - 0.213 * c - 0.787 * s, 0.715 - 0.715 * c + 0.715 * s, 0.072 + 0.928 * c + 0.072 * s}};
    const double saturation = static_cast<double>(adjustment[2]) / kNeutral;
    const double contrast = static_cast<double>(adjustment[1]) / kNeutral;
    const double brightness = static_cast<double>(adjustment[0]) - kNeutral;
    for (size_t at = 0; at + 2 < pixels.size(); at += 3) {
        // Copied first because every output channel needs all three old values, and the loop below
        // overwrites them one at a time.
        const double in[3] = {double(pixels[at]), double(pixels[at + 1]), double(pixels[at + 2])};
        const double grey = 0.213 * in[0] + 0.715 * in[1] + 0.072 * in[2];
        for (int k = 0; k < 3; ++k) {
            const double turned = hue[k][0] * in[0] + hue[k][1] * in[1] + hue[k][2] * in[2];
            const double saturated = grey + (turned - grey) * saturation;
            // With contrast 64 and brightness 138, a grey of 200 becomes (200 - 128) * 0.5 + 128 +
            // 10 = 174.
            const double value = (saturated - kNeutral) * contrast + kNeutral + brightness;
            pixels[at + size_t(k)] = static_cast<uint8_t>(std::clamp(std::lround(value), 0l, 255l));
        }
    }
}

// The pictures of the loop, encoded once each on first use: per camera,
// the fields (wavelet) or the picture (JPEG) of each frame.
struct SLoop {
    std::vector<Bytes> frames; // empty until encoded
    unsigned next = 0;
};

std::mutex g_lock;
// The key holds what the encoded bytes depend on, so a changed camera setting or quality leads to
// another loop, which starts at frame 0, rather than to stale pictures.
std::map<std::tuple<unsigned, std::string, bool, bool, unsigned, SAdjustment>, SLoop> g_loops;

Bytes WaveletFrame(const SFoundCamera& found, unsigned n, int quality)
{
    const int rows = found.ntsc ? kNtscRows : kPalRows;
    Bytes file;
    for (int field = 0; field < 2; ++field) {
        SRgbImage image{kWidth, rows, {}};
        DrawTestPicture(kWidth, rows, n, field, found.index, image.pixels);
        Adjust(image.pixels, AdjustmentOf(*found.camera));
        SFieldInfo info;
        info.letter = field == 0 ? kFieldA : kFieldB;
        // Only the first field carries the telemetry; the second goes out without extra blocks.
        if (field == 0 && found.camera->telemetry)
            info.extraBlocks = TelemetryBlock(n);
        const std::vector<uint8_t> encoded = EncodeWaveletField(image, quality, info);
        file.insert(file.end(), encoded.begin(), encoded.end());
    }
    return file;
}

// The bytes of the camera's "jpegFile"; empty when it cannot be read.
Bytes GivenJpeg(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes StillFrame(const SFoundCamera& found, unsigned n, int quality)
{
    Bytes jpeg;
    if (!found.camera->jpegFile.empty()) {
        jpeg = GivenJpeg(found.camera->jpegFile);
        // The empty result leaves the loop's entry empty too, so the file is tried again when that
        // frame next comes round.
        if (jpeg.empty())
            return {};
    } else {
        std::vector<uint8_t> pixels;
        DrawTestPicture(kWidth, 2 * kPalRows, n, 0, found.index, pixels);
        Adjust(pixels, AdjustmentOf(*found.camera));
        jpeg = EncodeJpeg(pixels, kWidth, 2 * kPalRows, quality);
    }
    // Bytes 32 to 39 stay zero in the cached picture; StampTime fills them in for each request.
    Bytes file(kStillPictureOffset, 0);
    Put32(&file[0], kStillMark);
    Put32(&file[4], static_cast<uint32_t>(kStillPictureOffset));
    Put32(&file[8], static_cast<uint32_t>(jpeg.size()));
    Put16(&file[42], 2);
    file.insert(file.end(), jpeg.begin(), jpeg.end());
    return file;
}

// Puts the time of the request into the file: each field's prefix, or the
// still image's FILETIME.
void StampTime(Bytes& file, bool windowsCE, bool still)
{
    using namespace std::chrono;
    const int64_t micro = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Microseconds times ten are 100 ns steps: one second after the 1970 epoch adds 10,000,000.
    const uint64_t fileTime = kFileTimeUnixEpoch + static_cast<uint64_t>(micro) * 10;
    if (still) {
        Put32(&file[32], static_cast<uint32_t>(fileTime));
        Put32(&file[36], static_cast<uint32_t>(fileTime >> 32));
        return;
    }
    // The second field's place depends on the encoded length of the first, so it is searched for.
    // Steps of four rely on that length being a multiple of four. Mark and letter must both match,
    // which makes a chance hit in picture data unlikely.
    for (size_t at = 0; at + kFieldPrefixSize <= file.size(); at += 4) {
        if (Get32(&file[at]) != kFieldMark || (Get32(&file[at + 4]) != kFieldA && Get32(&file[at + 4]) != kFieldB))
            continue;
        if (windowsCE) {
            Put32(&file[at + 8], static_cast<uint32_t>(fileTime));
            Put32(&file[at + 12], static_cast<uint32_t>(fileTime >> 32));
        } else {
            Put32(&file[at + 8], static_cast<uint32_t>(micro / 1000000));
            Put32(&file[at + 12], static_cast<uint32_t>(micro % 1000000));
        }
        // A match past the start is the second field, the last one to stamp, so the rest of the
        // picture data is not searched.
        if (at != 0)
            break;
    }
}

} // namespace

void DrawTestPicture(int width, int rows, unsigned n, int field, unsigned seed, std::vector<uint8_t>& pixels)
{
    pixels.assign(size_t(width) * size_t(rows) * 3, 0);
    const unsigned phase = n % kLoopFrames;
    // A sweep that moves a twelfth of the width a frame, half that between
    // the two fields of a frame, over colour bands that differ per camera.
    const int bar = static_cast<int>((phase * 2 + unsigned(field)) * unsigned(width) / (2 * kLoopFrames));
    // The tint sets the blue level and repeats after seven: seeds 0 and 7 draw the same picture.
    const unsigned tint = seed % 7;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3];
            p[0] = static_cast<uint8_t>(x * 255 / width);
            p[1] = static_cast<uint8_t>(y * 255 / rows);
            p[2] = static_cast<uint8_t>(64 + 32 * tint);
            const int distance = std::abs(x - bar);
            if (distance < 24) {
                p[0] = p[1] = p[2] = 255;
            } else if (y > rows / 3 && y < rows * 2 / 3 && std::abs(x - (width - bar)) < 40) {
                // This block is centred on width - bar, so it moves against the sweep, and it
                // gives way to the white bar where they cross.
                p[0] = 255;
                p[1] = 200;
                p[2] = 0;
            }
        }
    }
}

bool MakeLiveFile(const CUnitDescription& unit, const std::string& path, Bytes& file, bool next)
{
    SFoundCamera found;
    if (!FindCamera(unit, path, found) || (found.camera->live != "wavelet" && found.camera->live != "jpeg"))
        return false;
    const bool still = found.camera->live == "jpeg";
    // A liveQuality of 0 counts as not given. The channel's own setting is then forced into 1 to
    // 100, so a channel set to 0 encodes at 1.
    const unsigned quality = still                   ? unit.jpegQuality
                             : unit.liveQuality != 0 ? unit.liveQuality
                                                     : std::clamp(found.channelQuality, 1u, 100u);
    unsigned n = 0;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        SLoop& loop = g_loops[{found.index, found.camera->live + found.camera->jpegFile, found.ntsc,
                               found.camera->telemetry, quality, AdjustmentOf(*found.camera)}];
        if (loop.frames.empty())
            loop.frames.resize(kLoopFrames);
        // Read before the step, so a call without next returns the very picture the following
        // request will get.
        n = loop.next;
        if (next)
            loop.next = (loop.next + 1) % kLoopFrames;
        // Encoding happens with the lock held: two requests cannot encode the same frame twice,
        // but other cameras' requests wait meanwhile.
        if (loop.frames[n].empty())
            loop.frames[n] = still ? StillFrame(found, n, static_cast<int>(quality))
                                   : WaveletFrame(found, n, static_cast<int>(quality));
        file = loop.frames[n];
    }
    // Has to come before StampTime, which writes into a still image's header without checking the
    // size.
    if (file.empty())
        return false;
    StampTime(file, unit.systemType == "WinCE", still);
    return true;
}
