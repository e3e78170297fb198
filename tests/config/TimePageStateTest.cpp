// The Time page's zone list and its rule of what a save sends, and the
// clocks it shows.
#include "config/TimePageState.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

STimePage Loaded(const std::string& unitZone)
{
    STimeZoneList zones;
    zones.names = {"Brisbane", "Sydney", "Tokyo"};
    zones.ids = {"Australia/Brisbane", "Australia/Sydney", "Asia/Tokyo"};
    STimePage page;
    LoadTimeZones(page, &zones, "");
    SelectUnitZone(page, unitZone);
    return page;
}

} // namespace

TEST(TimePageState, ZoneListComesFromTheUnitTheFileOrTheStandIn)
{
    TempHome home;
    const std::string file = home.File("TimeZone.DAT");
    STimePage page;
    LoadTimeZones(page, nullptr, file);
    EXPECT_FALSE(page.loaded);
    EXPECT_EQ(page.zones.names, std::vector<std::string> {kFallbackZoneName});
    EXPECT_EQ(page.zones.ids, std::vector<std::string> {kFallbackZoneId});
    EXPECT_FALSE(page.loadError.empty());

    std::ofstream(file) << "KelmView Time Zone List File V1.00\nTokyo\tAsia/Tokyo\nbrisbane\tAustralia/Brisbane\n";
    LoadTimeZones(page, nullptr, file);
    EXPECT_TRUE(page.loaded);
    EXPECT_EQ(page.zones.names, (std::vector<std::string> {"brisbane", "Tokyo"}));

    // A Windows CE unit's list stands whatever the file holds.
    STimeZoneList unitZones;
    unitZones.names = {"W. Australia Standard Time (GMT +8:00)"};
    unitZones.ids = {"W. Australia Standard Time"};
    LoadTimeZones(page, &unitZones, file);
    EXPECT_EQ(page.zones.names, unitZones.names);
    const STimeZoneList none;
    LoadTimeZones(page, &none, file);
    EXPECT_FALSE(page.loaded) << "a unit that listed no zone";
}

TEST(TimePageState, SelectsUnitZeroZoneWithoutCase)
{
    STimePage page = Loaded("asia/TOKYO");
    EXPECT_EQ(page.selected, 2);
    EXPECT_TRUE(page.initialMatched);
    page = Loaded("Europe/Paris");
    EXPECT_EQ(page.selected, 0) << "no match shows the first entry";
    EXPECT_FALSE(page.initialMatched);
}

TEST(TimePageState, OnlyAZoneTheOperatorChoseIsSentAndNeverTheStandIn)
{
    struct Case {
        const char* what;
        std::string unitZone;
        std::vector<int> picks;
        bool sends;
        const char* id;
    };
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
        EXPECT_EQ(id, c.id) << c.what;
    }

    STimePage fallback;
    const STimeZoneList none;
    LoadTimeZones(fallback, &none, "");
    SelectUnitZone(fallback, "Australia/Sydney");
    EXPECT_FALSE(ChooseZone(fallback, 0));
    std::string id;
    EXPECT_FALSE(ZoneToSend(fallback, id)) << "the stand-in entry is never sent";

    STimePage page = Loaded("Asia/Tokyo");
    EXPECT_TRUE(ChooseZone(page, 1));
    EXPECT_TRUE(ChooseZone(page, 1));
    EXPECT_FALSE(ChooseZone(page, 2)) << "the entry shown at the start again";
    EXPECT_FALSE(ChooseZone(page, 7));
}

TEST(TimePageState, ClocksOfTheUnitAndOfThePcInTheUnitsZone)
{
    const CDateTime pc(2024, 3, 5, 12, 0, 0);
    // A PC one hour ahead of UTC, units at UTC+10.
    EXPECT_EQ(UnitZoneTime(pc, 1.0 / 24, CDateTimeSpan(0, 10, 0, 0)).Format("%Y-%m-%d %H:%M:%S"),
              "2024-03-05 21:00:00");
    EXPECT_EQ(UnitClockTime(pc, CDateTimeSpan(0, 0, -2, 30)).Format("%H:%M:%S"), "12:01:30");
}
