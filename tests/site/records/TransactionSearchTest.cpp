// The decoding of search frames and the search cache with its expiry,
// without a unit.
#include "platform/Tick.h"
#include "protocol/FieldWriter.h"
#include "site/records/TransactionSearch.h"
#include "support/TestTimes.h"

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::string>;
using Links = std::vector<uint32_t>;

// A result frame: code, status, a pad byte, BCD4 count, the results.
std::vector<uint8_t> ResultFrame(uint8_t code, uint8_t status, uint32_t announced,
                                 const std::vector<std::pair<CDateTime, uint32_t>>& results)
{
    // The writer puts its fields behind these three bytes, so they have to be in place before it
    // starts.
    std::vector<uint8_t> frame = {code, status, 0};
    CFieldWriter writer(frame);
    // The count is written as passed in, not taken from the list, so a caller has to keep the two
    // in step itself.
    writer.WriteBcd(4, announced);
    for (const auto& [start, value] : results) {
        writer.WriteDateTime(start);
        // The fixed length of 30 seconds gives the result starting at 08:00 the end 08:00:30,
        // which the test over three frames relies on.
        writer.WriteDateTime(start + 30 * CDateTime::kSecond);
        writer.WriteBcd(6, value);
    }
    return frame;
}

std::vector<uint8_t> ProgressFrame(uint8_t code, uint32_t total, uint32_t searched, uint32_t found)
{
    // Status 3 is what the reader takes as progress; a test overwrites this byte to see another
    // status refused.
    std::vector<uint8_t> frame = {code, 3, 0};
    CFieldWriter writer(frame);
    writer.WriteBcd(8, total);
    writer.WriteBcd(8, searched);
    writer.WriteBcd(8, found);
    return frame;
}

// The reader takes its length as an int beside the data pointer, so a test can also announce fewer
// bytes than the buffer holds.
int Length(const std::vector<uint8_t>& frame)
{
    return static_cast<int>(frame.size());
}

// Builds a finished search as the cache takes it. The range is fixed at day 1 to day 3, and Answer
// has to be asked with these same two times to match. The single result begins and ends at 09:00,
// so that a minimum duration shows in its end.
SSearchResults Search(const Words& words, const Links& links, bool openEnded, const CDateTime& created)
{
    SSearchResults search;
    search.criteriaStart = At(1, 0);
    search.criteriaEnd = At(3, 0);
    search.words = words;
    search.links = links;
    search.openEnded = openEnded ? 1 : 0;
    search.created = created;
    search.resultStarts = {At(1, 9)};
    search.resultEnds = {At(1, 9)};
    search.resultValues = {5};
    return search;
}

} // namespace

TEST(SearchFrames, ProgressFramesAreCheckedAndRead)
{
    const CTransactionSearchReader reader(0x34, 3);
    // None of the frames here holds -1, so the checks below prove that the reader filled the
    // values in.
    int total = -1, searched = -1, found = -1;
    const std::vector<uint8_t> frame = ProgressFrame(0x34, 1200, 345, 6);
    ASSERT_TRUE(reader.ParseProgress(Length(frame), frame.data(), total, searched, found));
    EXPECT_EQ(total, 1200);
    EXPECT_EQ(searched, 345);
    EXPECT_EQ(found, 6);
    // The last byte is still in the buffer, but the length passed in is what counts: one byte too
    // few refuses the frame.
    EXPECT_FALSE(reader.ParseProgress(Length(frame) - 1, frame.data(), total, searched, found));
    std::vector<uint8_t> other = ProgressFrame(0x6E, 1, 1, 1);
    EXPECT_FALSE(reader.ParseProgress(Length(other), other.data(), total, searched, found));
    other = ProgressFrame(0x34, 1, 1, 1);
    other[1] = 0;
    EXPECT_FALSE(reader.ParseProgress(Length(other), other.data(), total, searched, found));
    // With a length of 0 the refusal has to come before the null pointer is read.
    EXPECT_FALSE(reader.ParseProgress(0, nullptr, total, searched, found));
}

TEST(SearchFrames, ResultsOverThreeFramesEndInOneListByStartWithAPauseAfterEachButTheLast)
{
    const CTransactionSearchReader reader(0x6E, 2);
    SSearchResults search;
    // Status 8 says that more frames follow, 0 marks the last. By value the list grows to 2,1 with
    // the first frame and to 2,3,1 with the second; the third puts 4 before 2 and then 5 at the
    // front, giving 5,4,2,3,1.
    const std::vector<uint8_t> frames[] = {
        ResultFrame(0x6E, 8, 2, {{At(1, 12), 1}, {At(1, 9), 2}}),
        ResultFrame(0x6E, 8, 1, {{At(1, 10), 3}}),
        ResultFrame(0x6E, 0, 2, {{At(1, 9), 4}, {At(1, 8), 5}}),
    };
    const uint32_t start = GetTickCount();
    for (const auto& frame : frames)
        EXPECT_TRUE(reader.ParseResults(Length(frame), frame.data(), search));
    // Two of the frames have status 8, so two pauses are due, together at least 200 ticks. There
    // is no upper bound, as a busy machine may take longer.
    EXPECT_GE(TicksSince(start), 200u);
    // An equal start goes before the one already there.
    EXPECT_EQ(search.resultValues, (std::vector<uint32_t>{5, 4, 2, 3, 1}));
    // The ends move along with the starts: the 08:00 result came last, yet stands first with its
    // own end.
    EXPECT_EQ(search.resultEnds[0], At(1, 8, 0, 30));
}

