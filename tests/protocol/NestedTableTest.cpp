/*
 * Checks tables built as nested lists, in which the outer levels hold pointers that may be null
 * and the innermost level holds numbers or texts. Setters create the levels they need and pad the
 * innermost list, getters report whether a position exists and clear their output if not, and
 * deleting empties a slot without moving the ones behind it. Positions count from 1, except for
 * the leading unit index of the unit tables, which counts from 0. Most tests fill a table through
 * the setters and then look at its structure directly or through the getters.
 */
#include "protocol/NestedTable.h"

#include <gtest/gtest.h>

// The arguments are the two positions, the value and the fill. Setting position 4 of list 2
// creates two slots, leaves the first null and pads the second list with 128 up to the 7.
TEST(NestedTable, SetPadsWithFillAndLeavesNullSlots)
{
    CNumberTable2 table;
    EXPECT_TRUE(SetTableValue2(table, 2, 4, 7, 128));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0], nullptr);
    ASSERT_NE(table[1], nullptr);
    EXPECT_EQ(*table[1], (CNumberList{128, 128, 128, 7}));

    int out = -1;
    EXPECT_FALSE(GetTableValue2(table, 1, 1, out)); // null slot
    EXPECT_EQ(out, 0);
    // Reset before the call, so that the 0 has to be written by the getter.
    out = -1;
    EXPECT_FALSE(GetTableValue2(table, 2, 5, out)); // past the inner array
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(GetTableValue2(table, 2, 4, out));
    EXPECT_EQ(out, 7);
    EXPECT_TRUE(GetTableValue2(table, 2, 1, out));
    EXPECT_EQ(out, 128);
    EXPECT_FALSE(GetTableValue2(table, 2, 0, out));
    EXPECT_EQ(out, 0);
    out = -1;
    EXPECT_FALSE(GetTableValue2(table, 0, 4, out));
    EXPECT_EQ(out, 0);

    // Existing positions keep their values; the new padding takes the new fill.
    EXPECT_TRUE(SetTableValue2(table, 2, 6, 9, 5));
    EXPECT_EQ(*table[1], (CNumberList{128, 128, 128, 7, 5, 9}));
    // Position 1 exists, so the value replaces it and the fill is not used.
    EXPECT_TRUE(SetTableValue2(table, 2, 1, 1, 0));
    EXPECT_EQ((*table[1])[0], 1u);
}

namespace {

// One table of every shape.
struct Tables {
    CNumberTable2 t2;
    CNumberTable3 t3;
    // The unit shapes have one level more than their number says: this one is a list of numbers
    // per unit and as deep as a CNumberTable2.
    CUnitNumberTable1 u1;
    CUnitNumberTable2 u2;
    CUnitNumberTable3 u3;
    CStringTable2 s2;
    CStringTable3 s3;
    CUnitStringTable3 us3;
};

} // namespace

// A position of 0 is refused, while unit 0 is valid and just a negative unit is refused. Several
// calls have valid outer indexes and a bad inner one.
TEST(NestedTable, SettersRefuseIndexesOutOfRange)
{
    Tables t;
    EXPECT_FALSE(SetTableValue2(t.t2, 0, 1, 1, 0));
    EXPECT_FALSE(SetTableValue2(t.t2, 1, 0, 1, 0));
    EXPECT_FALSE(SetTableValue3(t.t3, 1, 1, 0, 1, 0));
    EXPECT_FALSE(SetTableValue3(t.t3, -1, 1, 1, 1, 0));
    EXPECT_FALSE(SetUnitTableValue1(t.u1, -1, 1, 1));
    EXPECT_FALSE(SetUnitTableValue1(t.u1, 0, 0, 1));
    EXPECT_FALSE(SetUnitTableValue2(t.u2, -1, 1, 1, 1, 0));
    EXPECT_FALSE(SetUnitTableValue2(t.u2, 0, 1, 0, 1, 0));
    EXPECT_FALSE(SetUnitTableValue3(t.u3, -1, 1, 1, 1, 1, 0));
    EXPECT_FALSE(SetUnitTableValue3(t.u3, 0, 1, 1, 0, 1, 0));
    EXPECT_FALSE(SetTableString2(t.s2, 1, 0, "x"));
    EXPECT_FALSE(SetTableString3(t.s3, 0, 1, 1, "x"));
    EXPECT_FALSE(SetUnitTableString3(t.us3, -2, 1, 1, 1, "x"));
    EXPECT_FALSE(SetUnitTableString3(t.us3, 0, 1, 0, 1, "x"));
    // A refused call must not leave new levels behind, so the indexes have to be checked before
    // the table grows.
    EXPECT_TRUE(t.t2.empty() && t.t3.empty() && t.u1.empty() && t.u2.empty());
    EXPECT_TRUE(t.u3.empty() && t.s2.empty() && t.s3.empty() && t.us3.empty());
}

