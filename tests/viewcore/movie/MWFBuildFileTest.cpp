#include "viewcore/movie/MWFBuildFile.h"

#include "codec/MWHeader.h"
#include "codec/WaveletFrame.h"
#include "platform/WholeFile.h"
#include "protocol/FieldCodec.h"
#include "support/FileFaults.h"
#include "support/TempHome.h"
#include "viewcore/movie/MovieChunks.h"
#include "viewcore/movie/MovieHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

class FakeHost : public CMovieHost {
public:
    int megabytes = 1000;
    std::vector<std::string> calls;

    int LocalHistorySize() const override { return megabytes; }
    void BeginProgress(const std::string& caption) override { calls.push_back("begin " + caption); }
    void SetProgress(int range, int position) override
    {
        calls.push_back("set " + std::to_string(range) + " " + std::to_string(position));
    }
    void EndProgress() override { calls.push_back("end"); }
};

SRgbImage Picture(int seed)
{
    SRgbImage image;
    image.width = 16;
    image.height = 8;
    for (int i = 0; i < image.width * image.height * 3; ++i)
        image.pixels.push_back(static_cast<uint8_t>(i * 7 + seed * 40));
    return image;
}

// A frame chunk as a unit sends it, with a stray link the movie must clear.
Bytes FrameChunk(int seed, const std::string& caption = "Camera 1")
{
    const Bytes frame = EncodeWaveletFrame(Picture(seed), 100);
    SMWHeader header;
    header.link = 4242;
    header.type = 1;
    header.dataLength = static_cast<uint32_t>(frame.size());
    header.year = 2024;
    header.month = 5;
    header.day = 6;
    header.hour = 7;
    header.minute = 8;
    header.second = seed;
    header.milliseconds = 120;
    header.caption = caption;
    Bytes chunk(kMWHeaderPrefix + caption.size() + 1);
    const int length = WriteMWHeader(chunk.data(), static_cast<int>(chunk.size()), &header);
    EXPECT_GT(length, 0);
    chunk.insert(chunk.end(), frame.begin(), frame.end());
    return chunk;
}

// The chunk as the movie stores it: with the given link.
Bytes Linked(Bytes chunk, uint64_t link)
{
    IntToBcd(link, chunk.data(), 10);
    return chunk;
}

Bytes RawFrameOf(CMWFBuildFile& movie, int n)
{
    const uint8_t* frame = movie.GetFrame(n);
    return frame ? Bytes(frame, frame + movie.GetFrameLength(n)) : Bytes();
}

// A frame without its link, which leads to the next chunk of its segment.
Bytes FrameOf(CMWFBuildFile& movie, int n)
{
    const Bytes frame = RawFrameOf(movie, n);
    return frame.size() >= 5 ? Linked(frame, 0) : frame;
}

Bytes FileBytes(const std::string& path)
{
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
    return Bytes(bytes.begin(), bytes.end());
}

void PutFile(const std::string& path, const Bytes& bytes)
{
    ASSERT_TRUE(WriteWholeFileAtomically(path, std::string(bytes.begin(), bytes.end()), 0644));
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct SMovieContent {
    CTransactionList lists[3];
    CStringTable2 table;
};

SMovieContent SampleContent()
{
    SMovieContent content;
    content.lists[0] = {
        {CDateTime(2024, 5, 6, 7, 8, 0), CDateTime(2024, 5, 6, 7, 9, 30), {"1 x Coffee", "", "Total 2.50"}},
        {CDateTime(2024, 5, 6, 7, 10, 0), CDateTime(2024, 5, 6, 7, 10, 5), {}}};
    content.lists[1] = {{CDateTime(2023, 12, 31, 23, 59, 59), CDateTime(2024, 1, 1, 0, 0, 1), {"Door 3 opened"}}};
    content.lists[2] = {{CDateTime(2024, 2, 29, 12, 0, 0), CDateTime(2024, 2, 29, 12, 0, 0), {"third kind"}}};
    SetTableString2(content.table, 1, 1, "Camera 1");
    SetTableString2(content.table, 1, 2, "");
    SetTableString2(content.table, 3, 1, "after an empty row");
    content.table[1] = std::make_unique<CStringList>();
    return content;
}

bool SameTable(const CStringTable2& a, const CStringTable2& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t r = 0; r < a.size(); ++r) {
        const CStringList empty;
        if ((a[r] ? *a[r] : empty) != (b[r] ? *b[r] : empty))
            return false;
    }
    return true;
}

