#pragma once

#include "SimReplies.h"

#include "CommandHandlers.h"
#include "TransactionData.h"

#include <functional>
#include <vector>

// What the register and access-control commands share: frames of records,
// the day lists, the transaction lists, texts and the search.

// Cuts records into frames of at most perFrame: [code, 8 or 0, what header
// writes for frame i (0-based), BCD4 count, records]. No records give one
// frame with a count of 0.
std::vector<Bytes> FramedReplies(uint8_t code, const std::vector<Bytes>& records, unsigned perFrame,
                                 const std::function<void(Bytes& frame, size_t index)>& header);

// Day-count records (BCD4 year, BCD2 month, BCD2 day, BCD4 count), one per
// day that the starts fall on, in ascending order.
std::vector<Bytes> DayCountRecords(const std::vector<CDateTime>& starts);

// 17-byte transaction records.
std::vector<Bytes> TransRecords(const std::vector<const STransaction*>& list);

bool SameDay(const CDateTime& a, const CDateTime& b);

// Reads a day (BCD4 year, BCD2 month, BCD2 day) as a date.
bool ReadDay(CFieldReader& reader, CDateTime& day);

// The handlers of the shared layouts for one family: day transactions,
// texts, new transactions (BCD2 number) and the search. find gives the
// transactions of a number, or null for a number the unit does not have.
using TransactionFinder = std::function<std::vector<STransaction>*(CUnitDescription& unit, unsigned number)>;
void RegisterSharedTransactionCommands(CCommandRegistry& registry, uint8_t timesForDay, uint8_t text, uint8_t newList,
                                       uint8_t search, TransactionFinder find);
