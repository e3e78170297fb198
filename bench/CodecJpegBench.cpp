// The wavelet codec against libjpeg-turbo in the same run, on photographs
// at 720 x 576 and 1920 x 1080 and at three qualities of ours. For each
// picture and quality the JPEG quality (4:2:0 or 4:4:4, whichever is
// smaller) whose PSNR comes within 0.2 dB of ours is found; where our
// quality's PSNR falls between two of JPEG's, our quality is moved by a
// point or two until a pair matches. Both are then timed on one core and
// the table gives the speeds, their ratios and the byte ratio.
//
// Usage: bench_CodecJpegBench [folder of photographs]
#include "codec/WaveletFrame.h"

#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// Camera photographs of the desktop wallpapers package.
constexpr const char* kDefaultFolder = "/usr/share/backgrounds/mate/nature";
constexpr const char* kPictures[] = {"Blinds.jpg", "Dune.jpg", "Storm.jpg", "Wood.jpg"};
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

// The middle of the picture at the size asked for, scaled to cover it:
// pixels averaged over their footprint when shrinking, interpolated when
// growing.
SRgbImage Fit(const SRgbImage& source, SSize size)
{
    const double scale =
        std::min(static_cast<double>(source.width) / size.width, static_cast<double>(source.height) / size.height);
    const double left = (source.width - size.width * scale) / 2;
    const double top = (source.height - size.height * scale) / 2;
    SRgbImage out;
    out.width = size.width;
    out.height = size.height;
    out.pixels.resize(out.RowBytes() * static_cast<size_t>(size.height));
    auto at = [&](int x, int y, int c) {
        x = std::clamp(x, 0, source.width - 1);
        y = std::clamp(y, 0, source.height - 1);
        return static_cast<double>(
            source.pixels[(static_cast<size_t>(y) * static_cast<size_t>(source.width) + static_cast<size_t>(x)) * 3 +
                          static_cast<size_t>(c)]);
    };
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            for (int c = 0; c < 3; ++c) {
                double value = 0;
                if (scale >= 1) {
                    const int x0 = static_cast<int>(left + x * scale);
                    const int x1 = std::max(x0 + 1, static_cast<int>(left + (x + 1) * scale));
                    const int y0 = static_cast<int>(top + y * scale);
                    const int y1 = std::max(y0 + 1, static_cast<int>(top + (y + 1) * scale));
                    for (int sy = y0; sy < y1; ++sy)
                        for (int sx = x0; sx < x1; ++sx)
                            value += at(sx, sy, c);
                    value /= static_cast<double>((x1 - x0) * (y1 - y0));
                } else {
                    const double sx = left + (x + 0.5) * scale - 0.5;
                    const double sy = top + (y + 0.5) * scale - 0.5;
                    const int ix = static_cast<int>(std::floor(sx));
                    const int iy = static_cast<int>(std::floor(sy));
                    const double fx = sx - ix;
                    const double fy = sy - iy;
                    value = (1 - fy) * ((1 - fx) * at(ix, iy, c) + fx * at(ix + 1, iy, c)) +
                            fy * ((1 - fx) * at(ix, iy + 1, c) + fx * at(ix + 1, iy + 1, c));
                }
                out.pixels[(static_cast<size_t>(y) * static_cast<size_t>(size.width) + static_cast<size_t>(x)) * 3 +
                           static_cast<size_t>(c)] = static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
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
    std::vector<SRgbImage> photographs;
    for (const char* name : kPictures) {
        std::optional<SRgbImage> image = LoadJpeg(jpeg.Decoder(), folder + "/" + name);
        if (!image) {
            std::fprintf(stderr, "cannot read %s/%s (scripts/install-deps.sh installs the photographs)\n",
                         folder.c_str(), name);
            return 1;
        }
        photographs.push_back(std::move(*image));
    }

    std::printf("%-10s %-11s %4s %7s %4s %4s %7s %9s %9s %6s | %7s %7s %7s %7s\n", "size", "picture", "q", "dB", "jpgq",
                "samp", "jpg dB", "bytes", "jpg bytes", "ratio", "dec", "jpg dec", "enc", "jpg enc");
    constexpr size_t kLevels = std::size(kQualities);
    std::vector<STotals> totals(std::size(kSizes) * kLevels);
    for (size_t s = 0; s < std::size(kSizes); ++s) {
        const SSize size = kSizes[s];
        for (size_t p = 0; p < photographs.size(); ++p) {
            const SRgbImage image = Fit(photographs[p], size);
            const std::vector<SJpeg> ladder = jpeg.Ladder(image);
            for (size_t l = 0; l < kLevels; ++l) {
                const auto [ours, match] = Match(image, kQualities[l], ladder);
                // Rounds of the four in turn, the best of each kept, so that a
                // busy moment of the machine weighs on both sides alike.
                SRgbImage decoded = image;
                double oursDecode = 1e9;
                double oursEncode = 1e9;
                double jpegDecode = 1e9;
                double jpegEncode = 1e9;
                for (int round = 0; round < kRounds; ++round) {
                    oursDecode =
                        std::min(oursDecode,
                                 Seconds([&] { DecodeWaveletFrame(ours.frame.data(), ours.frame.size(), decoded); }));
                    jpegDecode = std::min(jpegDecode, Seconds([&] { jpeg.Decode(match.bytes, decoded); }));
                    oursEncode = std::min(oursEncode, Seconds([&] { EncodeWaveletFrame(image, ours.quality); }));
                    jpegEncode =
                        std::min(jpegEncode, Seconds([&] { jpeg.Encode(image, match.quality, match.subsampling); }));
                }
                const double pixels = static_cast<double>(size.width) * size.height;
                const double byteRatio =
                    static_cast<double>(ours.frame.size()) / static_cast<double>(match.bytes.size());
                std::printf("%4dx%-5d %-11s %4d %7.2f %4d %4s %7.2f %9zu %9zu %6.3f | %7.1f %7.1f %7.1f %7.1f%s\n",
                            size.width, size.height, kPictures[p], ours.quality, ours.psnr, match.quality,
                            match.subsampling == TJSAMP_420 ? "420" : "444", match.psnr, ours.frame.size(),
                            match.bytes.size(), byteRatio, pixels / oursDecode / 1e6, pixels / jpegDecode / 1e6,
                            pixels / oursEncode / 1e6, pixels / jpegEncode / 1e6,
                            std::abs(ours.psnr - match.psnr) > kMatch ? "  (no JPEG within 0.2 dB)" : "");
                std::fflush(stdout);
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
    return 0;
}