class MWFBuildFileTest : public ::testing::Test {
protected:
    bool Write(CMWFBuildFile& movie, const std::string& path, const SMovieContent& content = {})
    {
        return movie.WriteFile(path, content.lists[0], content.lists[1], content.lists[2], content.table);
    }
    bool Read(CMWFBuildFile& movie, const std::string& path, SMovieContent& content, const char* caption = nullptr)
    {
        return movie.ReadFile(path, content.lists[0], content.lists[1], content.lists[2], content.table, caption);
    }
    // Adds the frames seeded 1 to count.
    void Fill(CMWFBuildFile& movie, int count)
    {
        for (int seed = 1; seed <= count; ++seed) {
            chunks.push_back(FrameChunk(seed));
            ASSERT_TRUE(movie.AppendFrame(chunks.back().data(), static_cast<int>(chunks.back().size())));
        }
    }
    // Writes a movie of count frames, one to a segment.
    void WriteSplit(int count, const std::string& path)
    {
        host.megabytes = 0;
        CMWFBuildFile movie(&host);
        Fill(movie, count);
        ASSERT_TRUE(Write(movie, path));
    }
    Bytes Stored(int n) const { return Linked(chunks[static_cast<size_t>(n - 1)], 0); }
    // The movie file reads back whole as the frames seeded 1 to count.
    void ExpectStoredFrames(const std::string& path, int count)
    {
        CMWFBuildFile read;
        SMovieContent content;
        ASSERT_TRUE(Read(read, path, content));
        ASSERT_EQ(read.GetFrameCount(), count);
        for (int n = 1; n <= count; ++n)
            EXPECT_EQ(FrameOf(read, n), Stored(n)) << n;
    }

    TempHome home;
    FakeHost host;
    std::vector<Bytes> chunks;
};

TEST_F(MWFBuildFileTest, FramesAreKeptInOrderWithTheirLinksClearedAndAreReachedFromOne)
{
    CMWFBuildFile movie(&host);
    Fill(movie, 3);
    ASSERT_EQ(movie.GetFrameCount(), 3);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(FrameOf(movie, n), Stored(n)) << n;
    EXPECT_EQ(RawFrameOf(movie, 1), Linked(chunks[0], chunks[0].size()));
    EXPECT_EQ(RawFrameOf(movie, 3), Stored(3));
    EXPECT_EQ(movie.GetFrame(0), nullptr);
    EXPECT_EQ(movie.GetFrame(4), nullptr);

    // The frame decodes to the picture it was made of.
    const Bytes frame = FrameOf(movie, 2);
    SMWHeader header;
    const int headerLength = ReadMWHeader(frame.data(), static_cast<int>(frame.size()), &header);
    SRgbImage picture;
    ASSERT_TRUE(DecodeWaveletFrame(frame.data() + headerLength, header.dataLength, picture));
    EXPECT_EQ(picture, Picture(2));

    CDateTime time;
    int milliseconds = -1;
    movie.GetFrameTime(3, time, milliseconds);
    EXPECT_EQ(time, CDateTime(2024, 5, 6, 7, 8, 3));
    EXPECT_EQ(milliseconds, 120);
    movie.GetFrameTime(4, time, milliseconds);
    EXPECT_EQ(time, CDateTime(2024, 5, 6, 7, 8, 3));

    EXPECT_NE(movie.GetFrame(3), nullptr);
    EXPECT_EQ(movie.GetFrameLength(0), static_cast<int>(chunks[2].size()));
    EXPECT_EQ(movie.GetFrameLength(1), static_cast<int>(chunks[0].size()));
    EXPECT_EQ(movie.GetFrameLength(4), 0);

    movie.Reset();
    EXPECT_EQ(movie.GetFrameCount(), 0);
    EXPECT_EQ(movie.GetFrame(1), nullptr);
    EXPECT_EQ(movie.GetFrameLength(0), 0);
}

TEST_F(MWFBuildFileTest, ACaptionReplacesTheReceivedOneAndLeavesTheDataAlone)
{
    CMWFBuildFile movie;
    const Bytes chunk = FrameChunk(1, "Cam");
    ASSERT_TRUE(movie.AddImage(chunk.data(), static_cast<int>(chunk.size()), "Front gate, camera 12"));
    ASSERT_TRUE(movie.AddImage(chunk.data(), static_cast<int>(chunk.size()), ""));
    const Bytes first = FrameOf(movie, 1);
    SMWHeader header;
    const int headerLength = ReadMWHeader(first.data(), static_cast<int>(first.size()), &header);
    EXPECT_EQ(header.caption, "Front gate, camera 12");
    EXPECT_EQ(first.size(), chunk.size() + 18);
    EXPECT_TRUE(std::equal(first.begin() + headerLength, first.end(), chunk.end() - header.dataLength));
    EXPECT_EQ(FrameOf(movie, 2), Linked(chunk, 0));
}

