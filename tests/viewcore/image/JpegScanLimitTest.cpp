// The bound on a JPEG picture's scans: the marker walk counts them as
// libjpeg reads them, and every decoder the program has (the live decoder,
// the movie frames of history and auto test, the image file decoder, files
// opened) refuses a picture of 1,000 scans that hold only end-of-band runs
// at once, with why, where decoding it would take seconds; honest pictures,
// baseline or progressive, and one of just the limit still decode. The live
// decoder also refuses pictures libjpeg warns are damaged.
#include "platform/WholeFile.h"
#include "support/ScanJpegs.h"
#include "support/TempHome.h"
#include "viewcore/image/ISImageEx.h"
#include "viewcore/image/ImageFileType.h"
#include "viewcore/image/ImagingImage.h"
#include "viewcore/image/JpegScanLimit.h"
#include "viewcore/image/PictureFrame.h"
#include "viewcore/movie/HistoryChunks.h"
#include "viewcore/movie/MovieFrameDecoder.h"
#include "viewcore/workers/LiveDecoder.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <ctime>

// After the headers that declare size_t and FILE, which it needs.
#include <jpeglib.h>

namespace {

const uint8_t* JpegData(const std::string& bytes)
{
    return reinterpret_cast<const uint8_t*>(bytes.data());
}

// The scans libjpeg itself reads from the bytes, up to limit + 1.
int LibjpegScans(const std::string& bytes, int limit)
{
    struct SErrors {
        jpeg_error_mgr manager{};
        std::jmp_buf back{};
    } errors;
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<SErrors*>(common->err)->back, 1);
    };
    errors.manager.emit_message = [](j_common_ptr, int) {};
    jpeg_create_decompress(&info);
    // What libjpeg read is kept through its jump back on an error.
    volatile int scans = 0;
    if (setjmp(errors.back) == 0) {
        jpeg_mem_src(&info, JpegData(bytes), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&info, TRUE);
        // Read scan by scan, none of them decoded.
        info.buffered_image = TRUE;
        jpeg_start_decompress(&info);
        while (info.input_scan_number <= limit && jpeg_consume_input(&info) != JPEG_REACHED_EOI)
            scans = info.input_scan_number;
        scans = info.input_scan_number;
    }
    jpeg_destroy_decompress(&info);
    return std::min(int(scans), limit + 1);
}

std::string EveryReplaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The processor time the calling thread spends in call, in seconds.
template <typename Call>
double ThreadSecondsIn(Call&& call)
{
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    call();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
}

std::vector<uint8_t> StillAround(const std::string& jpeg)
{
    const ChunkBytes record = JpegPayload(jpeg);
    return {record.begin(), record.end()};
}

// Decoded by each of the program's decoders: the live decoder, the movie
// frame decoder, the image file decoder and the loading of an image file.
struct SDecodedEveryWay {
    bool live = false, movie = false, file = false, loaded = false;
    std::string liveRefusal, movieRefusal, loadRefusal;
    int fileResult = 0;
};

SDecodedEveryWay DecodeEveryWay(const std::string& jpeg, const std::string& folder)
{
    SDecodedEveryWay decoded;
    CLiveDecoder live;
    SPictureFrame frame;
    SMWHeader first, second;
    const std::vector<uint8_t> still = StillAround(jpeg);
    decoded.live = live.Decode({}, false, still.data(), still.size(), first, second, frame);
    decoded.liveRefusal = live.Refusal();

    CMovieFrameDecoder movie;
    const ChunkBytes chunk = Chunk(JpegPayload(jpeg));
    SMWHeader header;
    decoded.movie = movie.Decode(chunk.data(), static_cast<int>(chunk.size()), false, header);
    decoded.movieRefusal = movie.Refusal();

    CISImageEx file;
    decoded.fileResult = file.ReadFromMemory(JpegData(jpeg), jpeg.size(), IFT_GUESS, 0);
    decoded.file = decoded.fileResult == IS_OK;

    const std::string path = folder + "/picture.jpg";
    EXPECT_TRUE(WriteWholeFileAtomically(path, jpeg, 0600));
    decoded.loaded = ImagingImage::Load(path, &decoded.loadRefusal) != nullptr;
    return decoded;
}

} // namespace

