#include "viewcore/avi/AVIFile.h"
#include "viewcore/avi/AVIFrame.h"
#include "viewcore/image/ImageOverlays.h"
#include "viewcore/image/PictureFrame.h"
#include "viewcore/workers/MainViewCore.h"

#include "viewcore/workers/FakeViewFrame.h"

#include "support/FileFaults.h"
#include "support/TempHome.h"

#include <QImage>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// A frame filled with one grey level.
void MakeFrame(CDib& frame, uint8_t level, int width = kWidth, int height = kHeight)
{
    ASSERT_TRUE(frame.Create(width, height));
    std::memset(frame.Bits(), level, frame.BitsSize());
}

CAVIFile::CodecChooser Choose(std::string name)
{
    return [name](const std::vector<SAVICodec>&) { return std::optional<std::string>(name); };
}

// What a movie file holds, read back through FFmpeg.
struct MovieInfo {
    bool opened = false;
    int width = 0;
    int height = 0;
    AVRational rate{0, 1};
    std::string codec;
    std::vector<int64_t> positions; // of the frames that carry a picture
};

MovieInfo ReadMovie(const std::string& path)
{
    MovieInfo info;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return info;
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == 1) {
        const AVStream* stream = format->streams[0];
        info.opened = true;
        info.width = stream->codecpar->width;
        info.height = stream->codecpar->height;
        info.rate = stream->avg_frame_rate;
        info.codec = avcodec_get_name(stream->codecpar->codec_id);
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(format, packet) >= 0) {
            // H.264 in AVI carries decoding times only.
            const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (packet->size > 0)
                info.positions.push_back(av_rescale_q(stamp, stream->time_base, av_inv_q(info.rate)));
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return info;
}

// What FFmpeg's decoder makes of a movie: the pixel format of its pictures,
// and for every picture decoded the grey level at its centre.
struct DecodedMovie {
    std::string pixelFormat;
    std::vector<int> centreLevels;
};

void ReceiveFrames(AVCodecContext* decoder, AVFrame* frame, DecodedMovie& movie)
{
    while (avcodec_receive_frame(decoder, frame) >= 0) {
        // Every format offered is planar YUV: the grey level is the luma at
        // the centre, from its studio range where the stream uses that.
        const size_t centre = size_t(frame->height / 2) * size_t(frame->linesize[0]) + size_t(frame->width / 2);
        const int luma = frame->data[0][centre];
        const bool fullRange = frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P;
        movie.centreLevels.push_back(fullRange ? luma : (luma - 16) * 255 / 219);
        const char* name = av_get_pix_fmt_name(AVPixelFormat(frame->format));
        movie.pixelFormat = name ? name : "";
        av_frame_unref(frame);
    }
}

DecodedMovie DecodeMovie(const std::string& path)
{
    DecodedMovie movie;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return movie;
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* decoder = stream >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    if (decoder != nullptr && avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar) >= 0 &&
        avcodec_open2(decoder, codec, nullptr) >= 0) {
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) >= 0)
                ReceiveFrames(decoder, frame, movie);
            av_packet_unref(packet);
        }
        avcodec_send_packet(decoder, nullptr);
        ReceiveFrames(decoder, frame, movie);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return movie;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const CDateTime kStart(2024, 3, 5, 10, 0, 0);

bool WriteStale(const std::string& path)
{
    std::ofstream file(path, std::ios::binary);
    file << "an older export";
    return bool(file);
}

TEST(AviWriterTest, OnlyEncodersThatPlayersPlayAreOfferedMotionJpegFirst)
{
    const std::vector<SAVICodec> codecs = AvailableAVICodecs(kWidth, kHeight);
    std::vector<std::string> names;
    for (const SAVICodec& codec : codecs) {
        names.push_back(codec.Name);
        EXPECT_FALSE(codec.Description.empty()) << codec.Name;
    }
    // H.264 only where this FFmpeg has the encoder.
    std::vector<std::string> expected{"mjpeg", "mpeg4"};
    if (avcodec_find_encoder_by_name("libx264") != nullptr)
        expected.push_back("libx264");
    EXPECT_EQ(names, expected);
}

