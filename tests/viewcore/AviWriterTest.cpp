/*
 * Exports small grey frames through CAVIFile and checks the movies by reading them back with
 * FFmpeg, independently of the writer. Most tests work in a temporary folder: they add frames, let
 * the writer finish by Close or by going out of scope, and only then look at the folder and the
 * files. The reading turns packet times into frame numbers, so a test can state exactly where each
 * picture has to sit. Other tests cover the codec list, the rate and file name rules, the split by
 * size, and failures, after which the folder must be empty.
 */
#include "viewcore/AVIFile.h"

#include "support/FileFaults.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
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
    // A failed ASSERT returns from this helper only; the calling test goes on with the frame as it
    // is.
    ASSERT_TRUE(frame.Create(width, height));
    std::memset(frame.Bits(), level, frame.BitsSize());
}

CAVIFile::CodecChooser Choose(std::string name)
{
    // The name is captured by value because the writer calls the chooser after this function has
    // returned. The offered list is ignored, so a test can also pick a name that is not on it.
    return [name](const std::vector<SAVICodec>&) { return std::optional<std::string>(name); };
}

// What a movie file holds, read back through FFmpeg.
struct MovieInfo {
    // Stays false unless the file can be read and has exactly one stream, so tests check it before
    // the other fields.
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
    // FFmpeg frees the context itself when opening fails, so there is nothing to close on this
    // path.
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
            // Packets without data stand for empty places and are left out. The time is converted
            // from the stream's time base to units of one frame, so at 25 frames per second a
            // picture at 200 ms has position 5.
            if (packet->size > 0)
                info.positions.push_back(av_rescale_q(packet->pts, stream->time_base, av_inv_q(info.rate)));
            // Each read puts a new reference into the packet, so the old one has to be released
            // first.
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return info;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The directory is listed in no particular order; sorting makes the comparison with a fixed
    // list possible.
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

TEST(AviWriterTest, CodecListNamesRealEncodersThatOpen)
{
    const std::vector<SAVICodec> codecs = AvailableAVICodecs(kWidth, kHeight);
    ASSERT_FALSE(codecs.empty());
    for (const SAVICodec& codec : codecs) {
        // The listed name has to be one that FFmpeg itself finds, as the choice is passed on by
        // name.
        const AVCodec* encoder = avcodec_find_encoder_by_name(codec.Name.c_str());
        ASSERT_NE(encoder, nullptr) << codec.Name;
        EXPECT_EQ(encoder->type, AVMEDIA_TYPE_VIDEO) << codec.Name;
        EXPECT_FALSE(codec.Description.empty()) << codec.Name;
    }
    EXPECT_TRUE(std::any_of(codecs.begin(), codecs.end(), [](const SAVICodec& c) { return c.Name == "mjpeg"; }));
}

TEST(AviWriterTest, FixedPeriodMovieReadsBack)
{
    TempHome home;
    const std::string name = home.File("movie.avi");
    std::vector<std::string> offered;
    {
        // The size is given as -1 by -1, so it has to come from the first frame; the movie is
        // checked for 64 by 48 below.
        CAVIFile writer(name, -1, -1, 0, [&](const std::vector<SAVICodec>& codecs) {
            for (const SAVICodec& codec : codecs)
                offered.push_back(codec.Name);
            return std::optional<std::string>("mjpeg");
        });
        for (int i = 0; i < 5; ++i) {
            CDib frame;
            MakeFrame(frame, static_cast<uint8_t>(40 * i));
            // All five frames carry the same time. With a period of 100 ms the times do not
            // matter: the frames simply follow each other, at 10 per second.
            EXPECT_TRUE(writer.AddFrame(frame, kStart, 0, 100)) << writer.LastError();
        }
        // Until the movie is closed it sits under a temporary name.
        EXPECT_FALSE(std::filesystem::exists(name));
        EXPECT_TRUE(writer.Close()) << writer.LastError();
        EXPECT_EQ(writer.Files(), std::vector<std::string>{name});
    }
    EXPECT_FALSE(offered.empty());
    // The finished movie is the only entry, so the temporary name is gone as well.
    EXPECT_EQ(FolderEntries(home.Path()), std::vector<std::string>{"movie.avi"});
    const MovieInfo movie = ReadMovie(name);
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(movie.codec, "mjpeg");
    EXPECT_EQ(movie.width, kWidth);
    EXPECT_EQ(movie.height, kHeight);
    // Compares the values of the fractions, so a rate stored in unreduced form would match too.
    EXPECT_EQ(av_cmp_q(movie.rate, AVRational{10, 1}), 0);
    EXPECT_EQ(movie.positions, (std::vector<int64_t>{0, 1, 2, 3, 4}));
}

TEST(AviWriterTest, TimePlacementAt25FramesPerSecond)
{
    TempHome home;
    const std::string name = home.File("timed.avi");
    // (offset in ms, taken): 40 ms apart follow on, 120 ms leave two empty
    // places, a repeat and an older frame are skipped.
    const std::pair<int, bool> frames[] = {{0, true}, {40, true}, {80, true}, {200, true}, {200, true}, {150, true},
                                           {1240, true}};
    {
        // No Close is called in this block: the movie is read back after the writer goes out of
        // scope, so its destructor has to finish the file.
        CAVIFile writer(name, kWidth, kHeight, 0, Choose("mjpeg"));
        for (const auto& [offset, taken] : frames) {
            CDib frame;
            MakeFrame(frame, static_cast<uint8_t>(offset));
            // Splits the offset into whole seconds and the rest, 1240 becoming one second and 240
            // ms. The period of 0 makes the times decide the place.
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
    // The rate is 1000 divided by the period and rounded up: 249 ms gives 4.02 and so 5. Zero,
    // negative periods and those from 250 ms on fall back to 25.
    const std::pair<int32_t, int> rates[] = {{40, 25}, {100, 10}, {1, 1000}, {0, 25}, {-1, 25}, {249, 5}, {250, 25}};
    for (const auto& [period, rate] : rates)
        EXPECT_EQ(CAVIFile::RateFor(period), rate) << period;
    // The first file keeps the plain name. Later numbers go before the extension, and a dot in a
    // folder name is not taken for one.
    EXPECT_EQ(CAVIFile::NumberedName("/a/movie.avi", 1), "/a/movie.avi");
    EXPECT_EQ(CAVIFile::NumberedName("/a/movie.avi", 2), "/a/movie_2.avi");
    EXPECT_EQ(CAVIFile::NumberedName("/a.b/movie", 3), "/a.b/movie_3");
}

TEST(AviWriterTest, SizeLimitSplitsIntoNumberedFiles)
{
    TempHome home;
    const std::string name = home.File("movie.avi");
    // An older file lies where the second part will go; it must be replaced, which reading the
    // part back as a movie proves.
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
    // Positions start again at 0 in each part, so every file plays on its own.
    for (const std::string file : {"movie.avi", "movie_2.avi", "movie_3.avi"})
        EXPECT_EQ(ReadMovie(home.File(file)).positions, std::vector<int64_t>{0}) << file;
}

TEST(AviWriterTest, FailuresAreReportedAndLeaveNoFile)
{
    TempHome home;
    const std::string name = home.File("movie.avi");
    CDib frame;
    MakeFrame(frame, 128);

    // An empty choice is how a chooser reports that the user cancelled.
    const CAVIFile::CodecChooser cancelled = [](const std::vector<SAVICodec>&) { return std::nullopt; };
    struct Case {
        const char* what;
        CAVIFile::CodecChooser chooser;
    } cases[] = {{"cancelled choice", cancelled}, {"no chooser", nullptr}, {"unknown encoder", Choose("no-such-codec")}};
    for (const Case& c : cases) {
        CAVIFile writer(name, kWidth, kHeight, 0, c.chooser);
        EXPECT_FALSE(writer.AddFrame(frame, kStart, 0, 40)) << c.what;
        EXPECT_FALSE(writer.IsOK()) << c.what;
        EXPECT_FALSE(writer.LastError().empty()) << c.what;
        // The first failure is final: a later frame and Close fail too, with no new attempt to
        // open the movie.
        EXPECT_FALSE(writer.AddFrame(frame, kStart + CDateTime::kSecond, 0, 40)) << c.what;
        EXPECT_FALSE(writer.Close()) << c.what;
    }
    {
        // The codec is a valid one here, so the failure has to come from creating the file.
        ReadOnlyFolder readOnly(home.Path());
        CAVIFile writer(name, kWidth, kHeight, 0, Choose("mjpeg"));
        EXPECT_FALSE(writer.AddFrame(frame, kStart, 0, 40));
        EXPECT_NE(writer.LastError().find("cannot create"), std::string::npos) << writer.LastError();
    }
    {
        // The disk fills up: raw frames of 9 KB each run past 64 KB.
        CAVIFile writer(name, kWidth, kHeight, 0, Choose("rawvideo"));
        // A raw frame has 64 * 48 * 3 = 9216 bytes. Seven of them make 64512, just below the limit
        // of 65536, and the eighth goes past it.
        FileSizeLimit limit(64 * 1024);
        bool taken = true;
        for (int i = 0; i < 20 && taken; ++i)
            taken = writer.AddFrame(frame, kStart, 0, 40);
        // Output may be held in a buffer, so the error can show on a frame or only in Close;
        // either one satisfies the test.
        EXPECT_FALSE(taken && writer.Close());
        EXPECT_FALSE(writer.IsOK());
        EXPECT_FALSE(writer.LastError().empty());
    }
    // Checked once all the writers above are gone, so neither a movie nor a temporary file may
    // remain from any of the failures.
    EXPECT_TRUE(FolderEntries(home.Path()).empty());
}

} // namespace
