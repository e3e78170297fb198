#pragma once

#include "platform/DateTime.h"
#include "site/records/TransactionDay.h"
#include "site/records/TransactionSearch.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CCommandProcessor;
class IUnitComms;
class QWidget;

// What a point-of-sale register and an access controller share: the days
// that hold transactions, each day's transactions fetched on demand, the
// newest transactions merged in with their positions, the transaction texts
// and the searches with their cache.
//
// The interface thread, the unit's load thread and the live-image thread use
// a record at once. The day list is guarded by the record's lock, every
// look-up hands out copies, and no lock is held while the unit is asked: an
// exchange fills lists of its own, which are merged in under the lock.
class CTransactionRecord {
public:
    using SDaysTimes = ::SDaysTimes;
    using SSearchResults = ::SSearchResults;

    virtual ~CTransactionRecord() = default;
    CTransactionRecord(const CTransactionRecord&) = delete;
    CTransactionRecord& operator=(const CTransactionRecord&) = delete;

    // Stores the unit's connection manager and command-port client; false,
    // storing nothing, when both are null. A register without a client
    // asks the unit's cgi programs through the connection manager.
    bool SetComms(IUnitComms* comms, CCommandProcessor* processor);
    int UnitIndex() const { return m_unitIndex; }
    // The register or controller number, -1 before it is loaded.
    int Number() const { return m_number; }

    // Rebuilds the day list from the unit's days and loads the newest
    // day's transactions.
    bool LoadDays();
    // The days that hold transactions, ascending, with their counts.
    virtual bool GetAvailDays(std::vector<CDateTime>& dates, std::vector<uint32_t>& counts) = 0;
    // Adds the transactions of the date to the three lists in start order.
    virtual bool GetTimesForDay(const CDateTime& day, std::vector<CDateTime>& starts, std::vector<CDateTime>& ends,
                                std::vector<uint32_t>& values) = 0;

    int GetDayCount() const;
    bool GetDay(int dayIndex, CDateTime& date) const;
    // -1 outside the list; else the number of loaded transactions, fetched
    // first under the please-wait dialog when there are none and a parent
    // window is given.
    int GetDayTimeCount(int dayIndex, QWidget* parent);
    // Start and end of a transaction, the end at least the minimum duration
    // after the start.
    bool GetTransactionTimes(int dayIndex, int index, CDateTime& start, CDateTime& end) const;
    // The transaction's text as lines.
    bool ReqTransData(const CDateTime& start, std::vector<std::string>& lines);
    // Merges the transactions newer than the newest known one; positions
    // gets where each stands (day index x 65536 + index), ascending. The
    // number of new transactions, -1 on failure.
    int UpdateTransactions(std::vector<uint32_t>& positions);

    // Answers from the cache or runs the search on the unit; true when it
    // was answered from the cache or by a search that completed and decoded.
    bool SearchTransactions(const std::vector<std::string>& words, const std::vector<uint32_t>& links, bool caseFlag,
                            const CDateTime& criteriaStart, const CDateTime& criteriaEnd, QWidget* parent);
    bool ParseSearchProgress(int length, const uint8_t* frame, int& total, int& searched, int& found) const;
    bool ParseSearchResults(int length, const uint8_t* frame, SSearchResults& search) const;
    int GetSearchCount() const { return m_searches.GetSearchCount(); }
    int GetCurrentSearch() const { return m_searches.GetCurrentSearch(); }
    int GetSearchResultCount(int search) const { return m_searches.GetSearchResultCount(search); }
    bool GetSearchResultTimes(int search, int result, CDateTime& start, CDateTime& end) const;
    // The local time the search cache goes by; for tests.
    void SetClock(CTransactionSearchCache::Clock clock) { m_searches.SetClock(std::move(clock)); }

protected:
    CTransactionRecord(int unitIndex, uint8_t searchCode, size_t shortestSearchFrame);

    CCommandProcessor* Client() const { return m_processor.load(); }
    IUnitComms* Comms() const { return m_comms.load(); }
    void SetNumber(int number) { m_number = number; }
    // Empties the day list.
    void ClearDays();
    // Index of the day of the argument's date, -1 when none.
    int FindDayIndex(const CDateTime& date) const;

    // Whether LoadDays may start: a register needs its client first.
    virtual bool CanLoadDays() const = 0;
    virtual bool GetNewTransactions(CCommandProcessor& processor, const CDateTime& since,
                                    std::vector<CDateTime>& starts, std::vector<CDateTime>& ends,
                                    std::vector<uint32_t>& values) = 0;
    virtual bool GetText(const CDateTime& start, std::string& text) = 0;
    // The client a search runs through, null when there is none.
    virtual CCommandProcessor* SearchClient() const = 0;
    virtual bool StartSearch(CCommandProcessor& processor, const CDateTime& from, const CDateTime& to,
                             const std::vector<std::string>& words, const std::vector<uint32_t>& links,
                             bool caseFlag) = 0;
    // Seconds that a transaction handed out lasts at least.
    virtual int MinimumDuration() const = 0;

    // For a text command that returns a buffer: the text it holds.
    static bool TextFromBuffer(bool ok, const std::unique_ptr<char[]>& buffer, int size, std::string& text);

private:
    // Fetches one day's transactions and merges them into that day.
    bool FetchDay(const CDateTime& day);

    const int m_unitIndex;
    std::atomic<int> m_number{-1};
    std::atomic<IUnitComms*> m_comms{nullptr};
    std::atomic<CCommandProcessor*> m_processor{nullptr};

    mutable std::mutex m_mutex; // guards m_days
    std::vector<SDaysTimes> m_days;

    CTransactionSearchCache m_searches;
    CTransactionSearchReader m_searchReader;
};
