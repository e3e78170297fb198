// The Time page's zone list and its rule of what a save sends, and the
// clocks it shows.
#include "config/TimePageState.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Passes the zones as a unit's own list, so the file name and the built-in text can stay empty.
// The positions matter to the tests below: Brisbane is 0, Sydney 1 and Tokyo 2.
STimePage Loaded(const std::string& unitZone)
{
    STimeZoneList zones;
    zones.names = {"Brisbane", "Sydney", "Tokyo"};
    zones.ids = {"Australia/Brisbane", "Australia/Sydney", "Asia/Tokyo"};
    STimePage page;
    LoadTimeZones(page, &zones, "", "");
    SelectUnitZone(page, unitZone);
    return page;
}

// A zone list starts with a fixed heading line; after it, each line holds the shown name, a tab
// and the id sent to the unit.
const std::string kShipped = "KelmView Time Zone List File V1.00\n(UTC+00:00) London\tGMT Standard Time\n";

} // namespace

TEST(TimePageState, ZoneListComesFromTheUnitTheUsersFileOrTheProgramsOwn)
{
    TempHome home;
    const std::string file = home.File("TimeZone.DAT");
    STimePage page;
    // The file does not exist yet. That is the normal case and no error, so loadError stays empty.
    LoadTimeZones(page, nullptr, file, kShipped);
    EXPECT_TRUE(page.loaded) << "no file of the user's: the program's own";
    EXPECT_EQ(page.zones.ids, std::vector<std::string>{"GMT Standard Time"});
    EXPECT_TRUE(page.loadError.empty());

    std::ofstream(file) << "KelmView Time Zone List File V1.00\nTokyo\tAsia/Tokyo\nbrisbane\tAustralia/Brisbane\n";
    LoadTimeZones(page, nullptr, file, kShipped);
    EXPECT_TRUE(page.loaded);
    // The file has Tokyo first, and the page sorts by name without regard to case. Comparing bytes
    // would leave "Tokyo" before "brisbane".
    EXPECT_EQ(page.zones.names, (std::vector<std::string>{"brisbane", "Tokyo"}));
    EXPECT_TRUE(page.loadError.empty());

    // A damaged file of the user's is said and passed over.
    std::ofstream(file) << "Time Zones\nTokyo\tAsia/Tokyo\n";
    // The heading line is wrong, so the whole file is passed over although its second line could
    // be read.
    LoadTimeZones(page, nullptr, file, kShipped);
    EXPECT_TRUE(page.loaded);
    EXPECT_EQ(page.zones.ids, std::vector<std::string>{"GMT Standard Time"});
    EXPECT_NE(page.loadError.find(file), std::string::npos) << page.loadError;
    EXPECT_NE(page.loadError.find("program's own list is shown"), std::string::npos) << page.loadError;

    // Neither reads: no list at all, and the page says so.
    LoadTimeZones(page, nullptr, file, "");
    // The page still held the built-in list from the call before; a failed load has to clear it,
    // or old zones would stay on show.
    EXPECT_FALSE(page.loaded);
    EXPECT_EQ(page.zones.Count(), 0u);
    EXPECT_NE(page.loadError.find("No time-zone list could be read"), std::string::npos) << page.loadError;

    // A Windows CE unit's list stands whatever the files hold.
    STimeZoneList unitZones;
    unitZones.names = {"W. Australia Standard Time (GMT +8:00)"};
    unitZones.ids = {"W. Australia Standard Time"};
    LoadTimeZones(page, &unitZones, file, kShipped);
    EXPECT_EQ(page.zones.names, unitZones.names);
    const STimeZoneList none;
    // An empty list from the unit is not the same as no list: a null pointer leads to the files,
    // an empty list does not, even though the built-in text would be readable.
    LoadTimeZones(page, &none, file, kShipped);
    EXPECT_FALSE(page.loaded) << "a unit that listed no zone";
    EXPECT_FALSE(page.loadError.empty());
}

