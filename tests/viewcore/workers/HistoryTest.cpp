// The history half of the main view without a unit: requests, the cutting
// of the history stream into chunks, the transactions a frame shows, the
// decoding of movie frames, navigation, and the playback clock.
#include "FakeViewFrame.h"
#include "viewcore/movie/HistoryChunks.h"
#include "platform/AppLog.h"
#include "platform/TumbixLog.h"
#include "support/LogTexts.h"
#include "support/ScanJpegs.h"
#include "support/TempHome.h"
#include "viewcore/image/JpegScanLimit.h"

#include "framework/CommandIds.h"
#include "viewcore/movie/HistoryChunkCutter.h"
#include "viewcore/movie/HistoryRequest.h"
#include "viewcore/workers/HistoryStatusPacer.h"
#include "viewcore/workers/MainViewCore.h"
#include "viewcore/workers/MainViewHistory.h"
#include "viewcore/workers/MainViewMessages.h"
#include "viewcore/movie/PlaybackScheduler.h"
#include "viewcore/rules/RequestHistoryRules.h"
#include "viewcore/movie/TransactionLines.h"

#include "support/TestTimes.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

// ---- requests ---------------------------------------------------------------

TEST(HistoryRequest, EndIntervalAndRestart)
{
    SHistoryRequest request;
    request.Start = At(1, 10, 0, 0);
    request.End = At(1, 10, 5, 0);
    EXPECT_EQ(RequestEnd(request), At(1, 10, 5, 0));
    // End still holds 10:05:00 here, so this flag alone decides that the end is worked out from
    // the start: 90500 ms gives 90 s, and the half second is dropped.
    request.bEndTime = false;
    request.DurationMs = 90500; // whole seconds only
    EXPECT_EQ(RequestEnd(request).Format("%H:%M:%S"), "10:01:30");

    struct Case {
        bool ticked;
        int frequency;
        int interval;
    };
    // The interval is the ticked frequency less 20 ms (5000 gives 4980), and it stops at 0: a
    // frequency of 10 must not come out as -10. Without the tick the frequency is ignored.
    for (const Case& c : {Case{false, 5000, 0}, Case{true, 5000, 4980}, Case{true, 0, 0}, Case{true, 10, 0}}) {
        request.bFrequency = c.ticked;
        request.FrequencyMs = c.frequency;
        EXPECT_EQ(RequestInterval(request), c.interval) << c.frequency;
    }

    // 10 ms later, carried into the seconds.
    CDateTime start;
    int milliseconds = 0;
    // 995 + 10 = 1005 ms leaves 5 ms and carries one second, which here also turns the minute
    // over, from 10:00:59 to 10:01:00. The call with 200 ms carries nothing and must leave the
    // time as it was.
    RestartStart(At(1, 10, 0, 59), 995, start, milliseconds);
    EXPECT_EQ(start.Format("%H:%M:%S"), "10:01:00");
    EXPECT_EQ(milliseconds, 5);
    RestartStart(At(1, 10, 0, 59), 200, start, milliseconds);
    EXPECT_EQ(start, At(1, 10, 0, 59));
    EXPECT_EQ(milliseconds, 210);
}

TEST(HistoryRequest, CommandLineStart)
{
    const auto parsed = ParseCommandLineStart("20060817103000");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Format("%Y-%m-%d %H:%M:%S"), "2006-08-17 10:30:00");
    // Each text breaks one rule: month 13, a year too early, second 60, three texts that are too
    // short or hold other characters, 30 February, and nothing at all. "2006-8-17 1030" has the
    // right 14 characters, so a check of the length alone would let it through.
    for (const char* bad : {"20061317103000", "19990817103000", "20060817103060", "2006081710", "2006",
                            "2006-8-17 1030", "20060230103000", ""})
        EXPECT_FALSE(ParseCommandLineStart(bad)) << bad;
}

// ---- the stream's chunks ---------------------------------------------------

