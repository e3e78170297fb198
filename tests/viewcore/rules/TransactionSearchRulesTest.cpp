// The transaction search's rules: whether there is anything to search, the
// search version of the track's own unit, and the enable table.
#include "viewcore/rules/RequestHistoryRules.h"
#include "viewcore/rules/TransactionSearchRules.h"

#include <gtest/gtest.h>

namespace {

// A word counts only while every connector before it is non-zero, so the search reads words from
// the left and stops at the first "None". With {"", "", "cake"} the connectors {2, 1} lead to word
// 3 and give true, while {2, 0} break off before it and give false. Connectors alone are nothing
// to search, and both lists may be empty.
TEST(TransactionSearchRules, AnythingToSearch)
{
    struct Case {
        std::vector<std::string> words;
        std::vector<uint32_t> connectors;
        bool expected;
    };
    const Case cases[] = {
        {{"", "", ""}, {0, 0}, false},
        {{"tea", "", ""}, {0, 0}, true},
        {{"", "milk", ""}, {0, 0}, false}, // word 1 empty and "None": the rest does not count
        {{"", "milk", ""}, {1, 0}, true},
        {{"", "", "cake"}, {2, 1}, true},
        {{"", "", "cake"}, {2, 0}, false},
        {{"", "", ""}, {1, 2}, false},
        {{""}, {}, false},
        {{}, {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnythingToSearch(c.words, c.connectors), c.expected)
            << testing::PrintToString(c.words) << testing::PrintToString(c.connectors);
}

TEST(TransactionSearchRules, TheVersionIsAskedOfTheTracksUnit)
{
    std::vector<std::pair<int, uint32_t>> asked;
    // Records each question and answers 3 for unit 2 and 1 for the others, so a result also tells
    // which unit was asked about.
    const auto version = [&](int unit, uint32_t code) {
        asked.emplace_back(unit, code);
        return unit == 2 ? 3 : 1;
    };
    EXPECT_EQ(TrackSearchVersion(TrackItemData(kTrackRegister, 2, 1), version), 3);
    EXPECT_EQ(TrackSearchVersion(TrackItemData(kTrackAccess, 0, 1), version), 1);
    EXPECT_EQ(TrackSearchVersion(TrackItemData(kTrackMotion, 2, 1), version), 0);
    // The motion track gives version 0 without a question, which is why the list holds two entries
    // and not three.
    EXPECT_EQ(asked, (std::vector<std::pair<int, uint32_t>>{{2, 0x34}, {0, 0x6E}}));
}

TEST(TransactionSearchRules, TheEnableTable)
{
    using C = SControlState;
    struct Case {
        const char* name;
        STransactionSearchState state;
        STransactionSearchControls expected;
    };
    // Controls are compared as pairs of flags, so a row tells these three states apart even where
    // the first flag is false in two of them.
    const C off{false, false}, hidden{false, true}, on{true, true};
    const Case cases[] = {
        {"no transactions that day", {false, false, true, true, 2, 1, 1}, {off, off, off, off, off, off, off}},
        {"search not supported", {true, false, false, true, 2, 1, 1}, {on, on, off, off, off, off, off}},
        {"unchecked", {true, false, true, false, 2, 1, 1}, {on, on, on, hidden, hidden, hidden, hidden}},
        {"one word only (version 1)", {true, false, true, true, 1, 1, 1}, {on, on, on, on, hidden, hidden, hidden}},
        {"connectors None", {true, false, true, true, 2, 0, 0}, {on, on, on, on, on, hidden, hidden}},
        {"And, then Or", {true, false, true, true, 2, 1, 2}, {on, on, on, on, on, on, on}},
        {"Or, then None", {true, false, true, true, 2, 2, 0}, {on, on, on, on, on, on, hidden}},
        {"while searching",
         {true, true, true, true, 2, 1, 2},
         {hidden, hidden, hidden, hidden, hidden, hidden, hidden}},
    };
    // In a version 1 row the last three controls stay hidden although the first connector is set;
    // in version 2 each connector of "None" hides what comes after it.
    for (const Case& c : cases)
        EXPECT_EQ(TransactionSearchControls(c.state), c.expected) << c.name;
}

} // namespace
