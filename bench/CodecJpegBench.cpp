// The wavelet codec against libjpeg-turbo in the same run, on photographs
// scaled down to 720 x 576 and 1920 x 1080 and at three qualities of ours. For each
// picture and quality the JPEG quality (4:2:0 or 4:4:4, whichever is
// smaller) whose PSNR comes within 0.2 dB of ours is found; where our
// quality's PSNR falls between two of JPEG's, our quality is moved by a
// point or two until a pair matches. Both are then timed on one core and
// the table gives the speeds, their ratios and the byte ratio. Then the
// decoder memory a thread keeps, and the decode of the 1920 x 1080 frames
// on kDecodeThreads threads against one (on the cores the run may use).
//
// Usage: bench_CodecJpegBench [folder of photographs]
#include "codec/WaveletFrame.h"

#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <optional>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// The camera photographs of the desktop wallpapers package: every JPEG file
// of the folder.
constexpr const char* kDefaultFolder = "/usr/share/backgrounds/mate/nature";
constexpr int kQualities[] = {35, 50, 65};
constexpr double kMatch = 0.2;
constexpr int kRounds = 3;

struct SSize {
    int width;
    int height;
};
constexpr SSize kSizes[] = {{720, 576}, {1920, 1080}};

using Bytes = std::vector<uint8_t>;

double Psnr(const Bytes& a, const Bytes& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
    }
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

std::optional<SRgbImage> LoadJpeg(tjhandle decoder, const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colours = 0;
    if (file.empty() ||
        tjDecompressHeader3(decoder, file.data(), file.size(), &width, &height, &subsampling, &colours) != 0)
        return std::nullopt;
    SRgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(image.RowBytes() * static_cast<size_t>(height));
    if (tjDecompress2(decoder, file.data(), file.size(), image.pixels.data(), width, 0, height, TJPF_RGB, 0) != 0)
        return std::nullopt;
    return image;
}

// The picture scaled down to cover the size asked for, each pixel the
// average of its footprint (pixels cut by its edges counted by the part
// inside), then cropped to its middle; none when covering the size would
// not shrink the picture, so that no picture is grown or only cropped.
std::optional<SRgbImage> Fit(const SRgbImage& source, SSize size)
{
    const double scale =
        std::min(static_cast<double>(source.width) / size.width, static_cast<double>(source.height) / size.height);
    if (scale <= 1)
        return std::nullopt;
    // The weights of the source samples [first, first + weights.size()) for
    // each output sample of a line of count, taken from the middle of a line
    // of length.
    struct SFootprint {
        int first;
        std::vector<double> weights;
    };
    auto footprints = [&](int count, int length) {
        std::vector<SFootprint> out(static_cast<size_t>(count));
        const double start = (length - count * scale) / 2;
        for (int i = 0; i < count; ++i) {
            const double from = start + i * scale;
            const double to = from + scale;
            SFootprint& f = out[static_cast<size_t>(i)];
            f.first = static_cast<int>(std::floor(from));
            for (int s = f.first; s < to; ++s)
                f.weights.push_back((std::min<double>(s + 1, to) - std::max<double>(s, from)) / scale);
        }
        return out;
    };
    const std::vector<SFootprint> columns = footprints(size.width, source.width);
    const std::vector<SFootprint> rows = footprints(size.height, source.height);
    // Across first, for every source row, then down.
    std::vector<double> across(static_cast<size_t>(source.height) * static_cast<size_t>(size.width) * 3);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const SFootprint& f = columns[static_cast<size_t>(x)];
            for (int c = 0; c < 3; ++c) {
                double value = 0;
                for (size_t k = 0; k < f.weights.size(); ++k)
                    value += f.weights[k] * source.pixels[(static_cast<size_t>(y) * static_cast<size_t>(source.width) +
                                                           static_cast<size_t>(f.first) + k) *
                                                              3 +
                                                          static_cast<size_t>(c)];
                across[(static_cast<size_t>(y) * static_cast<size_t>(size.width) + static_cast<size_t>(x)) * 3 +
                       static_cast<size_t>(c)] = value;
            }
        }
    SRgbImage out;
    out.width = size.width;
    out.height = size.height;
    out.pixels.resize(out.RowBytes() * static_cast<size_t>(size.height));
    const size_t rowValues = static_cast<size_t>(size.width) * 3;
    for (int y = 0; y < size.height; ++y) {
        const SFootprint& f = rows[static_cast<size_t>(y)];
        for (size_t i = 0; i < rowValues; ++i) {
            double value = 0;
            for (size_t k = 0; k < f.weights.size(); ++k)
                value += f.weights[k] * across[(static_cast<size_t>(f.first) + k) * rowValues + i];
            out.pixels[static_cast<size_t>(y) * rowValues + i] =
                static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
        }
    }
    return out;
}

