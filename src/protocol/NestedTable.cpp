/*
 * Stores and looks up values in tables nested two to four levels deep, where the outer levels are
 * vectors of owned pointers and the innermost is a plain list. Setters check their indexes, walk
 * down through Branch, which creates what is missing, and end in Store. Getters walk the same path
 * through Find, which creates nothing and passes a null on, and end in Fetch. Deleting one entry
 * frees its whole branch without shifting its neighbours, so their indexes stay valid.
 */
#include "protocol/NestedTable.h"

#include <algorithm>

namespace {

// A 1-based index as a 0-based one; -1 for an index below 1.
int FromOne(int index)
{
    // 1 becomes 0, while 0 and below become -1, which Find and Fetch refuse but DeleteSlotOrAll
    // takes as an order to empty the table.
    return index > 0 ? index - 1 : -1;
}

// A unit's tables fill slot by slot from the first: the first slot makes
// room for a few, so that the next ones do not move the list each time.
template <typename List>
void MakeRoom(List& list, size_t size)
{
    constexpr size_t kFirstRoom = 8;
    // Doubling keeps growth by single slots cheap: an empty list asked for 1 slot reserves 8, a
    // full one of 8 asked for 9 reserves 16, and one of 8 asked for 40 reserves 40.
    if (list.capacity() < size)
        list.reserve(std::max({size, 2 * list.capacity(), kFirstRoom}));
}

// The level in slot index (0-based), creating it and any null slots before it.
template <typename Level>
Level& Branch(std::vector<std::unique_ptr<Level>>& table, int index)
{
    const size_t slot = static_cast<size_t>(index);
    if (table.size() <= slot) {
        MakeRoom(table, slot + 1);
        table.resize(slot + 1);
    }
    if (!table[slot])
        table[slot] = std::make_unique<Level>();
    // The level lives on the heap, so this reference holds even when the table later grows and
    // moves its pointers.
    return *table[slot];
}

// Writes value at a 0-based index the caller has checked. A short list is first padded with fill:
// storing 7 at index 4 of a list of two with fill 0 gives the two old values, then 0, 0 and 7.
template <typename T>
void Store(std::vector<T>& list, int index, const T& value, const T& fill)
{
    const size_t slot = static_cast<size_t>(index);
    if (list.size() <= slot) {
        MakeRoom(list, slot + 1);
        list.resize(slot + 1, fill);
    }
    list[slot] = value;
}

// The level in slot index, or null when the table, the index or the slot is
// missing.
template <typename Level>
const Level* Find(const std::vector<std::unique_ptr<Level>>* table, int index)
{
    // Accepting a null table lets calls nest: a gap at an outer level falls through the inner ones
    // as null.
    if (!table || index < 0 || static_cast<size_t>(index) >= table->size())
        return nullptr;
    return (*table)[static_cast<size_t>(index)].get();
}

template <typename List, typename Out>
bool Fetch(const List* list, int index, Out& out)
{
    if (!list || index < 0 || static_cast<size_t>(index) >= list->size())
        return false;
    // For numbers the cast turns a stored 0xFFFFFFFF into -1.
    out = static_cast<Out>((*list)[static_cast<size_t>(index)]);
    return true;
}

// index of 0 or more deletes that slot's branch and leaves the slot null;
// a negative index empties the table.
template <typename Table>
void DeleteSlotOrAll(Table& table, int index)
{
    if (index < 0)
        table.clear();
    else if (static_cast<size_t>(index) < table.size())
        table[static_cast<size_t>(index)].reset();
}

} // namespace

bool SetTableValue2(CNumberTable2& table, int i, int j, uint32_t value, uint32_t fill)
{
    if (i < 1 || j < 1)
        return false;
    Store(Branch(table, i - 1), j - 1, value, fill);
    return true;
}

bool SetTableValue3(CNumberTable3& table, int i, int j, int k, uint32_t value, uint32_t fill)
{
    if (i < 1 || j < 1 || k < 1)
        return false;
    Store(Branch(Branch(table, i - 1), j - 1), k - 1, value, fill);
    return true;
}

bool SetUnitTableValue1(CUnitNumberTable1& table, int u, int i, uint32_t value)
{
    if (u < 0 || i < 1)
        return false;
    // The fill is written 0u because the template deduces one type from list, value and fill; a
    // plain 0 would not compile.
    Store(Branch(table, u), i - 1, value, 0u);
    return true;
}

bool SetUnitTableValue2(CUnitNumberTable2& table, int u, int i, int j, uint32_t value, uint32_t fill)
{
    if (u < 0 || i < 1 || j < 1)
        return false;
    Store(Branch(Branch(table, u), i - 1), j - 1, value, fill);
    return true;
}