TEST(HistoryChunkCutter, ChunksOfAFileAsItArrives)
{
    ChunkBytes file;
    const ChunkBytes payload(700, 0x55);
    for (int i = 0; i < 3; ++i) {
        // A chunk's link is the offset in the whole file at which the next chunk begins. The chunk
        // is therefore built twice: once to learn its length, then again with the link that
        // follows from it.
        const size_t length = Chunk(payload, i).size();
        const ChunkBytes chunk = Chunk(payload, i, file.size() + length);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    // The three payloads are equally long and only the seconds differ, so the file divides evenly
    // and the second chunk starts at exactly this offset.
    const size_t one = file.size() / 3;

    CHistoryChunkCutter cutter;
    // Not before 500 bytes beyond the chunk start, nor before its link.
    EXPECT_EQ(cutter.Next(file.data(), 400), CHistoryChunkCutter::EStep::NeedMore);
    // The payload alone is 700 bytes, so the 500-byte wait is over here and only the last byte
    // before the link is missing.
    EXPECT_EQ(cutter.Next(file.data(), one - 1), CHistoryChunkCutter::EStep::NeedMore);
    ASSERT_EQ(cutter.Next(file.data(), one + 10), CHistoryChunkCutter::EStep::Chunk);
    EXPECT_EQ(cutter.Position(), 0u);
    EXPECT_EQ(cutter.ChunkLength(), one);
    // Next leaves the position at the start of the chunk it found, so that Position, ChunkLength
    // and Header describe that chunk. Only Advance moves on to its link; the next header then
    // carries second 1.
    cutter.Advance();
    ASSERT_EQ(cutter.Next(file.data(), file.size()), CHistoryChunkCutter::EStep::Chunk);
    EXPECT_EQ(cutter.Header().second, 1);
    cutter.Advance();
    // The last chunk has fewer than 500 bytes beyond it: only once the
    // transfer is done.
    const ChunkBytes small = Chunk(ChunkBytes(10, 1), 2, 2 * one + Chunk(ChunkBytes(10, 1), 2).size());
    // The cutter already stands at 2 * one. This file repeats the first two chunks byte for byte,
    // so that position stays valid although the buffer is a different one.
    ChunkBytes shortFile(file.begin(), file.begin() + long(2 * one));
    shortFile.insert(shortFile.end(), small.begin(), small.end());
    EXPECT_EQ(cutter.Next(shortFile.data(), shortFile.size()), CHistoryChunkCutter::EStep::NeedMore);
    cutter.SetTransferDone();
    ASSERT_EQ(cutter.Next(shortFile.data(), shortFile.size()), CHistoryChunkCutter::EStep::Chunk);
    cutter.Advance();
    // With every chunk taken and the transfer done, the end of the stream is still NeedMore and
    // not Bad. A caller has to know from the transfer itself that nothing more will come.
    EXPECT_EQ(cutter.Next(shortFile.data(), shortFile.size()), CHistoryChunkCutter::EStep::NeedMore);
}

TEST(HistoryChunkCutter, LengthsAndLinksFromTheUnitAreChecked)
{
    const ChunkBytes payload(600, 0x11);
    const size_t whole = Chunk(payload).size();
    struct Case {
        const char* what;
        uint64_t link;
        int headerLength;    // 0: as written
        uint32_t dataLength; // 0: as written
    };
    // The last two cases keep the correct link, so the one changed length field is the only reason
    // for them to be refused.
    const Case cases[] = {
        {"link that does not lead on", 0, 0, 0},
        {"data beyond the link", whole - 10, 0, 0},
        {"header shorter than its fields", whole, 20, 0},
        {"data longer than the chunk", whole, 0, 5000},
    };
    for (const Case& c : cases) {
        ChunkBytes chunk = Chunk(payload, 0, c.link);
        if (c.headerLength) // the BCD header-length field
            chunk[7] = 0, chunk[8] = static_cast<uint8_t>(((c.headerLength / 10) << 4) | (c.headerLength % 10));
        // The length is packed two decimal digits to a byte, highest first: 5000 becomes 0x50 in
        // byte 11 and 0x00 in byte 12. Only four digits are written, so a case here can go no
        // higher than 9999.
        if (c.dataLength) {
            chunk[9] = 0, chunk[10] = 0;
            chunk[11] = static_cast<uint8_t>(((c.dataLength / 1000) << 4) | (c.dataLength / 100 % 10));
            chunk[12] = static_cast<uint8_t>(((c.dataLength / 10 % 10) << 4) | (c.dataLength % 10));
        }
        CHistoryChunkCutter cutter;
        // Marking the transfer as done switches off the wait for more bytes, so the answer can
        // only come from the lengths and the link.
        cutter.SetTransferDone();
        EXPECT_EQ(cutter.Next(chunk.data(), chunk.size()), CHistoryChunkCutter::EStep::Bad) << c.what;
    }
}

// ---- transactions on frames -------------------------------------------------

TEST(HistoryStatusPacer, FirstTextAtOnceThenOneAnInterval)
{
    // The counter passes zero 256 ticks after this start, so the cases from 300 on have a smaller
    // tick value than those before them. Elapsed time must come from an unsigned subtraction, not
    // from comparing the values.
    constexpr uint32_t start = 0xFFFFFF00u; // the tick counter wraps meanwhile
    CHistoryStatusPacer pacer(start);
    struct Case {
        uint32_t after;
        bool due;
    };
    // One pacer takes all the cases, so their order matters. A refused call must not start the
    // interval anew: if the one at 199 did, the one at 200 would not be due.
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{199, false}, Case{200, true}, Case{300, false},
                          Case{400, true}, Case{401, false}})
        EXPECT_EQ(pacer.Due(start + c.after), c.due) << c.after;
}