TEST(TimePageState, SelectsUnitZeroZoneWithoutCase)
{
    // The match is made on the ids, not on the shown names, and ignores case: asia/TOKYO finds
    // index 2.
    STimePage page = Loaded("asia/TOKYO");
    EXPECT_EQ(page.selected, 2);
    EXPECT_TRUE(page.initialMatched);
    page = Loaded("Europe/Paris");
    EXPECT_EQ(page.selected, 0) << "no match shows the first entry";
    EXPECT_FALSE(page.initialMatched);
}

TEST(TimePageState, OnlyAZoneTheOperatorChoseIsSent)
{
    struct Case {
        const char* what;
        std::string unitZone;
        std::vector<int> picks;
        bool sends;
        const char* id;
    };
    // What counts is the entry at the end compared with the start. Picking 0 and then 2 returns to
    // the unit's Tokyo, so nothing is sent. For Europe/Paris the page shows entry 0 without a
    // match, so picking that same entry is a real choice and is sent.
    const std::vector<Case> cases = {
        {"nothing picked", "Asia/Tokyo", {}, false, ""},
        {"another zone", "Asia/Tokyo", {0}, true, "Australia/Brisbane"},
        {"back to the unit's zone", "Asia/Tokyo", {0, 2}, false, ""},
        {"the unit's zone matched nothing: nothing picked", "Europe/Paris", {}, false, ""},
        {"the unit's zone matched nothing: the entry shown picked", "Europe/Paris", {0}, true, "Australia/Brisbane"},
    };
    for (const Case& c : cases) {
        STimePage page = Loaded(c.unitZone);
        for (int pick : c.picks)
            ChooseZone(page, pick);
        std::string id;
        EXPECT_EQ(ZoneToSend(page, id), c.sends) << c.what;
        // When nothing is to be sent the id stays empty, so it must not be used without looking at
        // the return value.
        EXPECT_EQ(id, c.id) << c.what;
    }

    STimePage empty;
    const STimeZoneList none;
    LoadTimeZones(empty, &none, "", "");
    SelectUnitZone(empty, "Australia/Sydney");
    EXPECT_EQ(empty.selected, -1);
    EXPECT_FALSE(ChooseZone(empty, 0));
    std::string id;
    EXPECT_FALSE(ZoneToSend(empty, id)) << "without a list nothing is sent";

    STimePage page = Loaded("Asia/Tokyo");
    // The return value tells whether the choice differs from the unit's zone, not whether it
    // differs from the last call: 1 gives true twice. Index 7 is outside the list of three and is
    // refused.
    EXPECT_TRUE(ChooseZone(page, 1));
    EXPECT_TRUE(ChooseZone(page, 1));
    EXPECT_FALSE(ChooseZone(page, 2)) << "the entry shown at the start again";
    EXPECT_FALSE(ChooseZone(page, 7));
}

TEST(TimePageState, ClocksOfTheUnitAndOfThePcInTheUnitsZone)
{
    // The offset of the PC is given in days, so 1.0 / 24 is one hour: 12:00 less one hour is 11:00
    // UTC, and ten hours more give 21:00.
    const CDateTime pc(2024, 3, 5, 12, 0, 0);
    // A PC one hour ahead of UTC, units at UTC+10.
    EXPECT_EQ(UnitZoneTime(pc, 1.0 / 24, CDateTimeSpan(0, 10, 0, 0)).Format("%Y-%m-%d %H:%M:%S"),
              "2024-03-05 21:00:00");
    // The span is how far the PC is ahead of the unit, and it is subtracted. Minus two minutes
    // plus 30 seconds is -90 seconds, so the unit's clock shows 12:01:30.
    EXPECT_EQ(UnitClockTime(pc, CDateTimeSpan(0, 0, -2, 30)).Format("%H:%M:%S"), "12:01:30");
}