TEST(AviWriterTest, EveryOfferedEncoderWritesAMovieFFmpegDecodes)
{
    TempHome home;
    const uint8_t levels[] = {30, 120, 210};
    for (const SAVICodec& codec : AvailableAVICodecs(kWidth, kHeight)) {
        const std::string name = home.File(codec.Name + ".avi");
        {
            CAVIFile writer(name, kWidth, kHeight, 0, Choose(codec.Name));
            for (const uint8_t level : levels) {
                CDib frame;
                MakeFrame(frame, level);
                EXPECT_TRUE(writer.AddFrame(frame, kStart, 0, 40)) << codec.Name << ": " << writer.LastError();
            }
            EXPECT_TRUE(writer.Close()) << codec.Name << ": " << writer.LastError();
        }
        const MovieInfo movie = ReadMovie(name);
        ASSERT_TRUE(movie.opened) << codec.Name;
        EXPECT_EQ(movie.width, kWidth) << codec.Name;
        EXPECT_EQ(movie.height, kHeight) << codec.Name;
        EXPECT_EQ(movie.positions, (std::vector<int64_t>{0, 1, 2})) << codec.Name;
        // 4:2:0, which every player decodes, and each picture as written.
        const DecodedMovie decoded = DecodeMovie(name);
        EXPECT_TRUE(decoded.pixelFormat == "yuvj420p" || decoded.pixelFormat == "yuv420p")
            << codec.Name << ": " << decoded.pixelFormat;
        ASSERT_EQ(decoded.centreLevels.size(), std::size(levels)) << codec.Name;
        for (size_t i = 0; i < std::size(levels); ++i)
            EXPECT_NEAR(decoded.centreLevels[i], levels[i], 6) << codec.Name << " frame " << i;
    }
}

TEST(AviWriterTest, FixedPeriodMovieReadsBack)
{
    TempHome home;
    const std::string name = home.File("movie.avi");
    std::vector<std::string> offered;
    {
        CAVIFile writer(name, -1, -1, 0, [&](const std::vector<SAVICodec>& codecs) {
            for (const SAVICodec& codec : codecs)
                offered.push_back(codec.Name);
            return std::optional<std::string>("mjpeg");
        });
        for (int i = 0; i < 5; ++i) {
            CDib frame;
            MakeFrame(frame, static_cast<uint8_t>(40 * i));
            EXPECT_TRUE(writer.AddFrame(frame, kStart, 0, 100)) << writer.LastError();
        }
        // Until the movie is closed it sits under a temporary name.
        EXPECT_FALSE(std::filesystem::exists(name));
        EXPECT_TRUE(writer.Close()) << writer.LastError();
        EXPECT_EQ(writer.Files(), std::vector<std::string>{name});
    }
    EXPECT_FALSE(offered.empty());
    EXPECT_EQ(FolderEntries(home.Path()), std::vector<std::string>{"movie.avi"});
    const MovieInfo movie = ReadMovie(name);
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(movie.codec, "mjpeg");
    EXPECT_EQ(movie.width, kWidth);
    EXPECT_EQ(movie.height, kHeight);
    EXPECT_EQ(av_cmp_q(movie.rate, AVRational{10, 1}), 0);
    EXPECT_EQ(movie.positions, (std::vector<int64_t>{0, 1, 2, 3, 4}));
}

TEST(AviWriterTest, TimePlacementAt25FramesPerSecond)
{
    TempHome home;
    const std::string name = home.File("timed.avi");
    // (offset in ms, taken): 40 ms apart follow on, 120 ms leave two empty
    // places, a repeat and an older frame are skipped.
    const std::pair<int, bool> frames[] = {{0, true},   {40, true},  {80, true},  {200, true},
                                           {200, true}, {150, true}, {1240, true}};
    {
        CAVIFile writer(name, kWidth, kHeight, 0, Choose("mjpeg"));
        for (const auto& [offset, taken] : frames) {
            CDib frame;
            MakeFrame(frame, static_cast<uint8_t>(offset));
            EXPECT_EQ(writer.AddFrame(frame, kStart + (offset / 1000) * CDateTime::kSecond, offset % 1000, 0), taken);
        }
        // A frame of another size is refused without ending the export.
        CDib other;
        MakeFrame(other, 0, kWidth + 2, kHeight);
        EXPECT_FALSE(writer.AddFrame(other, kStart + 2 * CDateTime::kSecond, 0, 0));
        EXPECT_TRUE(writer.IsOK());
    }
    const MovieInfo movie = ReadMovie(name);
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(av_cmp_q(movie.rate, AVRational{25, 1}), 0);
    // 0, 1, 2, then 3 + (120 - 30) / 40 = 5; the last step is counted from
    // the skipped older frame: 6 + (1090 - 30) / 40 = 32.
    EXPECT_EQ(movie.positions, (std::vector<int64_t>{0, 1, 2, 5, 32}));
}