TEST(TransactionLines, SpanAndStartsBetweenShownFrames)
{
    std::array<CTransactionList, 3> lists;
    // Seen from 10:00:00, the first entry is still running, the second ended 30 seconds before and
    // the third has not begun. The third list stays empty and must add neither text nor a
    // separator.
    lists[0] = {{At(1, 9, 59, 0), At(1, 10, 1, 0), {"Sale 1", "4.50"}, false},
                {At(1, 9, 59, 0), At(1, 9, 59, 30), {"Sale 2"}, false},
                {At(1, 10, 30, 0), At(1, 10, 31, 0), {"Later"}, false}};
    lists[1] = {{At(1, 9, 58, 30), At(1, 10, 0, 30), {"Door"}, false}};

    // Alone, the frame at 10:00:00 shows what spans it.
    EXPECT_EQ(FrameTransactionLines(lists, At(1, 10, 0, 0), nullptr),
              (std::vector<std::string>{"Sale 1", "4.50", kTransactionSeparator, "Door"}));
    // The call marks the entries it gave out in the lists themselves, so the flag shows that this
    // one was passed over.
    EXPECT_FALSE(lists[0][1].shown);
    // After a shown frame at 09:58:00, also what started in between.
    const CDateTime previous = At(1, 9, 58, 0);
    // Sale 2 began and ended between the two frames, so no frame lies within it and this is its
    // only chance to appear. The order is that of the lists and not of time: Door began first, at
    // 09:58:30, but comes last.
    EXPECT_EQ(
        FrameTransactionLines(lists, At(1, 10, 0, 0), &previous),
        (std::vector<std::string>{"Sale 1", "4.50", kTransactionSeparator, "Sale 2", kTransactionSeparator, "Door"}));
    EXPECT_TRUE(lists[0][1].shown);
    EXPECT_FALSE(lists[0][2].shown);
    EXPECT_TRUE(HasTransactions(lists));
    EXPECT_FALSE(HasTransactions({}));
}

// ---- the playback clock -------------------------------------------------------

// Runs the scheduler on a fake clock for the time; each shown frame takes
// showMs of the clock. The frames shown, in order.
std::vector<int> Play(CPlaybackScheduler& scheduler, int rate, int& current, int64_t& now, int64_t until,
                      int64_t showMs = 0)
{
    std::vector<int> shown;
    while (now < until) {
        const CPlaybackScheduler::SStep step = scheduler.Next(rate, current, 0, 0, now);
        if (step.kind == CPlaybackScheduler::SStep::Stop)
            break;
        // The fake clock moves only by these waits and by showMs, so a wait has to be above zero
        // or the loop would stand still. A wait may carry the clock past the limit, which then
        // ends the run without another frame.
        if (step.kind == CPlaybackScheduler::SStep::Wait) {
            EXPECT_GT(step.wait, 0);
            now += step.wait;
            continue;
        }
        shown.push_back(step.frame);
        // The clock moves before Shown is told, so the scheduler learns when the frame was
        // finished and not when it was begun. The tests of late frames depend on this.
        now += showMs;
        current = step.frame;
        scheduler.Shown(step.frame, now);
    }
    return shown;
}

// Frames count from 1 and offsets from index 0, so frame n lies at (n - 1) * spacing: with 40 ms,
// frame 10 is at 360.
std::vector<int64_t> Spaced(int count, int64_t spacing)
{
    std::vector<int64_t> offsets;
    for (int i = 0; i < count; ++i)
        offsets.push_back(i * spacing);
    return offsets;
}

TEST(PlaybackScheduler, RealTimeRatesFollowTheRecordedTimes)
{
    struct Case {
        int rate;
        size_t framesInTenSeconds;
    };
    // 40 ms apart: 25 frames a second in real time, 12.5 at half speed, 50
    // at twice, one every two seconds at a fiftieth.
    for (const Case& c : {Case{-1, 250}, Case{-102, 125}, Case{-2, 500}, Case{-150, 5}}) {
        CPlaybackScheduler scheduler;
        int64_t now = 1000;
        int current = 1;
        // Play stops before its limit, so the extra millisecond lets in the frame due at exactly
        // ten seconds. In real time that is frame 251, at 250 * 40 ms, which makes 250 frames
        // after the first.
        scheduler.Start(Spaced(1000, 40), current, now);
        // Frame 1 was on screen already.
        const std::vector<int> shown = Play(scheduler, c.rate, current, now, 1000 + 10000 + 1);
        EXPECT_EQ(shown.size(), c.framesInTenSeconds) << c.rate;
        EXPECT_EQ(shown.front(), 2);
    }
    // Rates from -102 to -150 are slow motion, with the divisor in the last two digits: -110 is a
    // tenth. A rate outside the known ranges, such as -99 or -250, falls back to the default
    // factor.
    EXPECT_EQ(PlayFactor(-110), (SPlayFactor{1, 10}));
    EXPECT_EQ(PlayFactor(-99), SPlayFactor());
    EXPECT_EQ(PlayFactor(-250), SPlayFactor());
}

