#pragma once

#include "platform/DateTime.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The day and event records that several command families share, and the
// start order in which their lists are kept.

constexpr size_t kDayCountRecordSize = 6;   // BCD4 year, BCD2 month, BCD2 day, BCD4 count
constexpr size_t kEventTimeRecordSize = 14; // start and end date-time fields

// Reads one day-count record at bytes. The date joins dates in ascending
// order: before the first later date, or adding its count to an equal date's
// entry, or at the end. Returns the bytes used, 0 when fewer are left.
size_t ParseDayCountRecord(const uint8_t* bytes, size_t count, std::vector<CDateTime>& dates,
                           std::vector<uint32_t>& counts);

// Reads one event record and inserts start and end at StartOrderedPosition.
// Returns the bytes used and the index in position, or 0 and -1 when fewer
// bytes are left.
size_t ParseEventTimeRecord(const uint8_t* bytes, size_t count, std::vector<CDateTime>& starts,
                            std::vector<CDateTime>& ends, int& position);

// The index just after the last start earlier than start, scanning from the
// end; 0 when none is earlier. Inserting there puts a new entry before the
// entries with an equal start.
size_t StartOrderedPosition(const std::vector<CDateTime>& starts, const CDateTime& start);

// Moves one parallel list of received items into the caller's, entry i going
// to the index positions[i] the caller's starts gave it.
template <typename T>
void InsertAtPositions(std::vector<T>& target, std::vector<T>& received, const std::vector<size_t>& positions)
{
    // A target shorter than the starts it runs with gets the item at its end
    // rather than outside it.
    for (size_t i = 0; i < received.size() && i < positions.size(); ++i) {
        const size_t at = positions[i] < target.size() ? positions[i] : target.size();
        target.insert(target.begin() + static_cast<std::ptrdiff_t>(at), std::move(received[i]));
    }
}

// Appends a day as the requests of one day's events carry it: BCD4 year,
// BCD2 month, BCD2 day.
void AppendDayFields(std::vector<uint8_t>& request, const CDateTime& day);

// The start-ordered merge: takes the received starts in their order, each
// going into the caller's starts at StartOrderedPosition; returns where each
// went, so that the parallel lists follow with InsertAtPositions.
std::vector<size_t> MergeStarts(std::vector<CDateTime>& starts, const std::vector<CDateTime>& received);