TEST(AviWriterTest, RatesAndNumberedNames)
{
    const std::pair<int32_t, int> rates[] = {{40, 25}, {100, 10}, {1, 1000}, {0, 25}, {-1, 25}, {249, 5}, {250, 25}};
    for (const auto& [period, rate] : rates)
        EXPECT_EQ(CAVIFile::RateFor(period), rate) << period;
    EXPECT_EQ(CAVIFile::NumberedName("/a/movie.avi", 1), "/a/movie.avi");
    EXPECT_EQ(CAVIFile::NumberedName("/a/movie.avi", 2), "/a/movie_2.avi");
    EXPECT_EQ(CAVIFile::NumberedName("/a.b/movie", 3), "/a.b/movie_3");
}

TEST(AviWriterTest, SizeLimitSplitsIntoNumberedFiles)
{
    TempHome home;
    const std::string name = home.File("movie.avi");
    ASSERT_TRUE(WriteStale(home.File("movie_2.avi")));
    {
        // Every frame reaches a limit of one byte, so each starts a file.
        CAVIFile writer(name, kWidth, kHeight, 1, Choose("mjpeg"));
        for (int i = 0; i < 3; ++i) {
            CDib frame;
            MakeFrame(frame, static_cast<uint8_t>(i * 60));
            EXPECT_TRUE(writer.AddFrame(frame, kStart, 0, 40)) << writer.LastError();
        }
        EXPECT_TRUE(writer.Close());
        EXPECT_EQ(writer.Files(), (std::vector<std::string>{name, home.File("movie_2.avi"), home.File("movie_3.avi")}));
    }
    EXPECT_EQ(FolderEntries(home.Path()), (std::vector<std::string>{"movie.avi", "movie_2.avi", "movie_3.avi"}));
    for (const std::string file : {"movie.avi", "movie_2.avi", "movie_3.avi"})
        EXPECT_EQ(ReadMovie(home.File(file)).positions, std::vector<int64_t>{0}) << file;
}

TEST(AviWriterTest, FailuresAreReportedAndLeaveNoFile)
{
    TempHome home;
    const std::string name = home.File("movie.avi");
    CDib frame;
    MakeFrame(frame, 128);

    const CAVIFile::CodecChooser cancelled = [](const std::vector<SAVICodec>&) { return std::nullopt; };
    struct Case {
        const char* what;
        CAVIFile::CodecChooser chooser;
    } cases[] = {
        {"cancelled choice", cancelled}, {"no chooser", nullptr}, {"unknown encoder", Choose("no-such-codec")}};
    for (const Case& c : cases) {
        CAVIFile writer(name, kWidth, kHeight, 0, c.chooser);
        EXPECT_FALSE(writer.AddFrame(frame, kStart, 0, 40)) << c.what;
        EXPECT_FALSE(writer.IsOK()) << c.what;
        EXPECT_FALSE(writer.LastError().empty()) << c.what;
        EXPECT_FALSE(writer.AddFrame(frame, kStart + CDateTime::kSecond, 0, 40)) << c.what;
        EXPECT_FALSE(writer.Close()) << c.what;
    }
    {
        ReadOnlyFolder readOnly(home.Path());
        CAVIFile writer(name, kWidth, kHeight, 0, Choose("mjpeg"));
        EXPECT_FALSE(writer.AddFrame(frame, kStart, 0, 40));
        EXPECT_NE(writer.LastError().find("cannot create"), std::string::npos) << writer.LastError();
    }
    {
        // The disk fills up: raw frames of 9 KB each run past 64 KB.
        CAVIFile writer(name, kWidth, kHeight, 0, Choose("rawvideo"));
        FileSizeLimit limit(64 * 1024);
        bool taken = true;
        for (int i = 0; i < 20 && taken; ++i)
            taken = writer.AddFrame(frame, kStart, 0, 40);
        EXPECT_FALSE(taken && writer.Close());
        EXPECT_FALSE(writer.IsOK());
        EXPECT_FALSE(writer.LastError().empty());
    }
    EXPECT_TRUE(FolderEntries(home.Path()).empty());
}

