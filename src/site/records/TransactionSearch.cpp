/*
 * Remembers finished transaction searches and reads the frames of a running one. The cache looks
 * for a search with equal criteria, drops expired ones it meets and keeps the index of the current
 * search in step with its list. The reader loops over short receives, hands each frame to
 * ParseProgress or ParseResults by its status byte, and gathers the results in a record the caller
 * owns. The caller must have started the search before Read and should add the record to the cache
 * only when Read returns true, since a failure can leave part of the results in it.
 */
#include "site/records/TransactionSearch.h"

#include "platform/MessagePump.h"
#include "platform/Tick.h"
#include "platform/Timeouts.h"
#include "protocol/CommandProcessor.h"
#include "protocol/EventRecords.h"
#include "protocol/FieldReader.h"
#include "site/records/RecordScreens.h"
#include "site/records/TransactionDay.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t kStatusLast = 0;
constexpr uint8_t kStatusProgress = 3;
constexpr uint8_t kStatusMore = 8;
constexpr int kBufferSize = 8192;
// Limits the gap between two frames, not the length of the search, which may run on as long as
// frames keep coming.
constexpr uint32_t kSilenceMs = 3000;
// Reads are short so that a Cancel is seen while progress keeps coming.
constexpr uint32_t kPollMs = 50;
constexpr uint32_t kPauseAfterFrameMs = 100;
// Bytes of one result: six BCD digits take 3, which leaves 14 for the two date-times.
constexpr size_t kResultSize = 17;

} // namespace

bool SSearchResults::SameCriteria(const std::vector<std::string>& otherWords, const std::vector<uint32_t>& otherLinks,
                                  bool otherCase, const CDateTime& start, const CDateTime& end) const
{
    // Words and links are compared in order, so the same words in another order make a different
    // search. caseFlag has to be stored as 0 or 1 for this comparison to match.
    return criteriaStart == start && criteriaEnd == end && caseFlag == (otherCase ? 1 : 0) && words == otherWords &&
           links == otherLinks;
}

// ---- cache ------------------------------------------------------------------------

CTransactionSearchCache::CTransactionSearchCache()
    : m_clock(&CDateTime::GetCurrentTime)
{
}

void CTransactionSearchCache::SetClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty function would throw when called, so it puts the system clock back. Now and Answer
    // call the clock with m_mutex held; a clock that calls back into this cache would lock it
    // twice.
    m_clock = clock ? std::move(clock) : Clock(&CDateTime::GetCurrentTime);
}

CDateTime CTransactionSearchCache::Now() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clock();
}

bool CTransactionSearchCache::Answer(const std::vector<std::string>& words, const std::vector<uint32_t>& links,
                                     bool caseFlag, const CDateTime& start, const CDateTime& end)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const CDateTime now = m_clock();
    for (size_t i = 0; i < m_searches.size();) {
        const SSearchResults& search = m_searches[i];
        if (!search.SameCriteria(words, links, caseFlag, start, end)) {
            ++i;
            continue;
        }
        // Rounded to whole seconds: at 900.4 an open-ended search still answers, at 900.6 it
        // counts as 901 and is dropped. A search that is not open-ended does not expire.
        const double age = std::floor((now - search.created) * 86400.0 + 0.5);
        if (!search.openEnded || age <= kOpenEndedLifeSeconds) {
            m_current = static_cast<int>(i);
            return true;
        }
        // The next search slides into index i, so i is not advanced. With search 3 current,
        // dropping search 1 makes the current index 2; dropping the current search itself leaves
        // -1.
        m_searches.erase(m_searches.begin() + static_cast<std::ptrdiff_t>(i));
        // The current search keeps naming the same record.
        if (m_current == static_cast<int>(i))
            m_current = -1;
        else if (m_current > static_cast<int>(i))
            --m_current;
    }
    return false;
}

void CTransactionSearchCache::Add(SSearchResults search)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_searches.push_back(std::move(search));
    // Earlier indexes stay valid because the new search goes to the end.
    m_current = static_cast<int>(m_searches.size()) - 1;
}

int CTransactionSearchCache::GetSearchCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_searches.size());
}

int CTransactionSearchCache::GetCurrentSearch() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_current;
}

int CTransactionSearchCache::GetSearchResultCount(int search) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Gives -1 for an index outside the list, to tell it from a search that found nothing, which
    // gives 0.
    if (search < 0 || static_cast<size_t>(search) >= m_searches.size())
        return -1;
    return static_cast<int>(m_searches[static_cast<size_t>(search)].resultStarts.size());
}

bool CTransactionSearchCache::GetSearchResultTimes(int search, int result, int minimumSeconds, CDateTime& start,
                                                   CDateTime& end) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (search < 0 || static_cast<size_t>(search) >= m_searches.size())
        return false;
    const SSearchResults& found = m_searches[static_cast<size_t>(search)];
    if (result < 0 || static_cast<size_t>(result) >= found.resultStarts.size() ||
        static_cast<size_t>(result) >= found.resultEnds.size())
        return false;
    start = found.resultStarts[static_cast<size_t>(result)];
    // Widened on the copy handed out, so the cached end is unchanged and another call may ask for
    // another minimum.
    end = WidenedEnd(start, found.resultEnds[static_cast<size_t>(result)], minimumSeconds);
    return true;
}