TEST_F(MWFBuildFileTest, ChunksWithoutAWholeHeaderAndDataAreRefused)
{
    const Bytes chunk = FrameChunk(1);
    Bytes garbage = chunk;
    garbage[7] = 0xAB; // header length is no number
    const struct {
        const char* name;
        const uint8_t* bytes;
        int length;
    } cases[] = {
        {"null", nullptr, 100},
        {"shorter than a header", chunk.data(), 22},
        {"data cut short", chunk.data(), static_cast<int>(chunk.size()) - 1},
        {"garbage header", garbage.data(), static_cast<int>(garbage.size())},
        {"negative length", chunk.data(), -5},
    };
    CMWFBuildFile movie;
    for (const auto& c : cases)
        EXPECT_FALSE(movie.AddImage(c.bytes, c.length, nullptr)) << c.name;
    EXPECT_EQ(movie.GetFrameCount(), 0);
}

TEST_F(MWFBuildFileTest, AMovieWithoutListsStartsWithItsFirstFrameAndLinksAreFileOffsets)
{
    CMWFBuildFile movie(&host);
    Fill(movie, 3);
    const std::string path = home.File("clip.mwf");
    ASSERT_TRUE(Write(movie, path));
    const uint64_t second = chunks[0].size();
    const uint64_t third = second + chunks[1].size();
    EXPECT_EQ(FileBytes(path), Concat({Linked(chunks[0], second), Linked(chunks[1], third), Stored(3)}));
    EXPECT_FALSE(std::filesystem::exists(CMWFBuildFile::SegmentFileName(path, 1)));

    CMWFBuildFile read(&host);
    SMovieContent content = SampleContent();
    ASSERT_TRUE(Read(read, path, content));
    ASSERT_EQ(read.GetFrameCount(), 3);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(FrameOf(read, n), Stored(n)) << n;
    for (const CTransactionList& list : content.lists)
        EXPECT_TRUE(list.empty());
    EXPECT_TRUE(content.table.empty());
}

TEST_F(MWFBuildFileTest, ListsAndTextTableComeBackAndFramesAreFoundBehindThem)
{
    CMWFBuildFile movie(&host);
    Fill(movie, 2);
    const std::string path = home.File("clip.mwf");
    const SMovieContent written = SampleContent();
    ASSERT_TRUE(Write(movie, path, written));

    CMWFBuildFile read(&host);
    SMovieContent content;
    ASSERT_TRUE(Read(read, path, content));
    for (int kind = 0; kind < 3; ++kind)
        EXPECT_EQ(content.lists[kind], written.lists[kind]) << kind;
    EXPECT_TRUE(SameTable(content.table, written.table));
    ASSERT_EQ(read.GetFrameCount(), 2);
    EXPECT_EQ(FrameOf(read, 1), Stored(1));
    EXPECT_EQ(FrameOf(read, 2), Stored(2));

    // Written again, the movie is the same file byte for byte.
    const std::string again = home.File("again.mwf");
    ASSERT_TRUE(Write(read, again, content));
    EXPECT_EQ(FileBytes(again), FileBytes(path));
}

TEST_F(MWFBuildFileTest, CountsAndTextsBeyondTheirFieldsAreCutSoTheFileReadsBackAsWritten)
{
    CMWFBuildFile movie;
    Fill(movie, 1);
    SMovieContent written;
    written.lists[0].resize(kMaxMovieListEntries + 1,
                            {CDateTime(2024, 1, 2, 3, 4, 5), CDateTime(2024, 1, 2, 3, 4, 6), {}});
    written.lists[1] = {
        {CDateTime(2024, 1, 2, 3, 4, 5), CDateTime(2024, 1, 2, 3, 4, 6), {std::string("cut\0off", 7), "next"}}};
    SetTableString2(written.table, 1, 1, std::string(kMaxMovieTextLength + 5, 'x'));
    SetTableString2(written.table, 1, 2, "second");
    const std::string path = home.File("big.mwf");
    ASSERT_TRUE(Write(movie, path, written));

    CMWFBuildFile read;
    SMovieContent content;
    ASSERT_TRUE(Read(read, path, content));
    EXPECT_EQ(content.lists[0].size(), kMaxMovieListEntries);
    ASSERT_EQ(content.lists[1].size(), 1u);
    EXPECT_EQ(content.lists[1][0].texts, (std::vector<std::string>{"cut", "next"}));
    std::string text;
    ASSERT_TRUE(GetTableString2(content.table, 1, 1, text));
    EXPECT_EQ(text, std::string(kMaxMovieTextLength, 'x'));
    ASSERT_TRUE(GetTableString2(content.table, 1, 2, text));
    EXPECT_EQ(text, "second");
    EXPECT_EQ(read.GetFrameCount(), 1);
}

