#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// How the recording pages take a new record into a unit's list.

// Merges the cameras into the list in the order given: each goes before the
// first greater number, is skipped at an equal one, else is appended. True
// when any camera was added.
bool MergeCameras(std::vector<uint32_t>& into, const std::vector<uint32_t>& cameras);

struct SMergeResult {
    int row = -1;        // the row that holds the record now
    bool merged = false; // its cameras joined an equal record
    bool changed = false;
};

// A record equal to one in the list merges its cameras into that one;
// otherwise it is inserted before the first record it sorts before, or
// appended. The selected row follows its record; with select the record's
// row becomes the selected row.
template <typename Record, typename Equal, typename Before>
SMergeResult MergeRecord(std::vector<Record>& list, Record record, int& selected, bool select, Equal equal,
                         Before before)
{
    SMergeResult result;
    for (size_t i = 0; i < list.size(); ++i)
        if (equal(list[i], record)) {
            result.row = static_cast<int>(i);
            result.merged = true;
            result.changed = MergeCameras(list[i].cameras, record.cameras);
            if (select)
                selected = result.row;
            return result;
        }
    size_t at = 0;
    while (at < list.size() && !before(record, list[at]))
        ++at;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
    result.row = static_cast<int>(at);
    result.changed = true;
    if (selected >= result.row)
        ++selected;
    if (select)
        selected = result.row;
    return result;
}

// Removes the selected row: the selection stays on the same index, or moves
// to the new last row (-1 for an empty list). False without such a row.
template <typename Record>
bool DeleteSelectedRecord(std::vector<Record>& list, int& selected)
{
    if (selected < 0 || static_cast<size_t>(selected) >= list.size())
        return false;
    list.erase(list.begin() + selected);
    if (static_cast<size_t>(selected) >= list.size())
        selected = static_cast<int>(list.size()) - 1;
    return true;
}