TEST(PlaybackScheduler, LateFramesAreSkippedAndTheEndWaitsTwoSeconds)
{
    CPlaybackScheduler scheduler;
    int64_t now = 0;
    int current = 1;
    // Frame 2 is due at 40 and done at 140. By then frame 4 (120) is the latest one due, so 3 is
    // dropped; at 240 it is frame 7, and the clock stands at 340 when that is done.
    scheduler.Start(Spaced(10, 40), current, now);
    // Each frame takes 100 ms to show: the clock is kept, frames are dropped.
    EXPECT_EQ(Play(scheduler, -1, current, now, 340, 100), (std::vector<int>{2, 4, 7}));
    // At 340 the latest frame due is 9 (320). It is done at 440, when only frame 10 (360) is left,
    // so the last frame is not dropped.
    EXPECT_EQ(Play(scheduler, -1, current, now, 450, 100), (std::vector<int>{9, 10}));
    // After the last frame, frame 1 two seconds later.
    ASSERT_EQ(current, 10);
    const int64_t lastShown = now;
    const CPlaybackScheduler::SStep wait = scheduler.Next(-1, current, 0, 0, now);
    ASSERT_EQ(wait.kind, CPlaybackScheduler::SStep::Wait);
    EXPECT_EQ(wait.wait, CPlaybackScheduler::kLoopPause);
    now += wait.wait;
    const CPlaybackScheduler::SStep again = scheduler.Next(-1, current, 0, 0, now);
    EXPECT_EQ(again.kind, CPlaybackScheduler::SStep::Show);
    EXPECT_EQ(again.frame, 1);
    // The wait was compared with the named constant above; this pins the constant itself to two
    // seconds.
    EXPECT_EQ(now - lastShown, 2000);
}

TEST(PlaybackScheduler, FixedRatesAndJumps)
{
    CPlaybackScheduler scheduler;
    int64_t now = 0;
    int current = 0;
    // With 0 as the current frame, playing begins at frame 1. The recorded 40 ms spacing plays no
    // part at a fixed rate, and neither does the two-second pause at the end: with it, frame 1
    // could not come again before 650.
    scheduler.Start(Spaced(5, 40), current, now);
    // 100 ms between frames, and after the last frame 1 at once.
    const std::vector<int> shown = Play(scheduler, 100, current, now, 650);
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5, 1, 2}));

    // A jump shows its target at once.
    struct Case {
        // A frame number counted from 1, or -1 for the last frame. With this and the relative step
        // both 0 there is no jump, and the rate decides.
        int absolute;
        int relative;
        int from;
        int target;
    };
    for (const Case& c : {Case{1, 0, 3, 1}, Case{-1, 0, 2, 5}, Case{0, -1, 3, 2}, Case{0, 10, 3, 5}, Case{0, -10, 3, 1},
                          Case{0, 1, 5, 5}}) {
        // A relative jump stops at the ends of the movie: 3 + 10 gives 5 and 3 - 10 gives 1. One
        // step on from the last frame stays at 5, although playing on from there would go round to
        // frame 1.
        const CPlaybackScheduler::SStep step = scheduler.Next(1000, c.from, c.absolute, c.relative, now);
        EXPECT_EQ(step.kind, CPlaybackScheduler::SStep::Show);
        EXPECT_EQ(step.frame, c.target) << c.absolute << " " << c.relative << " from " << c.from;
    }
    // With frame 5 gone, frame 4 is the last one, so playing on from it must lead to frame 1 and
    // not to a frame that no longer exists.
    scheduler.RemoveFrame(5);
    EXPECT_EQ(scheduler.FrameCount(), 4);
    EXPECT_EQ(scheduler.Next(0, 4, 0, 0, now).frame, 1);
}

// ---- decoding and navigation -------------------------------------------------

class HistoryView : public testing::Test {
protected:
    HistoryView()
    {
        RegisterMainViewMessages();
        // The current frame is read while the message is handled, so each entry pairs the kind of
        // picture with the frame the movie stood at when it was displayed.
        m_messages->On(kMainViewDisplayImage, [this](WPARAM kind, LPARAM) {
            m_shown.emplace_back(kind, m_core.Movie().CurrentFrame());
            return LRESULT(0);
        });
    }