// Every frame after the first starts a segment of its own; each segment but
// the last ends with a continuation naming the next.
// A movie emptied and filled again writes over the file its frames went to
// before: what it writes and reads back is the new frames alone, the same
// bytes as a fresh movie's, whether the kept file was trimmed or not and
// whether the frames fill one segment or one each.
TEST_F(MWFBuildFileTest, AMovieFilledAgainHoldsItsNewFramesAloneAsAFreshOneWould)
{
    for (const int megabytes : {1000, 0})
        for (const int64_t reserve : {int64_t{-1}, int64_t{0}, int64_t{1} << 20}) {
            SCOPED_TRACE(std::to_string(megabytes) + " MB, reserve " + std::to_string(reserve));
            host.megabytes = megabytes;
            chunks.clear();
            CMWFBuildFile movie(&host);
            Fill(movie, 5);
            movie.Reset();
            if (reserve >= 0)
                movie.Reserve(reserve, 2);
            CMWFBuildFile fresh(&host);
            for (const int seed : {11, 12}) {
                const Bytes chunk = FrameChunk(seed, "Gate");
                ASSERT_TRUE(movie.AppendFrame(chunk.data(), static_cast<int>(chunk.size())));
                ASSERT_TRUE(fresh.AppendFrame(chunk.data(), static_cast<int>(chunk.size())));
            }
            ASSERT_EQ(movie.GetFrameCount(), 2);
            EXPECT_EQ(RawFrameOf(movie, 1), RawFrameOf(fresh, 1));
            EXPECT_EQ(FrameOf(movie, 2), Linked(FrameChunk(12, "Gate"), 0));
            const std::string name = std::to_string(megabytes) + "_" + std::to_string(reserve);
            const std::string again = home.File("again" + name + ".mwf");
            const std::string expected = home.File("fresh" + name + ".mwf");
            ASSERT_TRUE(Write(movie, again));
            ASSERT_TRUE(Write(fresh, expected));
            EXPECT_EQ(FileBytes(again), FileBytes(expected));
            if (megabytes == 0) {
                EXPECT_EQ(FileBytes(CMWFBuildFile::SegmentFileName(again, 1)),
                          FileBytes(CMWFBuildFile::SegmentFileName(expected, 1)));
            }
            CMWFBuildFile read;
            SMovieContent content;
            ASSERT_TRUE(Read(read, again, content));
            ASSERT_EQ(read.GetFrameCount(), 2);
            EXPECT_EQ(FrameOf(read, 1), Linked(FrameChunk(11, "Gate"), 0));
        }
}

namespace {

// A frame chunk of any size: the movie keeps a frame's data as it comes.
Bytes SizedChunk(int seed, size_t dataBytes)
{
    Bytes chunk = FrameChunk(seed);
    SMWHeader header;
    const int headerLength = ReadMWHeader(chunk.data(), static_cast<int>(chunk.size()), &header);
    header.dataLength = static_cast<uint32_t>(dataBytes);
    chunk.resize(static_cast<size_t>(headerLength));
    EXPECT_EQ(WriteMWHeader(chunk.data(), headerLength, &header), headerLength);
    std::mt19937 random(static_cast<unsigned>(seed));
    for (size_t i = 0; i < dataBytes; ++i)
        chunk.push_back(static_cast<uint8_t>(random()));
    return chunk;
}

} // namespace

// Frames are written a megabyte at a time, one larger than that straight;
// either way every frame reads back, also while more are taken, each links
// to the next, and the movie saves and reads back whole. A file that takes
// no more (a full disk) keeps the frames it holds whole and no others, and
// what it keeps saves whole.
TEST_F(MWFBuildFileTest, FramesGoToTheFileInBlocksAndAFullDiskKeepsOnlyWholeFrames)
{
    const std::string path = home.File("blocks.mwf");
    {
        CMWFBuildFile movie(&host);
        const size_t sizes[] = {300, 400000, 1500000, 500, 700000, 800000, 200};
        int64_t offset = 0;
        std::vector<int64_t> offsets;
        for (size_t i = 0; i < std::size(sizes); ++i) {
            chunks.push_back(SizedChunk(static_cast<int>(i) + 1, sizes[i]));
            ASSERT_TRUE(movie.AppendFrame(chunks.back().data(), static_cast<int>(chunks.back().size())));
            offsets.push_back(offset);
            offset += static_cast<int64_t>(chunks.back().size());
            EXPECT_EQ(FrameOf(movie, static_cast<int>(i) + 1), Stored(static_cast<int>(i) + 1)) << i;
        }
        for (int n = 1; n < static_cast<int>(std::size(sizes)); ++n)
            EXPECT_EQ(RawFrameOf(movie, n), Linked(chunks[size_t(n - 1)], uint64_t(offsets[size_t(n)]))) << n;
        EXPECT_EQ(RawFrameOf(movie, static_cast<int>(std::size(sizes))), Stored(static_cast<int>(std::size(sizes))));
        ASSERT_TRUE(Write(movie, path));
    }
    ExpectStoredFrames(path, static_cast<int>(chunks.size()));

    chunks.clear();
    CMWFBuildFile movie(&host);
    constexpr rlim_t kRoom = 2500000;
    int refused = 0;
    {
        const FileSizeLimit full(kRoom);
        for (int seed = 1; seed <= 40; ++seed) {
            chunks.push_back(SizedChunk(seed, 100000));
            refused += movie.AppendFrame(chunks.back().data(), static_cast<int>(chunks.back().size())) ? 0 : 1;
        }
        // Reading the last frame writes the frames taken after it too, which
        // no longer fit.
        movie.GetFrame(movie.GetFrameCount());
    }
    EXPECT_GT(refused, 0);
    const int count = movie.GetFrameCount();
    EXPECT_EQ(count, static_cast<int>(kRoom / chunks[0].size()));
    EXPECT_EQ(RawFrameOf(movie, count), Stored(count)); // the segment ends with it
    ASSERT_TRUE(Write(movie, path));
    ExpectStoredFrames(path, count);
}