// ---- reading a search ---------------------------------------------------------

CTransactionSearchReader::CTransactionSearchReader(uint8_t code, size_t shortestFrame)
    : m_code(code)
    , m_shortestFrame(shortestFrame)
{
}

bool CTransactionSearchReader::ParseProgress(int length, const uint8_t* frame, int& total, int& searched,
                                             int& found) const
{
    // The counters start at byte 3 and take 4 bytes each as 8 BCD digits: 3 + 3 x 4 = 15, the
    // shortest length accepted.
    if (!frame || length < 15 || frame[0] != m_code || frame[1] != kStatusProgress)
        return false;
    CFieldReader reader(frame, static_cast<size_t>(length));
    return reader.Seek(3) && reader.ReadBcd(8, total) && reader.ReadBcd(8, searched) && reader.ReadBcd(8, found);
}

bool CTransactionSearchReader::ParseResults(int length, const uint8_t* frame, SSearchResults& search) const
{
    // The count of 4 BCD digits fills bytes 3 and 4, so a frame needs at least 5 bytes.
    if (!frame || length <= 4 || frame[0] != m_code || (frame[1] != kStatusMore && frame[1] != kStatusLast))
        return false;
    // Pauses only when more frames are to follow, and before decoding. Read has already noted the
    // frame's arrival, so these 100 ms count towards the next silence.
    if (frame[1] == kStatusMore)
        Sleep(kPauseAfterFrameMs);
    CFieldReader reader(frame, static_cast<size_t>(length));
    uint32_t count = 0;
    if (!reader.Seek(3) || !reader.ReadBcd(4, count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        CDateTime start;
        CDateTime end;
        uint32_t value = 0;
        // Checked before anything is inserted, so a bad result cannot leave the three lists with
        // different lengths.
        if (reader.Remaining() < kResultSize || !reader.ReadDateTime(start) || !reader.ReadDateTime(end) ||
            !reader.ReadBcd(6, value) || !start.IsValid() || !end.IsValid())
            return false;
        // One position, found before the insertion, serves all three lists and keeps each end and
        // value beside its start. Results of successive frames merge into one ascending list.
        const auto at = static_cast<std::ptrdiff_t>(StartOrderedPosition(search.resultStarts, start));
        search.resultStarts.insert(search.resultStarts.begin() + at, start);
        search.resultEnds.insert(search.resultEnds.begin() + at, end);
        search.resultValues.insert(search.resultValues.begin() + at, value);
    }
    return true;
}

bool CTransactionSearchReader::Read(CCommandProcessor& processor, ISearchProgress* progress,
                                    SSearchResults& search) const
{
    std::vector<uint8_t> buffer(kBufferSize);
    const uint32_t silence = ScaledTimeout(kSilenceMs);
    uint32_t lastFrame = GetTickCount();
    bool abortSent = false;
    int shownTotal = 0;
    for (;;) {
        const uint32_t quiet = TicksSince(lastFrame);
        if (quiet > silence)
            return false;
        // Waits no longer than the silence has left: with a limit of 3000 and 2980 ms gone, 21 ms
        // instead of 50. The added 1 keeps the wait above zero when quiet equals the limit.
        const int length =
            processor.ReceiveReply(buffer.data(), kBufferSize, std::min(kPollMs, silence - quiet + 1), m_code);
        if (length < 0)
            return false;
        // Window messages are handled before the Cancel check, so a click that waited during the
        // receive counts in this pass.
        PumpMessages();
        // After the abort the loop still reads until a last result frame or a failure; abortSent
        // keeps later passes from sending it again.
        if (progress && !abortSent && progress->IsCancelled()) {
            abortSent = true;
            processor.SendAbort();
        }
        // Covers both an empty poll and a frame too short to use. Neither renews lastFrame, so a
        // unit sending only such scraps still runs into the silence limit. Negative lengths must
        // be gone by now, as the cast would make them huge.
        if (static_cast<size_t>(length) < m_shortestFrame)
            continue;
        lastFrame = GetTickCount();
        if (buffer[0] != m_code)
            return false;
        const uint8_t status = buffer[1];
        if (status == kStatusProgress) {
            int total = 0;
            int searched = 0;
            int found = 0;
            if (!ParseProgress(length, buffer.data(), total, searched, found))
                return false;
            // The total is passed on only when it changes; as shownTotal starts at 0, a first
            // total of 0 is not passed on.
            if (progress && total != shownTotal)
                progress->SetTotal(total);
            shownTotal = total;
            if (progress)
                progress->SetProgress(searched, found);
        } else if (status == kStatusMore || status == kStatusLast) {
            if (!ParseResults(length, buffer.data(), search))
                return false;
            // A frame with status 8 falls through to the next receive; only status 0 completes the
            // search, even when it brings no results.
            if (status == kStatusLast)
                return true;
        } else {
            return false;
        }
    }
}
