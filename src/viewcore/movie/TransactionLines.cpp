/*
 * Gathers the texts of the transactions that a frame covers and marks each entry as shown or not.
 */
#include "viewcore/movie/TransactionLines.h"

std::vector<std::string> FrameTransactionLines(std::array<CTransactionList, 3>& lists, const CDateTime& time,
                                               const CDateTime* previous)
{
    std::vector<std::string> lines;
    bool first = true;
    for (CTransactionList& list : lists)
        for (SRegisterTransaction& entry : list) {
            // With the previous frame at 10:00:00 and this one at 10:00:10, an entry from 10:00:03
            // to 10:00:05 fails the first test but is taken by the second.
            entry.shown = (entry.start <= time && time <= entry.end) ||
                          (previous && *previous < entry.start && entry.start < time);
            if (!entry.shown)
                continue;
            if (!first)
                lines.emplace_back(kTransactionSeparator);
            first = false;
            lines.insert(lines.end(), entry.texts.begin(), entry.texts.end());
        }
    return lines;
}

bool HasTransactions(const std::array<CTransactionList, 3>& lists)
{
    for (const CTransactionList& list : lists)
        if (!list.empty())
            return true;
    return false;
}