// A temporary folder that fills is named with the cause: by the frame it
// does not take, by frames held back that no longer fit when they are
// written, and by a movie read into it, which is then not whole. The frames
// kept read back every one, in order.
TEST_F(MWFBuildFileTest, AFullTemporaryFolderIsNamedAndTheFramesKeptAllReadBack)
{
    constexpr int kFrames = 30;
    const std::string source = home.File("source.mwf");
    {
        CMWFBuildFile movie(&host);
        for (int seed = 1; seed <= kFrames; ++seed) {
            chunks.push_back(SizedChunk(seed, 100000));
            ASSERT_TRUE(movie.AppendFrame(chunks.back().data(), static_cast<int>(chunks.back().size())));
        }
        ASSERT_TRUE(Write(movie, source));
    }
    const std::string folder = home.File("tmp");
    const auto expectKeptFrames = [&](CMWFBuildFile& movie) {
        const int count = movie.GetFrameCount();
        EXPECT_GT(count, 0);
        EXPECT_LT(count, kFrames);
        for (int n = 1; n <= count; ++n)
            EXPECT_EQ(FrameOf(movie, n), Stored(n)) << n;
    };
    // Room for 15 of the frames (10 go to the file in one write).
    const FullTemporaryFolder full(folder, 1500000);
    const std::string cause = "the movie's temporary folder " + folder + " took no more (" + full.Cause() + ")";
    {
        CMWFBuildFile movie(&host);
        int taken = 0;
        while (taken < kFrames && movie.AppendFrame(chunks[size_t(taken)].data(), int(chunks[size_t(taken)].size())))
            ++taken;
        EXPECT_EQ(movie.Error(), cause);
        // The megabyte written last had frames taken before that are gone.
        EXPECT_LT(movie.GetFrameCount(), taken);
        expectKeptFrames(movie);
        EXPECT_TRUE(movie.Flush());
        EXPECT_EQ(movie.Error(), "");
    }
    {
        // Frames held back in memory meet the full folder when written.
        CMWFBuildFile movie(&host);
        for (int n = 0; n < 16; ++n)
            ASSERT_TRUE(movie.AppendFrame(chunks[size_t(n)].data(), int(chunks[size_t(n)].size())));
        EXPECT_FALSE(movie.Flush());
        EXPECT_EQ(movie.Error(), cause);
        expectKeptFrames(movie);
    }
    {
        CMWFBuildFile movie(&host);
        SMovieContent content;
        EXPECT_FALSE(Read(movie, source, content));
        EXPECT_EQ(movie.Error(), cause);
        expectKeptFrames(movie);
    }
}