// This setter takes no fill and pads with 0. A padded position counts as existing, so the getter
// finds it.
TEST(NestedTable, UnitTableValue1PadsWithZero)
{
    CUnitNumberTable1 table;
    EXPECT_TRUE(SetUnitTableValue1(table, 0, 3, 9));
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(*table[0], (CNumberList{0, 0, 9}));
    int out = -1;
    EXPECT_TRUE(GetUnitTableValue1(table, 0, 3, out));
    EXPECT_EQ(out, 9);
    EXPECT_TRUE(GetUnitTableValue1(table, 0, 1, out));
    EXPECT_EQ(out, 0);
    // Jumping from unit 0 to unit 2 leaves a null slot for unit 1.
    EXPECT_TRUE(SetUnitTableValue1(table, 2, 1, 4));
    EXPECT_EQ(table[1], nullptr);
    EXPECT_FALSE(GetUnitTableValue1(table, 1, 1, out));
}

TEST(NestedTable, GettersClearTheirOutputOnEveryFailure)
{
    Tables t;
    ASSERT_TRUE(SetUnitTableValue1(t.u1, 0, 1, 5));
    ASSERT_TRUE(SetTableValue3(t.t3, 1, 1, 1, 5, 0));
    ASSERT_TRUE(SetUnitTableValue2(t.u2, 0, 1, 1, 5, 0));
    ASSERT_TRUE(SetUnitTableValue3(t.u3, 0, 1, 1, 1, 5, 0));
    ASSERT_TRUE(SetTableString2(t.s2, 1, 1, "a"));
    ASSERT_TRUE(SetTableString3(t.s3, 1, 1, 1, "a"));
    ASSERT_TRUE(SetUnitTableString3(t.us3, 0, 1, 1, 1, "a"));

    // Returns -1 if the position was found and otherwise what the getter left in its output. A
    // getter that fails without clearing it would show up as 77.
    const auto number = [](auto get) {
        int out = 77;
        const bool found = get(out);
        return found ? -1 : out;
    };
    // The same for texts: an output left alone comes back as stale.
    const auto text = [](auto get) {
        std::string out = "stale";
        const bool found = get(out);
        return found ? std::string("found") : out;
    };
    EXPECT_EQ(number([&](int& o) { return GetTableValue3(t.t3, 0, 1, 1, o); }), 0);
    EXPECT_EQ(number([&](int& o) { return GetTableValue3(t.t3, 1, 0, 1, o); }), 0);
    EXPECT_EQ(number([&](int& o) { return GetTableValue3(t.t3, 1, 1, 0, o); }), 0);
    EXPECT_EQ(number([&](int& o) { return GetTableValue3(t.t3, 1, 2, 1, o); }), 0);
    EXPECT_EQ(number([&](int& o) { return GetUnitTableValue2(t.u2, -1, 1, 1, o); }), 0);
    EXPECT_EQ(number([&](int& o) { return GetUnitTableValue2(t.u2, 1, 1, 1, o); }), 0);
    EXPECT_EQ(number([&](int& o) { return GetUnitTableValue2(t.u2, 0, 1, 0, o); }), 0);
    EXPECT_EQ(number([&](int& o) { return GetUnitTableValue3(t.u3, 0, 0, 1, 1, o); }), 0);
    EXPECT_EQ(number([&](int& o) { return GetUnitTableValue3(t.u3, 0, 1, 1, 2, o); }), 0);
    EXPECT_EQ(number([&](int& o) { return GetUnitTableValue1(t.u1, 0, 0, o); }), 0);
    EXPECT_EQ(number([&](int& o) { return GetUnitTableValue1(t.u1, -1, 1, o); }), 0);
    EXPECT_EQ(number([&](int& o) { return GetUnitTableValue1(t.u1, 1, 1, o); }), 0);
    EXPECT_EQ(text([&](std::string& o) { return GetTableString2(t.s2, 0, 1, o); }), "");
    EXPECT_EQ(text([&](std::string& o) { return GetTableString2(t.s2, 1, 2, o); }), "");
    EXPECT_EQ(text([&](std::string& o) { return GetTableString3(t.s3, 1, 0, 1, o); }), "");
    EXPECT_EQ(text([&](std::string& o) { return GetUnitTableString3(t.us3, -1, 1, 1, 1, o); }), "");
    EXPECT_EQ(text([&](std::string& o) { return GetUnitTableString3(t.us3, 0, 1, 1, 0, o); }), "");

    // And the positions that exist are found.
    EXPECT_EQ(number([&](int& o) { return GetTableValue3(t.t3, 1, 1, 1, o); }), -1);
    EXPECT_EQ(number([&](int& o) { return GetUnitTableValue1(t.u1, 0, 1, o); }), -1);
    EXPECT_EQ(number([&](int& o) { return GetUnitTableValue2(t.u2, 0, 1, 1, o); }), -1);
    EXPECT_EQ(number([&](int& o) { return GetUnitTableValue3(t.u3, 0, 1, 1, 1, o); }), -1);
    EXPECT_EQ(text([&](std::string& o) { return GetUnitTableString3(t.us3, 0, 1, 1, 1, o); }), "found");
}

