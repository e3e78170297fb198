#pragma once

#include <cstddef>
#include <new>
#include <vector>

// Inserts record before the first one whose key is greater, after every
// record with an equal key, so equal keys keep the order they were added
// in. Returns the index it now stands at, or -1 when it cannot be stored.
template <typename Record, typename Less>
int InsertSorted(std::vector<Record>& list, Record record, Less less)
{
    size_t at = 0;
    while (at < list.size() && !less(record, list[at]))
        ++at;
    try {
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return static_cast<int>(at);
}

template <typename Record>
bool IndexInList(const std::vector<Record>& list, int index)
{
    return index >= 0 && static_cast<size_t>(index) < list.size();
}

// Deletes the record at index and closes the gap; false outside the list.
template <typename Record>
bool EraseAt(std::vector<Record>& list, int index)
{
    if (!IndexInList(list, index))
        return false;
    list.erase(list.begin() + index);
    return true;
}