TEST(JpegScanLimit, TheWalkCountsTheScansAsLibjpegReadsThem)
{
    const std::string progressive = HonestJpeg(64, 48, true);
    const std::string atLimit = EobScanJpeg(64, 48, kMaxJpegScans);
    const std::string hostile = EobScanJpeg(64, 48, 1000);
    const struct {
        const char* name;
        std::string bytes;
        int scans;
    } cases[] = {
        {"baseline", HonestJpeg(64, 48, false), 1},
        {"progressive", progressive, 10},
        {"restart markers in the data", EobScanJpeg(64, 48, 10, true, 5), 10},
        {"just the limit", atLimit, kMaxJpegScans},
        {"1,000 scans", hostile, kMaxJpegScans + 1},
        {"repeated scans", EobScanJpeg(64, 48, 1000, false), kMaxJpegScans + 1},
        {"fill bytes before each marker", EveryReplaced(hostile, "\xFF\xDA", "\xFF\xFF\xFF\xDA"), kMaxJpegScans + 1},
        {"cut part way", progressive.substr(0, progressive.find("\xFF\xDA", progressive.size() / 2)), 0},
        {"bytes after the end of the image", progressive + hostile.substr(2), 10},
        {"no start of image", hostile.substr(2), 0},
        {"empty", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int walked = CountJpegScans(JpegData(c.bytes), c.bytes.size());
        if (c.scans > 0) {
            EXPECT_EQ(walked, c.scans);
        }
        // libjpeg reads no start of image without its marker.
        if (c.bytes.starts_with("\xFF\xD8")) {
            EXPECT_EQ(walked, LibjpegScans(c.bytes, kMaxJpegScans));
        } else {
            EXPECT_EQ(walked, 0);
        }
        EXPECT_EQ(HasTooManyJpegScans(JpegData(c.bytes), c.bytes.size()), walked > kMaxJpegScans);
    }
}

// 1,000 scans of a 4096 x 4096 picture, 128 KB: libjpeg and Qt's reader
// took over 5 s each for it. Every decoder refuses it in a walk over its
// bytes and says why, in less time than they take to decode one honest
// 720 x 576 picture (timed in the same build and on the same machine, so
// that the sanitizers' slowness and the machine's load fall on both); the
// honest pictures decode.
TEST(JpegScanLimit, EveryDecoderRefusesTheManyScanPictureAtOnceAndHonestOnesDecode)
{
    TempHome home;
    const std::string hostile = EobScanJpeg(4096, 4096, 1000);
    ASSERT_LT(hostile.size(), 140000u);
    // The first decode of all loads the image readers' plugins: not timed.
    const std::string still = HonestJpeg(720, 576, false);
    DecodeEveryWay(still, home.Path());
    const double honestSeconds = ThreadSecondsIn([&] { DecodeEveryWay(still, home.Path()); });
    SDecodedEveryWay refused;
    const double seconds = ThreadSecondsIn([&] { refused = DecodeEveryWay(hostile, home.Path()); });
    EXPECT_LT(seconds, honestSeconds);
    EXPECT_FALSE(refused.live);
    EXPECT_FALSE(refused.movie);
    EXPECT_FALSE(refused.file);
    EXPECT_FALSE(refused.loaded);
    EXPECT_EQ(refused.fileResult, IS_TOO_MANY_SCANS);
    for (const std::string& reason : {refused.liveRefusal, refused.movieRefusal, refused.loadRefusal})
        EXPECT_EQ(reason, TooManyJpegScansText());
    EXPECT_NE(TooManyJpegScansText().find("more than 100 scans"), std::string::npos);

    for (const std::string& honest : {still, HonestJpeg(720, 576, true), EobScanJpeg(64, 48, kMaxJpegScans)}) {
        const SDecodedEveryWay decoded = DecodeEveryWay(honest, home.Path());
        EXPECT_TRUE(decoded.live) << decoded.liveRefusal;
        EXPECT_TRUE(decoded.movie);
        EXPECT_TRUE(decoded.file) << decoded.fileResult;
        EXPECT_TRUE(decoded.loaded);
        EXPECT_EQ(decoded.liveRefusal + decoded.movieRefusal + decoded.loadRefusal, "");
    }
}

// libjpeg goes on after a bogus progression or a picture's premature end
// with made-up data: the live decoder refuses such a picture, with
// libjpeg's words, and gives it to no other decoder.
TEST(JpegScanLimit, TheLiveDecoderRefusesPicturesLibjpegWarnsAreDamaged)
{
    const std::string honest = HonestJpeg(720, 576, true);
    const struct {
        const char* name;
        std::string jpeg;
        std::string refusal; // empty: decoded
    } cases[] = {
        {"honest", honest, ""},
        {"bogus progression", EobScanJpeg(64, 48, 20, false),
         "its JPEG picture is damaged (Inconsistent progression sequence"},
        {"premature end", honest.substr(0, honest.size() * 2 / 3),
         "its JPEG picture is damaged (Premature end of JPEG file)"},
        {"too many scans", EobScanJpeg(64, 48, kMaxJpegScans + 1), TooManyJpegScansText()},
    };
    CLiveDecoder decoder;
    SPictureFrame frame;
    SMWHeader first, second;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> still = StillAround(c.jpeg);
        EXPECT_EQ(decoder.Decode({}, false, still.data(), still.size(), first, second, frame), c.refusal.empty());
        EXPECT_TRUE(decoder.Refusal().starts_with(c.refusal)) << decoder.Refusal();
        EXPECT_EQ(decoder.Refusal().empty(), c.refusal.empty()) << decoder.Refusal();
    }
}
