#pragma once

#include "platform/DateTime.h"

#include <cstdint>
#include <string>
#include <vector>

// One day of a register's or access controller's transactions: the
// transactions the client has loaded, as three parallel lists in start order.
struct SDaysTimes {
    CDateTime day; // 00:00:00
    std::vector<CDateTime> starts;
    std::vector<CDateTime> ends;
    std::vector<uint32_t> values; // the six-digit number the unit sends with each

    // Merges transactions into the day by start; a start the day already
    // holds is not taken twice. Returns how many went in.
    size_t MergeNew(const std::vector<CDateTime>& newStarts, const std::vector<CDateTime>& newEnds,
                    const std::vector<uint32_t>& newValues);
    // The index the transaction went to, -1 when its start is there already.
    int Insert(const CDateTime& start, const CDateTime& end, uint32_t value);
};

// A transaction is named by day index x 65536 + index within the day.
uint32_t TransactionPosition(size_t dayIndex, size_t index);

// Merges the newest transactions (ascending) into the day list and fills
// positions, ascending, with where each of them stands once all are in:
// a new day goes in after the last earlier day (or at the front) and moves
// the days behind it; a transaction of a known day goes in by start. A
// transaction the list holds already is passed over. Returns how many went in.
int MergeNewTransactions(std::vector<SDaysTimes>& days, const std::vector<CDateTime>& starts,
                         const std::vector<CDateTime>& ends, const std::vector<uint32_t>& values,
                         std::vector<uint32_t>& positions);

// A receipt or transaction text as lines: split at line feeds (a carriage
// return before one stays in its line), empty lines at the end dropped.
std::vector<std::string> SplitTransactionText(const std::string& text);

// The end to show for a transaction: at least minimumSeconds after its start.
CDateTime WidenedEnd(const CDateTime& start, const CDateTime& end, int minimumSeconds);