    // The picture as the view reads it, under the image lock.
    const CDib& First()
    {
        const CMainViewPicture::CHold hold(m_core.Picture());
        return m_core.Picture().First(hold);
    }
    const CDib& Second()
    {
        const CMainViewPicture::CHold hold(m_core.Picture());
        return m_core.Picture().Second(hold);
    }
    const CBuildFile& HeldField(int field)
    {
        const CMainViewPicture::CHold hold(m_core.Picture());
        return m_core.Picture().HeldField(hold, field);
    }

    bool Decode(const ChunkBytes& chunk)
    {
        SMWHeader header;
        return m_history.DecodeHistoryImage(header, chunk.data(), static_cast<int>(chunk.size()));
    }

    // The first pixel of the first stored row (blue, green, red).
    static QColor PixelOf(const CDib& dib)
    {
        const uint8_t* p = dib.Bits();
        // A picture without bits gives an invalid colour, which equals none of the expected ones,
        // so the comparison fails instead of reading through a null pointer.
        return p ? QColor(p[2], p[1], p[0]) : QColor();
    }

    QObject m_window;
    CMessageMap* m_messages = new CMessageMap(&m_window);
    std::unique_ptr<CFakeViewFrame> m_frameOwner = std::make_unique<CFakeViewFrame>();
    // This binds to the frame object and not to the pointer, so it has to be declared before
    // m_core, whose initialiser moves the pointer away and leaves m_frameOwner empty.
    CFakeViewFrame& m_frame = *m_frameOwner;
    CMainViewCore m_core{&m_window, std::move(m_frameOwner)};
    CMainViewHistory& m_history = m_core.History();
    std::vector<std::pair<WPARAM, int>> m_shown;
};

TEST_F(HistoryView, TwoWaveletFieldsInEitherOrder)
{
    const SRgbImage red = SolidPicture(32, 288, 255, 0, 0);
    const SRgbImage blue = SolidPicture(32, 288, 0, 0, 255);
    struct Case {
        uint32_t firstLetter;
        bool firstIsFirstField;
    };
    for (const Case& c : {Case{kFieldB, true}, Case{kFieldA, false}}) {
        const uint32_t other = c.firstLetter == kFieldA ? kFieldB : kFieldA;
        const ChunkBytes chunk = Chunk(FieldsPayload({{red, c.firstLetter}, {blue, other}}), 5);
        ASSERT_TRUE(Decode(chunk));
        const CDib& first = First();
        const CDib& second = Second();
        EXPECT_EQ(first.Height(), 288);
        EXPECT_EQ(second.Height(), 288);
        EXPECT_EQ(first.FirstField, c.firstIsFirstField);
        EXPECT_EQ(second.FirstField, !c.firstIsFirstField);
        EXPECT_EQ(first.TopRows, 24);
        EXPECT_EQ(second.TopRows, 24);
        // The pictures keep the order of the record: red comes first whichever letter it carries.
        // The letters decide only FirstField, so the drawing code has to go by that flag and not
        // by the position.
        EXPECT_EQ(PixelOf(first), QColor(255, 0, 0));
        EXPECT_EQ(PixelOf(second), QColor(0, 0, 255));
        EXPECT_TRUE(m_core.Picture().FieldImage());
        EXPECT_EQ(first.Caption, "01/03/2024 10:00:05 Yard");
        EXPECT_EQ(first.CaptionFormat, "%s Yard");
        // Each field is kept as a frame of its own.
        SMWHeader kept;
        const CBuildFile& held = HeldField(2);
        ASSERT_GT(ReadMWHeader(held.Data(), static_cast<int>(held.Length()), &kept), 0);
        // The kept field has a header of its own, whose lengths add up to exactly the bytes held.
        // A data length copied from the record would still count both fields and come out too
        // large.
        EXPECT_EQ(size_t(kept.headerLength) + kept.dataLength, held.Length());
    }
}

TEST_F(HistoryView, OneNtscFieldIsRotated)
{
    const ChunkBytes chunk = Chunk(FieldsPayload({{SolidPicture(16, 243, 10, 20, 30), kFieldB}}));
    ASSERT_TRUE(Decode(chunk));
    EXPECT_EQ(First().TopRows, 0);
    EXPECT_FALSE(Second().Bits());
    // With a single field nothing has to be split off, so what is held is as long as the whole
    // record.
    EXPECT_EQ(HeldField(1).Length(), chunk.size());
    EXPECT_EQ(PixelOf(First()), QColor(10, 20, 30));
}

