#pragma once

#include "platform/DateTime.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class CCommandProcessor;
class ISearchProgress;

// One search of a register's or access controller's transaction texts: what
// was asked and what the unit found.
struct SSearchResults {
    CDateTime criteriaStart;
    CDateTime criteriaEnd;
    std::vector<std::string> words;
    std::vector<uint32_t> links; // 0 none, 1 and, 2 or
    uint8_t caseFlag = 0;
    std::vector<CDateTime> resultStarts; // ascending
    std::vector<CDateTime> resultEnds;
    std::vector<uint32_t> resultValues;
    uint8_t openEnded = 0; // the period reaches the newest day, so newer transactions may belong to it
    CDateTime created;     // local time

    bool SameCriteria(const std::vector<std::string>& otherWords, const std::vector<uint32_t>& otherLinks,
                      bool otherCase, const CDateTime& start, const CDateTime& end) const;
};

// The searches a record ran to the end, so that the same question is
// answered again at once; an open-ended search is asked again once it is
// older than 900 seconds. Guarded by its own lock; what it hands out is
// copied.
class CTransactionSearchCache {
public:
    using Clock = std::function<CDateTime()>;
    static constexpr int kOpenEndedLifeSeconds = 900;

    CTransactionSearchCache();
    // The local time the expiry goes by; tests set a clock of their own.
    void SetClock(Clock clock);
    CDateTime Now() const;

    // The first cached search with these criteria that is still good becomes
    // the current search: true. Expired ones met on the way are dropped.
    bool Answer(const std::vector<std::string>& words, const std::vector<uint32_t>& links, bool caseFlag,
                const CDateTime& start, const CDateTime& end);
    // Appends a completed search and makes it the current one.
    void Add(SSearchResults search);

    int GetSearchCount() const;
    int GetCurrentSearch() const;
    int GetSearchResultCount(int search) const;
    // Start and end of a result, the end at least minimumSeconds after the start.
    bool GetSearchResultTimes(int search, int result, int minimumSeconds, CDateTime& start, CDateTime& end) const;

private:
    mutable std::mutex m_mutex;
    Clock m_clock;
    std::vector<SSearchResults> m_searches;
    int m_current = -1;
};

// The reading of a transaction search on the unit, for the search command
// code (0x34 register, 0x6E access control).
class CTransactionSearchReader {
public:
    CTransactionSearchReader(uint8_t code, size_t shortestFrame);

    // A progress frame: code, status 3, at least 15 bytes.
    bool ParseProgress(int length, const uint8_t* frame, int& total, int& searched, int& found) const;
    // A result frame (status 8 or 0): adds its results to search in start
    // order; false when the frame is not one, or a result is cut short or
    // holds a date that is not valid (the results before it stay added).
    bool ParseResults(int length, const uint8_t* frame, SSearchResults& search) const;

    // Reads the frames of a search the caller started, passing progress on,
    // until the last result frame (true) or a failure: a silence of 3000 ms,
    // a frame of another command or status, a frame that does not decode, a
    // lost link. A Cancel in progress sends one abort; the reading goes on.
    bool Read(CCommandProcessor& processor, ISearchProgress* progress, SSearchResults& search) const;

private:
    uint8_t m_code;
    size_t m_shortestFrame;
};