TEST_F(MWFBuildFileTest, SegmentsSplitAtTheSizeLimitAndReadBackInOrder)
{
    host.megabytes = 0;
    CMWFBuildFile movie(&host);
    Fill(movie, 3);
    const std::string path = home.File("clip.mwf");
    const SMovieContent written = SampleContent();
    ASSERT_TRUE(Write(movie, path, written));

    const std::string files[] = {path, CMWFBuildFile::SegmentFileName(path, 1),
                                 CMWFBuildFile::SegmentFileName(path, 2)};
    EXPECT_EQ(files[2], home.File("clip_2.mwe"));
    EXPECT_FALSE(std::filesystem::exists(CMWFBuildFile::SegmentFileName(path, 3)));
    constexpr size_t kContinuation = kMWHeaderPrefix + 1 + 4;
    for (int n = 0; n < 2; ++n) {
        const Bytes file = FileBytes(files[n]);
        ASSERT_GE(file.size(), chunks[static_cast<size_t>(n)].size() + kContinuation);
        const Bytes frame = Bytes(file.end() - static_cast<long>(kContinuation + chunks[static_cast<size_t>(n)].size()),
                                  file.end() - static_cast<long>(kContinuation));
        EXPECT_EQ(frame, Linked(chunks[static_cast<size_t>(n)], chunks[static_cast<size_t>(n)].size())) << n;
        const uint8_t* continuation = file.data() + file.size() - kContinuation;
        EXPECT_EQ(BcdToInt(continuation, 10), 0u);
        EXPECT_EQ(BcdToInt(continuation + 5, 4), 6u);
        EXPECT_EQ(BcdToInt(continuation + kMWHeaderPrefix + 1, 8), static_cast<uint64_t>(n + 1));
    }
    EXPECT_EQ(FileBytes(files[2]), Stored(3));

    CMWFBuildFile read(&host);
    SMovieContent content;
    ASSERT_TRUE(Read(read, path, content, "Reading"));
    ASSERT_EQ(read.GetFrameCount(), 3);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(FrameOf(read, n), Stored(n)) << n;
    EXPECT_EQ(content.lists[0], written.lists[0]);
    EXPECT_TRUE(SameTable(content.table, written.table));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"begin Reading", "set 1 1", "set 1 1", "set 1 1", "end"}));

    // The movie read is split the same way again.
    const std::string again = home.File("again.mwf");
    ASSERT_TRUE(Write(read, again, content));
    EXPECT_EQ(FileBytes(CMWFBuildFile::SegmentFileName(again, 2)), Stored(3));
    EXPECT_EQ(FileBytes(again).size(), FileBytes(path).size());
}

TEST_F(MWFBuildFileTest, AMissingSegmentFileEndsTheReadingThere)
{
    const std::string path = home.File("clip.mwf");
    WriteSplit(4, path);
    std::filesystem::remove(CMWFBuildFile::SegmentFileName(path, 2));
    ASSERT_TRUE(std::filesystem::exists(CMWFBuildFile::SegmentFileName(path, 3)));

    CMWFBuildFile read;
    SMovieContent content;
    EXPECT_TRUE(Read(read, path, content));
    ASSERT_EQ(read.GetFrameCount(), 2);
    EXPECT_EQ(FrameOf(read, 2), Stored(2));

    EXPECT_FALSE(Read(read, home.File("none.mwf"), content));
    EXPECT_EQ(read.GetFrameCount(), 0);
}

TEST_F(MWFBuildFileTest, ARemovedFrameLeavesTheIndexButStaysInTheSegment)
{
    CMWFBuildFile movie;
    Fill(movie, 3);
    movie.RemoveFrame(2);
    movie.RemoveFrame(0);
    movie.RemoveFrame(3);
    ASSERT_EQ(movie.GetFrameCount(), 2);
    EXPECT_EQ(FrameOf(movie, 1), Stored(1));
    EXPECT_EQ(FrameOf(movie, 2), Stored(3));

    // A frame added after the removal is still linked behind the last chunk.
    chunks.push_back(FrameChunk(4));
    ASSERT_TRUE(movie.AppendFrame(chunks[3].data(), static_cast<int>(chunks[3].size())));
    const std::string path = home.File("clip.mwf");
    ASSERT_TRUE(Write(movie, path));
    ExpectStoredFrames(path, 4);
}