TEST_F(HistoryView, JpegRecords)
{
    // Upper half red, lower half blue.
    QImage picture(16, 8, QImage::Format_RGB888);
    picture.fill(Qt::red);
    for (int y = 4; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixelColor(x, y, Qt::blue);
    // JPEG does not keep colours exactly, so a row is judged by whether red or blue is the
    // stronger in its first pixel.
    const auto row = [this](int y) {
        const ImagingImage* image = First().Image();
        const uint8_t* p = image->PixelBuffer() + y * image->BytesPerLine();
        return p[2] > p[0] ? 'r' : 'b';
    };
    struct Case {
        bool halfHeight;
        bool interlace;
        const char* rows;
    };
    for (const Case& c :
         {Case{false, false, "rrrrbbbb"}, Case{true, false, "rrrrrrrr"}, Case{true, true, "rbrbrbrb"}}) {
        // The decoder reads this setting from the frame, so it has to be set before Decode. For a
        // half-height record, the rows read come from the upper half alone without it; with it
        // they alternate between the upper and lower halves.
        m_frame.interlace = c.interlace;
        ASSERT_TRUE(Decode(Chunk(JpegPayload(picture, 2, c.halfHeight))));
        ASSERT_TRUE(First().Image());
        std::string rows;
        for (int y = 0; y < 8; ++y)
            rows += row(y);
        EXPECT_EQ(rows, c.rows) << c.halfHeight << c.interlace;
        EXPECT_FALSE(m_core.Picture().FieldImage());
    }

    // Kind 1 is not decoded; an offset beyond the record fails; a length
    // beyond it is cut to the record.
    EXPECT_FALSE(Decode(Chunk(JpegPayload(picture, 1))));
    ChunkBytes far = JpegPayload(picture);
    // This offset still fits a signed 32-bit number, but adding any length above 15 would overflow
    // one, so the bounds check must not rely on such a sum.
    PutLE32(far, 4, 0x7FFFFFF0u);
    EXPECT_FALSE(Decode(Chunk(far)));
    ChunkBytes longer = JpegPayload(picture);
    // Read as a signed number this length would be -256 and would pass a plain "not too long"
    // test.
    PutLE32(longer, 8, 0xFFFFFF00u);
    EXPECT_TRUE(Decode(Chunk(longer)));
}

TEST_F(HistoryView, DamagedFramesFail)
{
    const ChunkBytes good = Chunk(FieldsPayload({{SolidPicture(16, 16, 1, 2, 3), kFieldB}}));
    ChunkBytes cut(good.begin(), good.begin() + long(good.size() / 2));
    ChunkBytes garbage = good;
    // Only the tail of the coded data changes, and all lengths stay true, so it is the decoder
    // that has to notice the damage.
    for (size_t i = good.size() - 40; i < good.size(); ++i)
        garbage[i] ^= 0x5A;
    ChunkBytes notPicture = Chunk(ChunkBytes(100, 7));
    for (const ChunkBytes* chunk : {&cut, &garbage, &notPicture})
        EXPECT_FALSE(Decode(*chunk));
    // Ten bytes are too few even for the header, so this has to fail before any length field is
    // trusted.
    EXPECT_FALSE(m_history.DecodeHistoryImage(*std::make_unique<SMWHeader>(), good.data(), 10));
}

TEST_F(HistoryView, NavigationShowsTheTargetAndDropsDamagedFrames)
{
    for (int i = 0; i < 4; ++i) {
        ChunkBytes chunk = Chunk(FieldsPayload({{SolidPicture(16, 16, uint8_t(i * 40), 0, 0), kFieldB}}), i);
        // The damage lies near the end of the coded data. AddImage does not decode, so it still
        // accepts the frame, and the fault shows only when the frame is to be displayed.
        if (i == 2)
            chunk.back() ^= 0xFF, chunk[chunk.size() - 30] ^= 0xFF;
        ASSERT_TRUE(m_core.Movie().AddImage(chunk.data(), static_cast<int>(chunk.size()), nullptr));
    }
    m_history.OnMovieCommand(ID_MOVIE_LAST, 0, 0);
    EXPECT_EQ(m_core.Movie().CurrentFrame(), 4);
    EXPECT_EQ(m_core.FrameStatusText(), "Frame 4 of 4");
    m_history.OnMovieCommand(ID_MOVIE_BACK_MULTI, 0, 3);
    EXPECT_EQ(m_core.Movie().CurrentFrame(), 1);
    // Going back from frame 1 stays there but displays it again, and that is one of the five
    // displays counted at the end. The step onto the damaged frame adds none.
    m_history.OnMovieCommand(ID_MOVIE_BACK, 0, 0);
    EXPECT_EQ(m_core.Movie().CurrentFrame(), 1);
    m_history.OnMovieCommand(ID_MOVIE_FORWARD, 0, 0);
    EXPECT_EQ(m_core.Movie().CurrentFrame(), 2);
    // Frame 3 is damaged: it leaves the movie, and the count says so.
    m_history.OnMovieCommand(ID_MOVIE_FORWARD, 0, 0);
    EXPECT_EQ(m_core.Movie().CurrentFrame(), 2);
    EXPECT_EQ(m_core.Movie().FrameCount(), 3);
    EXPECT_EQ(m_core.FrameStatusText(), "Frame 3 of 3");
    m_history.OnMovieCommand(ID_MOVIE_FORWARD, 0, 0);
    EXPECT_EQ(m_core.Movie().CurrentFrame(), 3);
    // 120 is 3 * 40, the shade of the frame added fourth: it has moved up to number 3.
    EXPECT_EQ(PixelOf(First()), QColor(120, 0, 0));
    // Every shown frame was composed (as a movie frame) before the call returned.
    ASSERT_EQ(m_shown.size(), 5u);
    for (const auto& [kind, frame] : m_shown)
        EXPECT_EQ(kind, kDisplayMovieFrame);
}

// A JPEG record of 1,000 scans that hold only end-of-band runs is refused
// before it is decoded and leaves the movie, told with the frame, its
// caption and why; the frames around it show.
TEST_F(HistoryView, AJpegRecordOfManyScansLeavesTheMovieWithWhy)
{
    TempHome home;
    CTumbixLog log;
    ASSERT_TRUE(log.Open());
    InstallAppLog(&log);
    const ChunkBytes honest = Chunk(JpegPayload(HonestJpeg(64, 48, true)), 1);
    const ChunkBytes hostile = Chunk(JpegPayload(EobScanJpeg(4096, 4096, 1000)), 2);
    // The record with many scans goes in like the others, since adding does not decode. The second
    // honest record behind it shows later that the frames after it move up.
    for (const ChunkBytes* chunk : {&honest, &hostile, &honest})
        ASSERT_TRUE(m_core.Movie().AddImage(chunk->data(), static_cast<int>(chunk->size()), nullptr));
    EXPECT_TRUE(m_history.ShowFrame(1));
    EXPECT_FALSE(m_history.ShowFrame(2));
    EXPECT_EQ(m_core.Movie().FrameCount(), 2);
    EXPECT_TRUE(m_history.ShowFrame(2));
    // The log is a local object, so the application has to let go of it before it is closed and
    // its file is read.
    InstallAppLog(nullptr);
    log.Close();
    EXPECT_EQ(LogTexts(log.Path()), std::vector<std::string>{"Frame 2 of the movie (\"01/03/2024 10:00:02 Yard\") was "
                                                             "refused and left out: " +
                                                             TooManyJpegScansText() + "."});
}

TEST_F(HistoryView, EmptyMovieShowsNothingAndPlaysNothing)
{
    EXPECT_FALSE(m_history.ShowFrame(1));
    m_history.OnMovieCommand(ID_MOVIE_PLAY, 0, 0);
    EXPECT_FALSE(m_history.IsPlaying());
    EXPECT_TRUE(m_shown.empty());
}

} // namespace

