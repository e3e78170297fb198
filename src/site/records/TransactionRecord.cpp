/*
 * Keeps a unit's days with transactions and answers questions about them, asking the unit where
 * the list falls short. LoadDays lists the days but fetches transactions for the newest one alone;
 * GetDayTimeCount fetches another day once its count is wanted, and UpdateTransactions adds what
 * came after the newest loaded start. m_mutex is held around work on m_days and released for
 * exchanges with the unit, so after an exchange a day is found again by date, not by index. A
 * search is first looked up in m_searches and goes to the unit through m_searchReader when no
 * cached answer fits.
 */
#include "site/records/TransactionRecord.h"

#include "protocol/CommandProcessor.h"
#include "site/common/DatePart.h"
#include "site/records/RecordScreens.h"

namespace {
const char* const kTransactionLoadingText = "Loading the selected days transaction times\r\nPlease wait...";
}

CTransactionRecord::CTransactionRecord(int unitIndex, uint8_t searchCode, size_t shortestSearchFrame)
    : m_unitIndex(unitIndex)
    , m_searchReader(searchCode, shortestSearchFrame)
{
}

// The pointers are atomic, so Client and Comms can load them on other threads without m_mutex.
// When just one argument is null, that null replaces the earlier pointer.
bool CTransactionRecord::SetComms(IUnitComms* comms, CCommandProcessor* processor)
{
    if (!comms && !processor)
        return false;
    m_comms = comms;
    m_processor = processor;
    return true;
}

void CTransactionRecord::ClearDays()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_days.clear();
}

int CTransactionRecord::FindDayIndex(const CDateTime& date) const
{
    // Dropping the time lets 14:30 find the entry kept at 00:00:00 of that date. The lock ends
    // with the call, so the index holds only until the list next changes.
    const CDateTime day = DatePart(date);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < m_days.size(); ++i)
        if (m_days[i].day == day)
            return static_cast<int>(i);
    return -1;
}

bool CTransactionRecord::FetchDay(const CDateTime& day)
{
    std::vector<CDateTime> starts;
    std::vector<CDateTime> ends;
    std::vector<uint32_t> values;
    if (!GetTimesForDay(day, starts, ends, values))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Found again by date: the list may have changed while the unit answered.
    for (SDaysTimes& record : m_days)
        if (record.day == day) {
            record.MergeNew(starts, ends, values);
            break;
        }
    // True means the unit answered, even when the day has left the list meanwhile and the fetched
    // transactions were dropped.
    return true;
}

bool CTransactionRecord::LoadDays()
{
    if (Number() < 1 || !CanLoadDays())
        return false;
    // The old days go before the unit is asked, so a failed request leaves an empty list rather
    // than an outdated one.
    ClearDays();
    std::vector<CDateTime> dates;
    std::vector<uint32_t> counts;
    if (!GetAvailDays(dates, counts))
        return false;
    CDateTime newest;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const CDateTime& date : dates) {
            SDaysTimes day;
            day.day = date;
            auto at = m_days.begin();
            // Steps past earlier and equal dates, so days sent as 3, 1, 2 end up as 1, 2, 3.
            // UpdateTransactions and SearchTransactions take the last entry as the newest day and
            // depend on this order.
            while (at != m_days.end() && !(at->day > date))
                ++at;
            m_days.insert(at, std::move(day));
        }
        if (m_days.empty())
            return true;
        // Copied out of the locked block because FetchDay takes m_mutex itself, and a std::mutex
        // must not be locked twice by one thread.
        newest = m_days.back().day;
    }
    return FetchDay(newest);
}

int CTransactionRecord::GetDayCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_days.size());
}

bool CTransactionRecord::GetDay(int dayIndex, CDateTime& date) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (dayIndex < 0 || static_cast<size_t>(dayIndex) >= m_days.size())
        return false;
    date = m_days[static_cast<size_t>(dayIndex)].day;
    return true;
}

int CTransactionRecord::GetDayTimeCount(int dayIndex, QWidget* parent)
{
    CDateTime day;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (dayIndex < 0 || static_cast<size_t>(dayIndex) >= m_days.size())
            return -1;
        const SDaysTimes& record = m_days[static_cast<size_t>(dayIndex)];
        // Without a parent the count is given as it stands, 0 for a day not fetched yet, and the
        // unit is not asked.
        if (!record.starts.empty() || !parent)
            return static_cast<int>(record.starts.size());
        day = record.day;
    }
    std::unique_ptr<IPleaseWait> wait = IRecordScreens::PleaseWait(parent, kTransactionLoadingText);
    FetchDay(day);
    wait.reset();
    // A day inserted in front during the fetch would make dayIndex name another day, so the date
    // decides. A failed fetch is not reported apart: the count is whatever the day now holds, or 0
    // if it is gone.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const SDaysTimes& record : m_days)
        if (record.day == day)
            return static_cast<int>(record.starts.size());
    return 0;
}