TEST_F(MWFBuildFileTest, WritingReplacesTheFileWholeOrNotAtAll)
{
    CMWFBuildFile empty;
    EXPECT_FALSE(Write(empty, home.File("empty.mwf")));

    CMWFBuildFile movie;
    Fill(movie, 2);
    EXPECT_FALSE(Write(movie, home.File("no-such-folder/clip.mwf")));

    const std::string path = home.File("clip.mwf");
    PutFile(path, Bytes(100000, 0x55));
    ASSERT_TRUE(Write(movie, path));
    EXPECT_EQ(FileBytes(path).size(), chunks[0].size() + chunks[1].size());
    for (const auto& entry : std::filesystem::directory_iterator(home.Path()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "temporary file left behind: " << entry.path();
}

// Damaged files end the reading cleanly: the frames before the damage stay.
TEST_F(MWFBuildFileTest, TruncatedAndHostileFilesFailCleanly)
{
    CMWFBuildFile movie;
    Fill(movie, 3);
    const std::string path = home.File("clip.mwf");
    SMovieContent sample;
    sample.lists[0] = SampleContent().lists[0];
    ASSERT_TRUE(Write(movie, path, sample));
    const Bytes whole = FileBytes(path);
    const size_t list = whole.size() - chunks[0].size() - chunks[1].size() - chunks[2].size();
    const size_t frame2 = list + chunks[0].size();
    const size_t frame3 = frame2 + chunks[1].size();

    const auto cut = [&](size_t size) { return Bytes(whole.begin(), whole.begin() + static_cast<long>(size)); };
    const auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes file = whole;
        std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<long>(at));
        return file;
    };
    // A link of frame 2 that leads back to frame 1 (links count from frame 1).
    Bytes back = whole;
    IntToBcd(0, back.data() + frame2, 10);
    IntToBcd(1, back.data() + frame2 + 4, 2);
    // A list chunk claiming far more data than the file holds.
    Bytes huge = whole;
    IntToBcd(99999999, huge.data() + 9, 8);
    // Frame headers a header apart, each claiming the rest of the file as
    // its data and linking to the next: read as they claim, copying them
    // would take the square of the file's size.
    Bytes overlapping;
    {
        SMWHeader header;
        header.type = 1;
        header.year = 2024;
        header.month = header.day = 1;
        uint8_t prefix[kMWHeaderMaxLength];
        const size_t step = static_cast<size_t>(WriteMWHeader(prefix, sizeof prefix, &header));
        const size_t count = 2000;
        const size_t size = count * step + 1000;
        overlapping.assign(size, 0);
        for (size_t at = 0; at + step <= count * step; at += step) {
            header.link = at + step;
            header.dataLength = static_cast<uint32_t>(size - at - step);
            ASSERT_EQ(WriteMWHeader(overlapping.data() + at, static_cast<int>(step), &header), static_cast<int>(step));
        }
    }

    const struct {
        const char* name;
        Bytes file;
        bool result;
        int frames;
    } cases[] = {
        {"empty file", {}, true, 0},
        {"cut in the list chunk", cut(list - 3), false, 0},
        {"cut in the prefix of frame 2", cut(frame2 + 10), true, 1},
        {"cut in the data of frame 3", cut(whole.size() - 1), false, 2},
        {"garbage", Bytes(5000, 0xFF), false, 0},
        {"header length below the prefix", with(frame2 + 7, {0x00, 0x05}), false, 1},
        {"link of frame 2 leading back", back, false, 2},
        {"huge list data", huge, false, 0},
        {"overlapping frame chunks", overlapping, false, 1},
        {"frame 3 of an unknown type", with(frame3 + 5, {0x00, 0x09}), true, 2},
        {"frame 2 with a damaged header", with(frame2 + 13, {0xAA}), true, 2},
    };
    for (const auto& c : cases) {
        PutFile(path, c.file);
        CMWFBuildFile read;
        SMovieContent content;
        EXPECT_EQ(Read(read, path, content), c.result) << c.name;
        EXPECT_EQ(read.GetFrameCount(), c.frames) << c.name;
    }
}

TEST_F(MWFBuildFileTest, AContinuationThatLeadsBackEndsTheReading)
{
    const std::string path = home.File("clip.mwf");
    WriteSplit(3, path);
    // Segment file 1 names itself instead of file 2.
    const std::string first = CMWFBuildFile::SegmentFileName(path, 1);
    Bytes file = FileBytes(first);
    IntToBcd(1, file.data() + file.size() - 4, 8);
    PutFile(first, file);

    CMWFBuildFile read;
    SMovieContent content;
    EXPECT_TRUE(Read(read, path, content));
    EXPECT_EQ(read.GetFrameCount(), 2);
}

// A movie saved over another goes to segment files that the old one does
// not use; once it is in place the old movie's segment files, and those a
// killed save left, are gone. Files of other names stay.
TEST_F(MWFBuildFileTest, ASaveOverAnotherMovieLeavesOnlyItsOwnSegmentFiles)
{
    const std::string path = home.File("clip.mwf");
    const auto names = [&] {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(home.Path()))
            found.insert(entry.path().filename().string());
        return found;
    };
    WriteSplit(3, path);
    EXPECT_EQ(names(), (std::set<std::string>{"clip.mwf", "clip_1.mwe", "clip_2.mwe"}));
    const std::set<std::string> others = {"clip_01.mwe", "clip_1_1.mwe", "clipper_1.mwe", "clip_x.mwe", "clip_3.mwf"};
    for (const std::string& name : others)
        PutFile(home.File(name), {1, 2, 3});
    PutFile(home.File("clip_7.mwe"), {1}); // left by a killed save
    PutFile(home.File(".clip_8.mwe.Ab12Cd"), {1});

    chunks.clear();
    WriteSplit(4, path);
    std::set<std::string> expected = others;
    expected.insert({"clip.mwf", "clip_3.mwe", "clip_4.mwe", "clip_5.mwe"});
    EXPECT_EQ(names(), expected);
    ExpectStoredFrames(path, 4);

    // Numbering starts at 1 again once those files are free; a movie in one
    // file leaves no segment file at all.
    chunks.clear();
    WriteSplit(3, path);
    expected = others;
    expected.insert({"clip.mwf", "clip_1.mwe", "clip_2.mwe"});
    EXPECT_EQ(names(), expected);
    chunks.clear();
    host.megabytes = 1000;
    CMWFBuildFile single(&host);
    Fill(single, 3);
    ASSERT_TRUE(Write(single, path));
    expected = others;
    expected.insert("clip.mwf");
    EXPECT_EQ(names(), expected);
}