// The best time of one call, over enough calls to fill a tenth of a second.
template <class Call>
double Seconds(Call call)
{
    using Clock = std::chrono::steady_clock;
    double best = 1e9;
    double total = 0;
    for (int run = 0; run < 3 || total < 0.1; ++run) {
        const auto start = Clock::now();
        call();
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        best = std::min(best, t);
        total += t;
    }
    return best;
}

struct SJpeg {
    Bytes bytes;
    int quality = 0;
    int subsampling = TJSAMP_420;
    double psnr = 0;
};

class CJpeg {
public:
    CJpeg()
        : m_encoder(tjInitCompress())
        , m_decoder(tjInitDecompress())
    {
    }
    ~CJpeg()
    {
        tjDestroy(m_encoder);
        tjDestroy(m_decoder);
    }
    CJpeg(const CJpeg&) = delete;
    CJpeg& operator=(const CJpeg&) = delete;

    tjhandle Decoder() const { return m_decoder; }

    Bytes Encode(const SRgbImage& image, int quality, int subsampling) const
    {
        unsigned char* out = nullptr;
        unsigned long size = 0;
        if (tjCompress2(m_encoder, image.pixels.data(), image.width, 0, image.height, TJPF_RGB, &out, &size,
                        subsampling, quality, 0) != 0)
            return {};
        Bytes bytes(out, out + size);
        tjFree(out);
        return bytes;
    }
    bool Decode(const Bytes& jpeg, SRgbImage& image) const
    {
        return tjDecompress2(m_decoder, jpeg.data(), jpeg.size(), image.pixels.data(), image.width, 0, image.height,
                             TJPF_RGB, 0) == 0;
    }
    // Every quality in both samplings, with its PSNR.
    std::vector<SJpeg> Ladder(const SRgbImage& image) const
    {
        std::vector<SJpeg> ladder;
        SRgbImage decoded = image;
        for (const int subsampling : {TJSAMP_420, TJSAMP_444})
            for (int q = 1; q <= 100; ++q) {
                SJpeg j{Encode(image, q, subsampling), q, subsampling, 0};
                if (j.bytes.empty() || !Decode(j.bytes, decoded))
                    continue;
                j.psnr = Psnr(image.pixels, decoded.pixels);
                ladder.push_back(std::move(j));
            }
        return ladder;
    }

private:
    tjhandle m_encoder;
    tjhandle m_decoder;
};

struct SOurs {
    Bytes frame;
    int quality = 0;
    double psnr = 0;
};

SOurs EncodeOurs(const SRgbImage& image, int quality)
{
    SOurs ours{EncodeWaveletFrame(image, quality), quality, 0};
    SRgbImage decoded;
    if (DecodeWaveletFrame(ours.frame.data(), ours.frame.size(), decoded))
        ours.psnr = Psnr(image.pixels, decoded.pixels);
    return ours;
}

// Our quality nearest the one asked for with a JPEG within kMatch dB, and
// the smallest such JPEG; the closest pair when none comes that near.
std::pair<SOurs, SJpeg> Match(const SRgbImage& image, int quality, const std::vector<SJpeg>& ladder)
{
    std::optional<std::pair<SOurs, SJpeg>> closest;
    double closestGap = 1e9;
    for (const int offset : {0, -1, 1, -2, 2, -3, 3}) {
        const SOurs ours = EncodeOurs(image, quality + offset);
        const SJpeg* best = nullptr;
        for (const SJpeg& j : ladder) {
            const double gap = std::abs(j.psnr - ours.psnr);
            if (gap <= kMatch && (!best || j.bytes.size() < best->bytes.size()))
                best = &j;
            if (gap < closestGap) {
                closestGap = gap;
                closest = {ours, j};
            }
        }
        if (best)
            return {ours, *best};
    }
    return *closest;
}

// The bytes the heap has handed out and not taken back.
size_t Allocated()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What a fresh thread keeps after decoding the frame alone: the decoder
// state each thread holds from one picture to the next.
size_t DecoderMemory(const Bytes& frame)
{
    size_t held = 0;
    std::thread([&] {
        const size_t start = Allocated();
        {
            SRgbImage decoded;
            DecodeWaveletFrame(frame.data(), frame.size(), decoded, 1);
        }
        held = Allocated() - start;
    }).join();
    return held;
}