// A field of W x H whose stored rows hold their own number in blue and the
// field's mark in red.
// Frames of 0x00RRGGBB pixels go to the encoder as they lie; a frame of
// another size than the movie's is refused as a bitmap of another size is.
TEST(AviWriterTest, PixelFramesReadBack)
{
    TempHome home;
    const std::string name = home.File("pixels.avi");
    {
        CAVIFile writer(name, -1, -1, 0, Choose("mjpeg"));
        std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
        for (int i = 0; i < 3; ++i) {
            for (size_t p = 0; p < pixels.size(); ++p)
                pixels[p] = uint32_t(p * 2654435761u + uint32_t(i)) & 0xFFFFFF;
            EXPECT_TRUE(writer.AddPixels(pixels.data(), kWidth, kHeight, kStart, 0, 100)) << writer.LastError();
        }
        EXPECT_FALSE(writer.AddPixels(pixels.data(), kWidth / 2, kHeight, kStart, 0, 100));
        EXPECT_TRUE(writer.Close()) << writer.LastError();
    }
    const MovieInfo movie = ReadMovie(name);
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(movie.width, kWidth);
    EXPECT_EQ(movie.height, kHeight);
    EXPECT_EQ(movie.positions, (std::vector<int64_t>{0, 1, 2}));
}

void MakeField(CDib& field, int width, int height, uint8_t mark)
{
    ASSERT_TRUE(field.Create(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = field.Bits() + (size_t(y) * size_t(width) + size_t(x)) * 3;
            pixel[0] = static_cast<uint8_t>(y);
            pixel[1] = 0;
            pixel[2] = mark;
        }
}

// Whether the rectangle of the frame holds only white, or some dark pixel.
bool AllWhite(const std::vector<uint32_t>& pixels, int width, int left, int top, int right, int bottom)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if ((pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF) != 0xFFFFFF)
                return false;
    return true;
}