// The tables store unsigned numbers and the getter hands out an int, so a stored 0xFFFFFFFF reads
// as -1.
TEST(NestedTable, NumbersComeBackSigned)
{
    CNumberTable2 table;
    ASSERT_TRUE(SetTableValue2(table, 1, 1, 0xFFFFFFFFu, 0));
    int out = 0;
    EXPECT_TRUE(GetTableValue2(table, 1, 1, out));
    EXPECT_EQ(out, -1);
}

// Only the slots on the path are created: unit 1, then position 2, then position 3, with null in
// the slots passed over. The fill 6 goes into the innermost list alone, in front of the 42.
TEST(NestedTable, DeepTablesCreateEveryLevel)
{
    CUnitNumberTable3 table;
    EXPECT_TRUE(SetUnitTableValue3(table, 1, 2, 3, 2, 42, 6));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0], nullptr);
    ASSERT_EQ(table[1]->size(), 2u);
    EXPECT_EQ((*table[1])[0], nullptr);
    ASSERT_EQ((*table[1])[1]->size(), 3u);
    EXPECT_EQ((*(*table[1])[1])[1], nullptr);
    EXPECT_EQ(*(*(*table[1])[1])[2], (CNumberList{6, 42}));

    CUnitStringTable3 texts;
    EXPECT_TRUE(SetUnitTableString3(texts, 0, 1, 1, 3, "Gate"));
    std::string out;
    // Position 1 was padded and not set, yet it is found. A true result with an empty text
    // therefore doesn't prove that a name was stored.
    EXPECT_TRUE(GetUnitTableString3(texts, 0, 1, 1, 1, out));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(GetUnitTableString3(texts, 0, 1, 1, 3, out));
    EXPECT_EQ(out, "Gate");
}

// Setting position 3 first creates empty texts at 1 and 2, and a later set of position 1 replaces
// its padding without touching the others.
TEST(NestedTable, StringTablesPadWithEmptyTexts)
{
    CStringTable2 table;
    EXPECT_TRUE(SetTableString2(table, 1, 3, "third"));
    EXPECT_EQ(*table[0], (CStringList{"", "", "third"}));
    EXPECT_TRUE(SetTableString2(table, 1, 1, "first"));
    EXPECT_EQ(*table[0], (CStringList{"first", "", "third"}));

    CStringTable3 cameras;
    EXPECT_TRUE(SetTableString3(cameras, 2, 1, 2, "Door"));
    std::string name = "stale";
    // Slot 1 is null because the table was filled from position 2 on.
    EXPECT_FALSE(GetTableString3(cameras, 1, 1, 1, name));
    EXPECT_EQ(name, "");
    EXPECT_TRUE(GetTableString3(cameras, 2, 1, 2, name));
    EXPECT_EQ(name, "Door");
}