bool CTransactionRecord::GetTransactionTimes(int dayIndex, int index, CDateTime& start, CDateTime& end) const
{
    // Asked before locking, so that the derived class's code does not run under m_mutex.
    const int minimum = MinimumDuration();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (dayIndex < 0 || static_cast<size_t>(dayIndex) >= m_days.size())
        return false;
    const SDaysTimes& day = m_days[static_cast<size_t>(dayIndex)];
    if (index < 0 || static_cast<size_t>(index) >= day.starts.size() || static_cast<size_t>(index) >= day.ends.size())
        return false;
    start = day.starts[static_cast<size_t>(index)];
    // With a minimum of 5 seconds, 10:00:00 to 10:00:02 is handed out as ending at 10:00:05. The
    // stored end stays as the unit sent it.
    end = WidenedEnd(start, day.ends[static_cast<size_t>(index)], minimum);
    return true;
}

bool CTransactionRecord::TextFromBuffer(bool ok, const std::unique_ptr<char[]>& buffer, int size, std::string& text)
{
    if (!ok || !buffer || size < 0)
        return false;
    // Copied by size, so the buffer needs no terminating zero and zero bytes within it are kept.
    // Size 0 gives an empty text and true.
    text.assign(buffer.get(), static_cast<size_t>(size));
    return true;
}

bool CTransactionRecord::ReqTransData(const CDateTime& start, std::vector<std::string>& lines)
{
    lines.clear();
    std::string text;
    if (!GetText(start, text))
        return false;
    lines = SplitTransactionText(text);
    return true;
}

int CTransactionRecord::UpdateTransactions(std::vector<uint32_t>& positions)
{
    positions.clear();
    CCommandProcessor* processor = Client();
    // Without a client the whole list is rebuilt instead; success then gives 0 and no positions,
    // whatever was loaded.
    if (!processor)
        return LoadDays() ? 0 : -1;
    // Stays invalid when the list is empty or its newest day has no transactions loaded, so
    // GetNewTransactions must accept having no start to continue from.
    CDateTime since;
    since.SetStatus(CDateTime::invalid);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_days.empty() && !m_days.back().starts.empty())
            since = m_days.back().starts.back();
    }
    std::vector<CDateTime> starts;
    std::vector<CDateTime> ends;
    std::vector<uint32_t> values;
    if (!GetNewTransactions(*processor, since, starts, ends, values))
        return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Starts already held are not counted, so a transaction sent again does no harm to the result.
    // The positions fit the list as it is under this lock; a later insertion can shift them.
    return MergeNewTransactions(m_days, starts, ends, values, positions);
}

bool CTransactionRecord::SearchTransactions(const std::vector<std::string>& words, const std::vector<uint32_t>& links,
                                            bool caseFlag, const CDateTime& criteriaStart, const CDateTime& criteriaEnd,
                                            QWidget* parent)
{
    if (m_searches.Answer(words, links, caseFlag, criteriaStart, criteriaEnd))
        return true;
    IRecordScreens* screens = IRecordScreens::Current();
    std::unique_ptr<ISearchProgress> progress = screens ? screens->ShowSearchProgress(parent) : nullptr;

    SSearchResults search;
    search.criteriaStart = criteriaStart;
    search.criteriaEnd = criteriaEnd;
    search.words = words;
    search.links = links;
    search.caseFlag = caseFlag ? 1 : 0;
    // Taken before the search starts, so its running time counts towards its age in the cache.
    search.created = m_searches.Now();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Days start at 00:00:00: with 10 May as the newest, an end of 9 May 23:59:59 is closed
        // and 10 May 00:00:00 is open. An empty list gives nothing to compare with and counts as
        // open.
        search.openEnded = (m_days.empty() || !(criteriaEnd < m_days.back().day)) ? 1 : 0;
    }
    CCommandProcessor* processor = SearchClient();
    if (!processor)
        return false;
    bool ok = StartSearch(*processor, criteriaStart, criteriaEnd, words, links, caseFlag);
    // The progress pointer may be null here, when there are no record screens; Read then runs
    // without display or Cancel.
    if (ok)
        ok = m_searchReader.Read(*processor, progress.get(), search);
    // Gives back the command lock the start kept, also after a failed start.
    processor->FinishCommand();
    progress.reset();
    // Only a search that completed and decoded is kept, so that a repeated
    // question is never answered with a part of the results.
    if (ok)
        m_searches.Add(std::move(search));
    return ok;
}

bool CTransactionRecord::ParseSearchProgress(int length, const uint8_t* frame, int& total, int& searched,
                                             int& found) const
{
    return m_searchReader.ParseProgress(length, frame, total, searched, found);
}

bool CTransactionRecord::ParseSearchResults(int length, const uint8_t* frame, SSearchResults& search) const
{
    return m_searchReader.ParseResults(length, frame, search);
}

bool CTransactionRecord::GetSearchResultTimes(int search, int result, CDateTime& start, CDateTime& end) const
{
    return m_searches.GetSearchResultTimes(search, result, MinimumDuration(), start, end);
}