// A 320 pixel camera's caption, longer than its 260 pixel strip: the frame
// holds the strip drawn to fit (whole, its letters inside; see the overlay
// tests for every face), not the text cut at both ends. The band is written
// to a PNG file in the temporary folder to be looked at.
TEST(AviFrameTest, ANarrowCamerasCaptionIsTheFittedStrip)
{
    CDib first;
    MakeField(first, 320, 240, 10);
    first.Caption = "16/12/2026 10:00:30 Camera 111";
    SAVIFrameInput in;
    in.first = &first;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(ComposeAVIFrame(in, pixels, width, height));
    ASSERT_EQ(width, 320);
    CDib strip;
    ASSERT_TRUE(strip.Create(width - kAVICaptionLeft, kAVIStripRows));
    ASSERT_TRUE(RenderTextStrip(strip, first.Caption));
    const int top = height - 2 * kAVIStripRows;
    int ink = 0, left = width, right = 0;
    for (int y = 0; y < kAVIStripRows; ++y)
        for (int x = 0; x < strip.Width(); ++x) {
            const bool black = strip.Bits()[size_t(y) * CDib::RowBytes(strip.Width(), 24) + size_t(x) * 3] == 0;
            const uint32_t pixel = pixels[size_t(top + y) * size_t(width) + size_t(kAVICaptionLeft + x)] & 0xFFFFFF;
            ASSERT_EQ(pixel, black ? 0u : 0xFFFFFFu) << x << "," << y;
            ink += black;
            if (black) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    EXPECT_GT(ink, 100);
    // Centred and whole: room on both sides of the letters.
    EXPECT_GT(left, 0);
    EXPECT_LT(right, strip.Width() - 1);
    QImage band(width, 2 * kAVIStripRows, QImage::Format_RGB32);
    for (int y = 0; y < band.height(); ++y)
        for (int x = 0; x < width; ++x)
            band.setPixel(x, y, pixels[size_t(top + y) * size_t(width) + size_t(x)] | 0xFF000000u);
    band.save(QString::fromStdString((std::filesystem::temp_directory_path() / "avi-caption-320.png").string()));
}

TEST(AviFrameTest, PictureBandCaptionAndTextStripsSitWhereTheyBelong)
{
    CDib first, second;
    MakeField(first, 720, 288, 10);
    MakeField(second, 720, 288, 20);
    first.Caption = "Yard 05/03/2024 10:00:00";
    first.TextLines = {"Till 3: 2 x Coffee"};
    SAVIFrameInput in;
    in.first = &first;
    in.second = &second;
    in.lines = 2;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(ComposeAVIFrame(in, pixels, width, height));
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 624);
    // Rows 2y and 2y + 1: the first and the second field's row y from the
    // top, i.e. stored row 287 - y.
    EXPECT_EQ(pixels[0], 0x0A0000u | (287u & 0xFF));
    EXPECT_EQ(pixels[720], 0x140000u | (287u & 0xFF));
    EXPECT_EQ(pixels[size_t(527) * 720], 0x140000u | (287u - 263u));
    // The band: the caption strip at rows 528 to 551 from column 60, the
    // empty strip below, white to the left.
    EXPECT_TRUE(AllWhite(pixels, width, 0, 528, 60, 576));
    EXPECT_FALSE(AllWhite(pixels, width, 60, 528, 720, 552));
    EXPECT_TRUE(AllWhite(pixels, width, 60, 552, 720, 576));
    // Text strip 0 shows the line, strip 1 only its two blanks.
    EXPECT_FALSE(AllWhite(pixels, width, 0, 576, 720, 600));
    EXPECT_TRUE(AllWhite(pixels, width, 0, 600, 720, 624));

    // Flip Video walks the stored rows the other way; without a second field
    // the first field's row is doubled.
    in.flip = true;
    in.second = nullptr;
    in.lines = 3;
    ASSERT_TRUE(ComposeAVIFrame(in, pixels, width, height));
    EXPECT_EQ(height, 648);
    EXPECT_EQ(pixels[0], 0x0A0000u);
    EXPECT_EQ(pixels[720], 0x0A0000u);
    EXPECT_FALSE(AllWhite(pixels, width, 0, 576, 720, 600));
    EXPECT_TRUE(AllWhite(pixels, width, 0, 600, 720, 648));

    // The alternate text (after the image time) replaces the caption.
    const std::vector<uint32_t> captioned(pixels.begin() + 528 * 720, pixels.begin() + 552 * 720);
    in.altText = true;
    in.altTextValue = "Depot entrance";
    ASSERT_TRUE(ComposeAVIFrame(in, pixels, width, height));
    EXPECT_NE(std::vector<uint32_t>(pixels.begin() + 528 * 720, pixels.begin() + 552 * 720), captioned);
    EXPECT_FALSE(AllWhite(pixels, width, 60, 528, 720, 552));

    // The bitmap for the writer is stored bottom-up.
    CDib dib;
    ASSERT_TRUE(AVIFrameToDib(pixels, width, height, dib));
    EXPECT_EQ(dib.Width(), 720);
    EXPECT_EQ(dib.Height(), 648);
    EXPECT_EQ(dib.Bits()[0], 0xFF); // the bottom row, stored first, is a white text strip

    CDib tiny;
    MakeField(tiny, 40, 20, 0);
    in.first = &tiny;
    EXPECT_FALSE(ComposeAVIFrame(in, pixels, width, height));
}

// Kept strips give the frames that strips drawn afresh give, also once more
// texts came than the cache holds.
// Kept strips, and a kept block that held another frame, compose the frame a
// new block does.
TEST(AviFrameTest, KeptStripsComposeTheSameFrames)
{
    CDib first, second;
    MakeField(first, 176, 144, 10);
    MakeField(second, 176, 144, 20);
    first.TextLines = {"Till 3: 2 x Coffee", "Total 4.20"};
    CAVIStripCache strips;
    std::vector<uint32_t> reused;
    for (int i = 0; i < int(CAVIStripCache::kStrips) + 8; ++i) {
        first.Caption = "Yard 10:00:" + std::to_string(i);
        SAVIFrameInput in;
        in.first = &first;
        in.second = &second;
        in.lines = 3;
        std::vector<uint32_t> fresh, kept;
        int width = 0, height = 0;
        ASSERT_TRUE(ComposeAVIFrame(in, fresh, width, height));
        in.strips = &strips;
        ASSERT_TRUE(ComposeAVIFrame(in, kept, width, height));
        ASSERT_EQ(kept, fresh) << i;
        std::fill(reused.begin(), reused.end(), 0x123456u);
        ASSERT_TRUE(ComposeAVIFrame(in, reused, width, height));
        ASSERT_EQ(reused, fresh) << i;
    }
}