TEST(SearchFrames, AFrameThatHoldsLessThanItAnnouncesKeepsWhatCame)
{
    const CTransactionSearchReader reader(0x34, 3);
    SSearchResults search;
    std::vector<uint8_t> frame = ResultFrame(0x34, 0, 2, {{At(1, 9), 1}, {At(1, 10), 2}});
    // Cuts into the second result and leaves the first one whole.
    frame.resize(30);
    EXPECT_FALSE(reader.ParseResults(Length(frame), frame.data(), search));
    // False does not mean an empty list: a caller has to drop the partial results itself if it
    // does not want them.
    EXPECT_EQ(search.resultValues, (std::vector<uint32_t>{1}));

    // A date that is not valid stops the reading.
    SSearchResults bad;
    frame = ResultFrame(0x34, 0, 1, {{At(1, 9), 1}});
    // This byte belongs to the start of the only result, so nothing has been kept when the reading
    // stops.
    frame[7] = 0x13; // month 13
    EXPECT_FALSE(reader.ParseResults(Length(frame), frame.data(), bad));
    EXPECT_TRUE(bad.resultStarts.empty());

    // Another command, another status, nothing after the header.
    frame = ResultFrame(0x6E, 0, 0, {});
    EXPECT_FALSE(reader.ParseResults(Length(frame), frame.data(), search));
    frame = ResultFrame(0x34, 2, 0, {});
    EXPECT_FALSE(reader.ParseResults(Length(frame), frame.data(), search));
    frame = ResultFrame(0x34, 0, 0, {});
    // The same frame is accepted below at its full length; 4 bytes do not cover the header with
    // its count.
    EXPECT_FALSE(reader.ParseResults(4, frame.data(), search));
    // A search that found nothing is a good answer, unlike a frame cut short.
    EXPECT_TRUE(reader.ParseResults(Length(frame), frame.data(), search));
}

TEST(SearchCache, AnOpenEndedSearchIsAnsweredForNineHundredSecondsThenDropped)
{
    // The clock below captures this variable by reference, so moving it on ages the searches
    // without waiting.
    CDateTime now = At(5, 12);
    CTransactionSearchCache cache;
    cache.SetClock([&] { return now; });
    EXPECT_EQ(cache.GetCurrentSearch(), -1);
    cache.Add(Search({"tea"}, {}, false, now));
    cache.Add(Search({"milk", "tea"}, {1}, true, now));
    // An added search becomes the current one.
    EXPECT_EQ(cache.GetCurrentSearch(), 1);

    // A match also makes the search it found the current one, here back from index 1 to 0.
    EXPECT_TRUE(cache.Answer({"tea"}, {}, false, At(1, 0), At(3, 0)));
    EXPECT_EQ(cache.GetCurrentSearch(), 0);
    // At exactly 900 seconds the search still answers; the limit belongs to the valid time.
    now = now + 900 * CDateTime::kSecond;
    EXPECT_TRUE(cache.Answer({"milk", "tea"}, {1}, false, At(1, 0), At(3, 0)));
    EXPECT_EQ(cache.GetCurrentSearch(), 1);

    // One second later the open-ended one goes; the closed one stays for good.
    now = now + CDateTime::kSecond;
    EXPECT_FALSE(cache.Answer({"milk", "tea"}, {1}, false, At(1, 0), At(3, 0)));
    // The refused question also removed the expired entry, so the count falls from 2 to 1.
    EXPECT_EQ(cache.GetSearchCount(), 1);
    now = now + 86400 * CDateTime::kSecond;
    EXPECT_TRUE(cache.Answer({"tea"}, {}, false, At(1, 0), At(3, 0)));
}

TEST(SearchCache, OnlyTheSameCriteriaMatch)
{
    CTransactionSearchCache cache;
    // No clock is set here: the search is not open-ended, so its age does not matter.
    cache.Add(Search({"milk", "tea"}, {1}, false, At(1, 0)));
    // Each refused case differs from the stored search in one point. "Tea" for "tea" is refused
    // although the case flag is false, so the words are compared letter by letter whatever the
    // flag says.
    const struct {
        Words words;
        Links links;
        bool caseFlag;
        CDateTime end;
        bool answered;
    } cases[] = {
        {{"milk", "tea"}, {1}, false, At(3, 0), true},  {{"milk", "tea", "cake"}, {1}, false, At(3, 0), false},
        {{"milk", "tea"}, {}, false, At(3, 0), false},  {{"milk", "Tea"}, {1}, false, At(3, 0), false},
        {{"milk", "tea"}, {2}, false, At(3, 0), false}, {{"milk", "tea"}, {1}, true, At(3, 0), false},
        {{"milk", "tea"}, {1}, false, At(3, 1), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cache.Answer(c.words, c.links, c.caseFlag, At(1, 0), c.end), c.answered) << c.words.size();
}

TEST(SearchCache, ResultTimesComeWithTheMinimumDuration)
{
    CTransactionSearchCache cache;
    cache.Add(Search({"tea"}, {}, false, At(1, 0)));
    CDateTime start, end;
    // A search that does not exist gives -1, which keeps it apart from one with 0 results.
    EXPECT_EQ(cache.GetSearchResultCount(0), 1);
    EXPECT_EQ(cache.GetSearchResultCount(1), -1);
    EXPECT_EQ(cache.GetSearchResultCount(-1), -1);
    // The arguments are the search, the result and the minimum in seconds. The stored end equals
    // the start, so a minimum of 1 makes it 09:00:01.
    ASSERT_TRUE(cache.GetSearchResultTimes(0, 0, 1, start, end));
    EXPECT_EQ(start, At(1, 9));
    EXPECT_EQ(end.Format("%H:%M:%S"), "09:00:01");
    EXPECT_FALSE(cache.GetSearchResultTimes(0, 1, 1, start, end));
    EXPECT_FALSE(cache.GetSearchResultTimes(0, -1, 1, start, end));
    EXPECT_FALSE(cache.GetSearchResultTimes(1, 0, 1, start, end));
}