// The slot becomes null but is not removed, so list 3 keeps its number. Callers that hold such
// numbers would otherwise reach the wrong list.
TEST(NestedTable, DeleteTableEntry2LeavesANullSlot)
{
    CNumberTable2 table;
    ASSERT_TRUE(SetTableValue2(table, 1, 1, 1, 0));
    ASSERT_TRUE(SetTableValue2(table, 2, 2, 2, 0));
    ASSERT_TRUE(SetTableValue2(table, 3, 1, 3, 0));
    DeleteTableEntry2(table, 2);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[1], nullptr);
    int out = -1;
    EXPECT_FALSE(GetTableValue2(table, 2, 2, out));
    DeleteTableEntry2(table, 2); // null slots are skipped
    DeleteTableEntry2(table, 9); // out of range: nothing
    DeleteTableEntry2(table, -1);
    EXPECT_EQ(table.size(), 3u);

    // A deleted slot can be filled again and starts with a new list: the old 2 at position 2 is
    // gone.
    EXPECT_TRUE(SetTableValue2(table, 2, 1, 8, 0));
    EXPECT_EQ(*table[1], (CNumberList{8}));

    // Position 0 stands for the whole table. Here a negative index does nothing, unlike in the
    // deeper tables below.
    DeleteTableEntry2(table, 0);
    EXPECT_TRUE(table.empty());
}

// Just the first index chooses what goes. The further ones don't narrow it down: texts 3, 7
// empties the whole slot 3 although there is no position 7.
TEST(NestedTable, DeleteDeeperEntries)
{
    CNumberTable3 numbers;
    CStringTable3 texts;
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(SetTableValue3(numbers, i, 1, 1, 1, 0));
        ASSERT_TRUE(SetTableString3(texts, i, 1, 1, "x"));
    }
    DeleteTableEntry3(numbers, 2, 1);
    DeleteStringTableEntry3(texts, 3, 7);
    EXPECT_EQ(numbers.size(), 3u);
    EXPECT_EQ(numbers[1], nullptr);
    EXPECT_NE(numbers[2], nullptr);
    EXPECT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[2], nullptr);
    // For these tables both 0 and a negative first index clear everything.
    DeleteTableEntry3(numbers, 0, 5);
    DeleteStringTableEntry3(texts, -1, 1);
    EXPECT_TRUE(numbers.empty());
    EXPECT_TRUE(texts.empty());

    CUnitNumberTable3 units;
    CUnitStringTable3 unitTexts;
    for (int u = 0; u < 3; ++u) {
        ASSERT_TRUE(SetUnitTableValue3(units, u, 1, 1, 1, 1, 0));
        ASSERT_TRUE(SetUnitTableString3(unitTexts, u, 1, 1, 1, "x"));
    }
    // Unit 0 is a real unit, so this empties one slot and the table keeps its size. Clearing a
    // unit table takes -1.
    DeleteUnitTableEntry3(units, 0, 1, 1);
    DeleteUnitStringTableEntry3(unitTexts, 2, 0, 0);
    EXPECT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0], nullptr);
    EXPECT_EQ(unitTexts[2], nullptr);
    DeleteUnitTableEntry3(units, -1, 1, 1);
    DeleteUnitStringTableEntry3(unitTexts, -1, 1, 1);
    EXPECT_TRUE(units.empty());
    EXPECT_TRUE(unitTexts.empty());
}

// Each result is the largest size found at its level, and an empty table gives three zeros.
TEST(NestedTable, Dimensions3SkipNullSlots)
{
    CNumberTable3 table;
    int outer = -1, middle = -1, inner = -1;
    GetTableDimensions3(table, outer, middle, inner);
    EXPECT_EQ(outer, 0);
    EXPECT_EQ(middle, 0);
    EXPECT_EQ(inner, 0);

    // The first entry brings 2 and 5, the second 4 and 1, and slot 2 stays null. The result 3, 4,
    // 5 mixes both, so a loop up to these limits meets positions that don't exist.
    ASSERT_TRUE(SetTableValue3(table, 1, 2, 5, 1, 0));
    ASSERT_TRUE(SetTableValue3(table, 3, 4, 1, 1, 0));
    GetTableDimensions3(table, outer, middle, inner);
    EXPECT_EQ(outer, 3);
    EXPECT_EQ(middle, 4);
    EXPECT_EQ(inner, 5);
}