// ---- the request form's rules ---------------------------------------------------

namespace {

TEST(RequestHistoryRules, EnableTable)
{
    using C = SRequestHistoryControls;
    // For hours the day comes first: without one only the calendar pair is on, a day adds the time
    // and camera pairs, and a camera then adds OK. An alarm starts from the camera instead. Before
    // initialisation, or with no track, only Cancel and the track list are on.
    struct Case {
        int kind;
        bool initialised, day, camera, searching;
        C expected;
    };
    // time en/shown, camera en/shown, calendar en/shown, heading, events, police, ok, cancel, track
    const Case cases[] = {
        {kTrackNone, true, true, true, false,
         C{false, false, false, false, false, false, false, false, false, false, true, true}},
        {kTrackHours, false, true, true, false,
         C{false, false, false, false, false, false, false, false, false, false, true, true}},
        {kTrackHours, true, false, false, false,
         C{false, false, false, false, true, true, false, false, false, false, true, true}},
        {kTrackHours, true, true, false, false,
         C{true, true, true, true, true, true, false, false, false, false, true, true}},
        {kTrackHours, true, true, true, false,
         C{true, true, true, true, true, true, false, false, false, true, true, true}},
        {kTrackAlarm, true, false, false, false,
         C{false, false, true, true, false, false, false, false, false, false, true, true}},
        {kTrackAlarm, true, true, true, false,
         C{true, true, true, true, true, true, false, false, false, true, true, true}},
        {kTrackMotion, true, true, true, false,
         C{true, true, true, true, true, true, true, true, false, true, true, true}},
        {kTrackMotion, true, false, true, false,
         C{false, false, true, true, true, true, false, false, false, false, true, true}},
        {kTrackPolice, true, true, true, false,
         C{true, true, true, true, true, true, true, false, true, true, true, true}},
        {kTrackRegister, true, true, true, false,
         C{true, true, true, true, true, true, true, true, false, true, true, true}},
        {kTrackAccess, true, true, true, true,
         C{false, true, true, false, false, true, true, true, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SRequestHistoryState state{c.kind, c.initialised, c.day, c.camera, c.searching};
        EXPECT_EQ(RequestHistoryRules(state), c.expected) << "kind " << c.kind << " init " << c.initialised << " D "
                                                          << c.day << " C " << c.camera << " S " << c.searching;
    }
}

TEST(RequestHistoryRules, TrackItemData)
{
    EXPECT_EQ(TrackKindOf(0), kTrackHours);
    EXPECT_EQ(TrackKindOf(5), kTrackAlarm);
    // This is the largest number that fits in 24 bits, and it still reads as an alarm. Packed
    // items for the other kinds must therefore lie outside that range.
    EXPECT_EQ(TrackKindOf((1 << 24) - 1), kTrackAlarm);
    const int motion = TrackItemData(kTrackMotion, 2, 6);
    EXPECT_EQ(TrackKindOf(motion), kTrackMotion);
    EXPECT_EQ(TrackUnitOf(motion), 2);
    EXPECT_EQ(TrackNumberOf(motion), 6);
    // Unit and number are both 0 here, so the kind must be recognisable by its own part of the
    // value.
    EXPECT_EQ(TrackKindOf(TrackItemData(kTrackPolice, 0, 0)), kTrackPolice);
}

TEST(RequestHistoryRules, PickedEventsFillTheTimes)
{
    struct Case {
        int seconds;
        bool endTimeMode;
        int minutes, remainder;
    };
    // An hour or more selects End Time and leaves the duration alone.
    for (const Case& c :
         {Case{3600, true, 0, 0}, Case{3599, false, 59, 59}, Case{7325, true, 0, 0}, Case{45, false, 0, 45}}) {
        const CDateTime start = At(1, 10, 0, 0);
        // The time is added as a fraction of a day, which is seldom exact. The difference has to
        // be rounded to whole seconds, or 3599 could come out as 59 minutes 58.
        const SEventTimeFields fields = EventTimeFields(start, start + c.seconds / 86400.0);
        EXPECT_EQ(fields.endTimeMode, c.endTimeMode) << c.seconds;
        EXPECT_EQ(fields.setDuration, !c.endTimeMode);
        EXPECT_EQ(fields.durationMinutes, c.minutes);
        EXPECT_EQ(fields.durationSeconds, c.remainder);
    }
    // Leading units that are zero are left out, but one between others stays, as the 0m does here.
    EXPECT_EQ(PoliceDurationText(3605), "1h 0m 5s");
    EXPECT_EQ(PoliceDurationText(45), "45s");
    EXPECT_EQ(PoliceDurationText(123), "2m 3s");
}

} // namespace

// Stopping the playback (as opening a file does) waits for the worker; its
// end leaves the movie buttons on while frames are left, off once the movie
// has been emptied under it.
TEST_F(HistoryView, StopPlayingWaitsForTheWorkerAndAnEmptiedMovieTurnsTheButtonsOff)
{
    for (int i = 0; i < 30; ++i) {
        const ChunkBytes chunk = Chunk(FieldsPayload({{SolidPicture(16, 16, uint8_t(i * 8), 0, 0), kFieldB}}), i);
        ASSERT_TRUE(m_core.Movie().AddImage(chunk.data(), static_cast<int>(chunk.size()), nullptr));
    }
    // The emptied round has to come last, since playing cannot start again without frames.
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied);
        m_history.OnMovieCommand(ID_MOVIE_PLAY, 5, 0);
        ASSERT_TRUE(m_history.IsPlaying());
        if (emptied)
            m_core.Movie().Clear();
        // The movie may have been cleared while the worker was still playing it. The checks below
        // follow without a wait, so this call must not return before the worker has ended.
        m_history.Playback().StopPlaying();
        EXPECT_FALSE(m_history.IsPlaying());
        EXPECT_FALSE(m_core.WorkerExists(EViewWorker::Playback));
        std::lock_guard hold(m_frame.lock);
        ASSERT_FALSE(m_frame.movieStates.empty());
        // The states of both rounds gather in one list, so only the newest entry belongs to the
        // playback just stopped.
        EXPECT_EQ(m_frame.movieStates.back(), std::make_pair(!emptied, !emptied));
    }
}
