// Which tabs the editor places for a site, and the units the pages list.
#include "config/ConfigPageSet.h"
#include "config/UnitChoice.h"
#include "site/sitelist/SiteListData.h"

#include <gtest/gtest.h>

namespace {

using P = EConfigPage;

} // namespace

// The three numbers for a unit stand for registers, access controllers and alarm recording, in
// that order, as the single-feature cases show. An alarm recording value of -1 counts as none,
// just like 0.
TEST(ConfigPageSet, OptionalTabsFollowWhatSomeUnitHas)
{
    const std::vector<P> always = {P::Camera, P::Time, P::Comms, P::HistoryRecording};
    struct Case {
        const char* what;
        std::vector<SUnitPageFacts> units;
        std::vector<P> extra;
    };
    const std::vector<Case> cases = {
        {"no units", {}, {}},
        {"nothing optional", {{0, 0, 0}, {0, 0, -1}}, {}},
        {"alarm recording on the second unit", {{0, 0, 0}, {0, 0, 1}}, {P::AlarmRecording}},
        {"registers", {{2, 0, 0}}, {P::Register}},
        {"access controllers", {{0, 0, 0}, {0, 3, 0}}, {P::AccessControl}},
        {"all of them on different units",
         {{0, 1, 0}, {6, 0, 0}, {0, 0, 2}},
         {P::AlarmRecording, P::Register, P::AccessControl}},
    };
    for (const Case& c : cases) {
        // The optional tabs follow the four fixed ones in their own order, not that of the units:
        // in the last case the alarm recording unit comes last, yet its tab comes first.
        std::vector<P> expected = always;
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(ConfigPageSet(c.units), expected) << c.what;
    }
    EXPECT_STREQ(ConfigPageTitle(P::HistoryRecording), "History Recording");
    EXPECT_EQ(ConfigPageTemplate(P::Comms), 144u);
}

TEST(UnitChoice, ListsTheEnabledUnitsSortedByText)
{
    CSiteListData sites;
    ASSERT_TRUE(sites.AddSite());
    // Eleven units are needed to reach two-digit names, which sort as text: "Unit 10" and "Unit
    // 11" come before "Unit 2".
    std::vector<uint32_t> addresses(11, 0x0A000001), ports(11, 5200);
    std::vector<bool> enabled(11, true);
    enabled[2] = false;
    sites.SetUnits(addresses, ports, enabled, "op", "pw");
    const int site = sites.GetCurrentSite();

    std::vector<SUnitChoice> choices = UnitChoices(sites, site, false);
    ASSERT_EQ(choices.size(), 10u);
    // The number beside the text is the unit's index from zero, not its place in the sorted list,
    // so "Unit 10" carries 9.
    EXPECT_EQ(choices[0], (SUnitChoice{"Unit 1", 0}));
    EXPECT_EQ(choices[1], (SUnitChoice{"Unit 10", 9}));
    EXPECT_EQ(choices[2], (SUnitChoice{"Unit 11", 10}));
    EXPECT_EQ(choices[3], (SUnitChoice{"Unit 2", 1}));
    EXPECT_EQ(choices[4].unit, 3) << "unit 3 is disabled";
    EXPECT_EQ(UnitChoices(sites, site, true).size(), 11u);
    // Only one site was added, so the next index names none and gives an empty list.
    EXPECT_TRUE(UnitChoices(sites, site + 1, true).empty());
    EXPECT_EQ(UnitDisplayName(sites, site, 4), "Unit 5");
}