struct STotals {
    double pixels = 0;
    double oursDecode = 0;
    double oursEncode = 0;
    double jpegDecode = 0;
    double jpegEncode = 0;
    double oursBytes = 0;
    double jpegBytes = 0;
    double lowestByteRatio = 1e9;
    double highestByteRatio = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : kDefaultFolder;
    CJpeg jpeg;
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".jpg")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<std::pair<std::string, SRgbImage>> photographs;
    for (const std::filesystem::path& file : files) {
        std::optional<SRgbImage> image = LoadJpeg(jpeg.Decoder(), file.string());
        if (!image) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        photographs.emplace_back(file.stem().string(), std::move(*image));
    }
    if (photographs.empty()) {
        std::fprintf(stderr, "no photographs in %s (scripts/install-deps.sh installs them)\n", folder.c_str());
        return 1;
    }

    std::printf("%-10s %-12s %4s %7s %4s %4s %7s %9s %9s %6s | %7s %7s %7s %7s\n", "size", "picture", "q", "dB", "jpgq",
                "samp", "jpg dB", "bytes", "jpg bytes", "ratio", "dec", "jpg dec", "enc", "jpg enc");
    constexpr size_t kLevels = std::size(kQualities);
    std::vector<STotals> totals(std::size(kSizes) * kLevels);
    Bytes largest;
    std::vector<Bytes> largeFrames;
    for (size_t s = 0; s < std::size(kSizes); ++s) {
        const SSize size = kSizes[s];
        for (size_t p = 0; p < photographs.size(); ++p) {
            const auto& [name, photograph] = photographs[p];
            const std::optional<SRgbImage> fitted = Fit(photograph, size);
            if (!fitted) {
                std::printf("%4dx%-5d %-12s skipped: %dx%d does not cover the size scaled down\n", size.width,
                            size.height, name.c_str(), photograph.width, photograph.height);
                continue;
            }
            const SRgbImage& image = *fitted;
            const std::vector<SJpeg> ladder = jpeg.Ladder(image);
            for (size_t l = 0; l < kLevels; ++l) {
                // Named, not bound: clang 14's lambdas cannot capture a binding.
                const std::pair<SOurs, SJpeg> matched = Match(image, kQualities[l], ladder);
                const SOurs& ours = matched.first;
                const SJpeg& match = matched.second;
                // Rounds of the four in turn, the best of each kept, so that a
                // busy moment of the machine weighs on both sides alike.
                SRgbImage decoded = image;
                double oursDecode = 1e9;
                double oursEncode = 1e9;
                double jpegDecode = 1e9;
                double jpegEncode = 1e9;
                for (int round = 0; round < kRounds; ++round) {
                    oursDecode = std::min(oursDecode, Seconds([&] {
                                              DecodeWaveletFrame(ours.frame.data(), ours.frame.size(), decoded, 1);
                                          }));
                    jpegDecode = std::min(jpegDecode, Seconds([&] { jpeg.Decode(match.bytes, decoded); }));
                    oursEncode = std::min(oursEncode, Seconds([&] { EncodeWaveletFrame(image, ours.quality); }));
                    jpegEncode =
                        std::min(jpegEncode, Seconds([&] { jpeg.Encode(image, match.quality, match.subsampling); }));
                }
                const double pixels = static_cast<double>(size.width) * size.height;
                const double byteRatio =
                    static_cast<double>(ours.frame.size()) / static_cast<double>(match.bytes.size());
                std::printf("%4dx%-5d %-12s %4d %7.2f %4d %4s %7.2f %9zu %9zu %6.3f | %7.1f %7.1f %7.1f %7.1f%s\n",
                            size.width, size.height, name.c_str(), ours.quality, ours.psnr, match.quality,
                            match.subsampling == TJSAMP_420 ? "420" : "444", match.psnr, ours.frame.size(),
                            match.bytes.size(), byteRatio, pixels / oursDecode / 1e6, pixels / jpegDecode / 1e6,
                            pixels / oursEncode / 1e6, pixels / jpegEncode / 1e6,
                            std::abs(ours.psnr - match.psnr) > kMatch ? "  (no JPEG within 0.2 dB)" : "");
                std::fflush(stdout);
                if (size.width == kSizes[std::size(kSizes) - 1].width) {
                    if (ours.frame.size() > largest.size())
                        largest = ours.frame;
                    largeFrames.push_back(ours.frame);
                }
                STotals& t = totals[s * kLevels + l];
                t.pixels += pixels;
                t.oursDecode += oursDecode;
                t.oursEncode += oursEncode;
                t.jpegDecode += jpegDecode;
                t.jpegEncode += jpegEncode;
                t.oursBytes += static_cast<double>(ours.frame.size());
                t.jpegBytes += static_cast<double>(match.bytes.size());
                t.lowestByteRatio = std::min(t.lowestByteRatio, byteRatio);
                t.highestByteRatio = std::max(t.highestByteRatio, byteRatio);
            }
        }
    }
    std::vector<std::pair<std::string, STotals>> summary;
    for (size_t s = 0; s < std::size(kSizes); ++s)
        for (size_t l = 0; l < kLevels; ++l)
            summary.emplace_back(std::to_string(kSizes[s].width) + "x" + std::to_string(kSizes[s].height) + " q" +
                                     std::to_string(kQualities[l]),
                                 totals[s * kLevels + l]);

    std::printf("\n%-14s %8s %8s %7s %8s %8s %7s %7s %13s\n", "", "dec Mpx/s", "jpg", "ratio", "enc Mpx/s", "jpg",
                "ratio", "bytes", "(range)");
    STotals all;
    for (const auto& [name, t] : summary) {
        std::printf("%-14s %8.1f %8.1f %7.3f %8.1f %8.1f %7.3f %7.3f (%.2f-%.2f)\n", name.c_str(),
                    t.pixels / t.oursDecode / 1e6, t.pixels / t.jpegDecode / 1e6, t.jpegDecode / t.oursDecode,
                    t.pixels / t.oursEncode / 1e6, t.pixels / t.jpegEncode / 1e6, t.jpegEncode / t.oursEncode,
                    t.oursBytes / t.jpegBytes, t.lowestByteRatio, t.highestByteRatio);
        all.pixels += t.pixels;
        all.oursDecode += t.oursDecode;
        all.oursEncode += t.oursEncode;
        all.jpegDecode += t.jpegDecode;
        all.jpegEncode += t.jpegEncode;
        all.oursBytes += t.oursBytes;
        all.jpegBytes += t.jpegBytes;
        all.lowestByteRatio = std::min(all.lowestByteRatio, t.lowestByteRatio);
        all.highestByteRatio = std::max(all.highestByteRatio, t.highestByteRatio);
    }
    std::printf("%-14s %8.1f %8.1f %7.3f %8.1f %8.1f %7.3f %7.3f (%.2f-%.2f)\n", "all",
                all.pixels / all.oursDecode / 1e6, all.pixels / all.jpegDecode / 1e6, all.jpegDecode / all.oursDecode,
                all.pixels / all.oursEncode / 1e6, all.pixels / all.jpegEncode / 1e6, all.jpegEncode / all.oursEncode,
                all.oursBytes / all.jpegBytes, all.lowestByteRatio, all.highestByteRatio);
    if (!largest.empty())
        std::printf("\ndecoder memory per thread at %dx%d: %.1f MB (the largest frame)\n",
                    kSizes[std::size(kSizes) - 1].width, kSizes[std::size(kSizes) - 1].height,
                    static_cast<double>(DecoderMemory(largest)) / 1e6);
    if (!largeFrames.empty()) {
        // Every frame of the size decoded in turn, one thread against several.
        auto decodeAll = [&](int threads) {
            SRgbImage decoded;
            return Seconds([&] {
                for (const Bytes& frame : largeFrames)
                    DecodeWaveletFrame(frame.data(), frame.size(), decoded, threads);
            });
        };
        double one = 1e9;
        double several = 1e9;
        for (int round = 0; round < kRounds; ++round) {
            one = std::min(one, decodeAll(1));
            several = std::min(several, decodeAll(kDecodeThreads));
        }
        const SSize size = kSizes[std::size(kSizes) - 1];
        const double pixels = static_cast<double>(size.width) * size.height * static_cast<double>(largeFrames.size());
        cpu_set_t cores;
        CPU_ZERO(&cores);
        const int usable = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
        std::printf("decode at %dx%d on %d threads: %.1f Mpx/s, on one: %.1f Mpx/s, ratio %.2f (%d cores usable)\n",
                    size.width, size.height, kDecodeThreads, pixels / several / 1e6, pixels / one / 1e6, one / several,
                    usable);
    }
    return 0;
}