bool SetUnitTableValue3(CUnitNumberTable3& table, int u, int i, int j, int k, uint32_t value, uint32_t fill)
{
    if (u < 0 || i < 1 || j < 1 || k < 1)
        return false;
    // On an empty table, u 0, i 2, j 1, k 3 with value 5 and fill 9 leaves a null slot before
    // entry i and the list 9, 9, 5.
    Store(Branch(Branch(Branch(table, u), i - 1), j - 1), k - 1, value, fill);
    return true;
}

bool SetTableString2(CStringTable2& table, int i, int j, const std::string& text)
{
    if (i < 1 || j < 1)
        return false;
    Store(Branch(table, i - 1), j - 1, text, std::string());
    return true;
}

bool SetTableString3(CStringTable3& table, int i, int j, int k, const std::string& text)
{
    if (i < 1 || j < 1 || k < 1)
        return false;
    Store(Branch(Branch(table, i - 1), j - 1), k - 1, text, std::string());
    return true;
}

bool SetUnitTableString3(CUnitStringTable3& table, int u, int i, int j, int k, const std::string& text)
{
    if (u < 0 || i < 1 || j < 1 || k < 1)
        return false;
    Store(Branch(Branch(Branch(table, u), i - 1), j - 1), k - 1, text, std::string());
    return true;
}

bool GetTableValue2(const CNumberTable2& table, int i, int j, int& out)
{
    out = 0;
    return Fetch(Find(&table, FromOne(i)), FromOne(j), out);
}

bool GetTableValue3(const CNumberTable3& table, int i, int j, int k, int& out)
{
    out = 0;
    return Fetch(Find(Find(&table, FromOne(i)), FromOne(j)), FromOne(k), out);
}

bool GetUnitTableValue1(const CUnitNumberTable1& table, int u, int i, int& out)
{
    out = 0;
    return Fetch(Find(&table, u), FromOne(i), out);
}

bool GetUnitTableValue2(const CUnitNumberTable2& table, int u, int i, int j, int& out)
{
    out = 0;
    return Fetch(Find(Find(&table, u), FromOne(i)), FromOne(j), out);
}

bool GetUnitTableValue3(const CUnitNumberTable3& table, int u, int i, int j, int k, int& out)
{
    out = 0;
    return Fetch(Find(Find(Find(&table, u), FromOne(i)), FromOne(j)), FromOne(k), out);
}

bool GetTableString2(const CStringTable2& table, int i, int j, std::string& out)
{
    out.clear();
    return Fetch(Find(&table, FromOne(i)), FromOne(j), out);
}

bool GetTableString3(const CStringTable3& table, int i, int j, int k, std::string& out)
{
    out.clear();
    return Fetch(Find(Find(&table, FromOne(i)), FromOne(j)), FromOne(k), out);
}

bool GetUnitTableString3(const CUnitStringTable3& table, int u, int i, int j, int k, std::string& out)
{
    out.clear();
    return Fetch(Find(Find(Find(&table, u), FromOne(i)), FromOne(j)), FromOne(k), out);
}

void DeleteTableEntry2(CNumberTable2& table, int i)
{
    // The check comes before FromOne, which maps a negative i to -1 just as it does 0 and would so
    // empty the table.
    if (i >= 0)
        DeleteSlotOrAll(table, FromOne(i));
}

void DeleteTableEntry3(CNumberTable3& table, int i, int)
{
    DeleteSlotOrAll(table, FromOne(i));
}

void DeleteStringTableEntry3(CStringTable3& table, int i, int)
{
    DeleteSlotOrAll(table, FromOne(i));
}

void DeleteUnitTableEntry3(CUnitNumberTable3& table, int u, int, int)
{
    DeleteSlotOrAll(table, u);
}

void DeleteUnitStringTableEntry3(CUnitStringTable3& table, int u, int, int)
{
    DeleteSlotOrAll(table, u);
}

namespace {

// The two maxima may come from different branches: one entry with 3 lists of up to 4 values and
// another with 1 list of 9 give 2, 3 and 9. A null slot still counts in the length of the array
// holding it.
template <typename Table>
void Dimensions3(const Table& table, int& outer, int& middle, int& inner)
{
    size_t most = 0;
    size_t mostInner = 0;
    for (const auto& entry : table) {
        if (!entry)
            continue;
        most = std::max(most, entry->size());
        for (const auto& list : *entry)
            if (list)
                mostInner = std::max(mostInner, list->size());
    }
    outer = static_cast<int>(table.size());
    middle = static_cast<int>(most);
    inner = static_cast<int>(mostInner);
}

} // namespace

void GetTableDimensions3(const CNumberTable3& table, int& outer, int& middle, int& inner)
{
    Dimensions3(table, outer, middle, inner);
}

void GetTableDimensions3(const CStringTable3& table, int& outer, int& middle, int& inner)
{
    Dimensions3(table, outer, middle, inner);
}