TEST(AviFrameTest, ProgressTimesTakenRemainingAndTotal)
{
    EXPECT_EQ(AVIProgressTimes(9, 9, 10, 100, 10), "");
    EXPECT_EQ(AVIProgressTimes(70, 70, 35, 100, 35), "(Time - Taken 1 m 10 s - Remaining 2 m 10 s - Total 3 m 20 s)");
    // 1 h 5 min: hours and minutes, the minutes in two digits.
    EXPECT_EQ(AVIProgressTimes(3900, 100, 50, 100, 50),
              "(Time - Taken 1 h 05 m - Remaining 1 m 40 s - Total 1 h 06 m)");
    // No rate yet: 20 seconds remain.
    EXPECT_EQ(AVIProgressTimes(12, 0, 0, 100, 1), "(Time - Taken 0 m 12 s - Remaining 0 m 20 s - Total 0 m 32 s)");
    // Remaining seconds are rounded up.
    EXPECT_EQ(AVIProgressTimes(10, 10, 3, 4, 3), "(Time - Taken 0 m 10 s - Remaining 0 m 04 s - Total 0 m 14 s)");
}

TEST(AviFrameTest, NoSizeLimitStillSplitsBelowFourGibibytes)
{
    TempHome home;
    CAVIFile unlimited(home.File("a.avi"), -1, -1, 0, Choose("mjpeg"));
    EXPECT_EQ(unlimited.SizeLimit(), CAVIFile::kMaxSizeLimit);
    EXPECT_LT(uint64_t(unlimited.SizeLimit()), uint64_t(1) << 32);
    CAVIFile limited(home.File("b.avi"), -1, -1, 650u * 1048576u, Choose("mjpeg"));
    EXPECT_EQ(limited.SizeLimit(), 650u * 1048576u);
}

// The composition during an export: each composed image becomes an AVI
// frame, the writer made at the first one with the frame's size; progress
// reaches the status bar on the export's clock.
TEST(AviFrameTest, ComposedImagesOfAnExportAreWrittenWithProgress)
{
    TempHome home;
    const std::string name = home.File("export.avi");
    QObject window;
    auto frameOwner = std::make_unique<CFakeViewFrame>();
    // The core owns the frame: it is read before the core goes.
    CFakeViewFrame& frame = *frameOwner;
    {
        CMainViewCore core(&window, std::move(frameOwner));
        core.Picture().SetImageArea(SEdges{0, 0, 400, 300});
        core.Picture().ImageWindowMade();
        CAVIExport& avi = core.AVIExport();
        SAVIExportSettings settings;
        settings.fileName = name;
        settings.lines = 2;
        settings.timeAveraging = true;
        avi.SetSettings(settings);
        int64_t now = 0;
        avi.SetClock([&now] { return now; });
        avi.Begin(3, 200, true);
        SPictureFrame picture;
        for (int i = 0; i < 3; ++i) {
            MakeField(picture.first, 176, 144, static_cast<uint8_t>(50 * i));
            MakeField(picture.second, 176, 144, static_cast<uint8_t>(50 * i + 1));
            picture.first.Time = kStart + i * CDateTime::kSecond;
            ASSERT_TRUE(core.Picture().DeliverMovieFrame(picture));
            core.Movie().SetCurrentFrame(i + 1);
            const CMainViewPicture::CHold hold(core.Picture());
            ASSERT_TRUE(core.ComposeImage(hold, true).composed);
            now += 6000;
        }
        EXPECT_EQ(avi.ImagesWritten(), 3);
        EXPECT_EQ(avi.Finish(true), "");
        EXPECT_FALSE(avi.Active());
        // At 0 and 6 s no time text; at 12 s the estimate from 3 frames in 12 s.
        ASSERT_EQ(frame.progressTexts.size(), 1u);
        EXPECT_EQ(frame.progressTexts[0], "%s (Time - Taken 0 m 12 s - Remaining 0 m 00 s - Total 0 m 12 s)");
        EXPECT_EQ(frame.progress, (std::pair<int, int>{3, 3}));
    }
    const MovieInfo movie = ReadMovie(name);
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(movie.codec, AvailableAVICodecs(176, 336).front().Name);
    EXPECT_EQ(movie.width, 176);
    EXPECT_EQ(movie.height, 2 * 144 + 2 * 24);
    EXPECT_EQ(av_cmp_q(movie.rate, AVRational{5, 1}), 0);
    EXPECT_EQ(movie.positions, (std::vector<int64_t>{0, 1, 2}));
}

} // namespace