// A save of a movie in several files, killed at a random moment, leaves the
// old movie or the new one whole on disk, never the parts of one beside the
// parts of the other.
TEST_F(MWFBuildFileTest, ASaveKilledAtAnyMomentLeavesOneMovieWhole)
{
    const std::string path = home.File("clip.mwf");
    host.megabytes = 0; // a file per frame
    const auto frames = [](const std::string& caption, int count) {
        std::vector<Bytes> made;
        for (int seed = 1; seed <= count; ++seed)
            made.push_back(FrameChunk(seed, caption));
        return made;
    };
    const std::vector<Bytes> oldFrames = frames("old", 4), newFrames = frames("new", 5);
    const auto save = [&](const std::vector<Bytes>& made) {
        CMWFBuildFile movie(&host);
        for (const Bytes& chunk : made)
            if (!movie.AppendFrame(chunk.data(), static_cast<int>(chunk.size())))
                return false;
        return Write(movie, path);
    };
    // What the files hold: "old" or "new" when they read back whole as that
    // movie, anything else described.
    const auto held = [&] {
        CMWFBuildFile read;
        SMovieContent content;
        const bool whole = Read(read, path, content);
        std::map<std::string, int> captions;
        for (int n = 1; n <= read.GetFrameCount(); ++n) {
            SMWHeader header;
            const Bytes frame = FrameOf(read, n);
            ReadMWHeader(frame.data(), static_cast<int>(frame.size()), &header);
            ++captions[header.caption];
        }
        if (whole && captions.size() == 1 && captions.count("old") && captions["old"] == 4)
            return std::string("old");
        if (whole && captions.size() == 1 && captions.count("new") && captions["new"] == 5)
            return std::string("new");
        std::string text = whole ? "read as whole:" : "read as damaged:";
        for (const auto& [caption, count] : captions)
            text += " " + std::to_string(count) + " " + caption;
        return text;
    };
    // A child saves the new movie over the old one and is killed the given
    // number of microseconds after it begins to write (not at all when
    // negative); the microseconds until it ended.
    const auto childSave = [&](int64_t killAfter) -> int64_t {
        int ready[2];
        if (::pipe(ready) != 0)
            return -1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            CMWFBuildFile movie(&host);
            for (const Bytes& chunk : newFrames)
                movie.AppendFrame(chunk.data(), static_cast<int>(chunk.size()));
            const char go = 1;
            const bool told = ::write(ready[1], &go, 1) == 1;
            ::_exit(told && Write(movie, path) ? 0 : 1);
        }
        ::close(ready[1]);
        char go = 0;
        const bool began = child > 0 && ::read(ready[0], &go, 1) == 1;
        ::close(ready[0]);
        const auto start = std::chrono::steady_clock::now();
        if (began && killAfter >= 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(killAfter));
            ::kill(child, SIGKILL);
        }
        int status = 0;
        if (child > 0)
            ::waitpid(child, &status, 0);
        if (!began || (killAfter < 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)))
            return -1;
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    };

    // An unhindered save, to learn how long one takes.
    ASSERT_TRUE(save(oldFrames));
    ASSERT_EQ(held(), "old");
    const int64_t saveTime = childSave(-1);
    ASSERT_GT(saveTime, 0);
    ASSERT_EQ(held(), "new");

    std::random_device device;
    const unsigned seed = device();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int64_t> moment(0, saveTime);
    constexpr int kKills = 40;
    std::map<std::string, int> outcomes;
    for (int kill = 0; kill < kKills; ++kill) {
        ASSERT_TRUE(save(oldFrames));
        ASSERT_EQ(held(), "old");
        ASSERT_GE(childSave(moment(random)), 0);
        ++outcomes[held()];
    }
    std::cout << "kills without a mix: " << outcomes["old"] + outcomes["new"] << " of " << kKills << " (old movie "
              << outcomes["old"] << ", new movie " << outcomes["new"] << "; a save takes " << saveTime << " us)\n";
    for (const auto& [outcome, count] : outcomes)
        EXPECT_TRUE(outcome == "old" || outcome == "new")
            << count << " kills left " << outcome << " (seed " << seed << ")";
}

} // namespace
