// The unit's zone offset, the zone texts and their order, and the filling
// of camera captions.
#include "platform/DateTime.h"
#include "site/model/CameraCaption.h"
#include "site/model/UnitTimeZone.h"

#include <gtest/gtest.h>

namespace {

// One row of the rounding table. The minutes are divided by 1440 into a fraction of a day before
// the call, and the answer is whole minutes.
struct ZoneCase {
    double minutes; // local minus universal time
    int expected;
};

TEST(UnitTimeZone, OffsetRoundsToHalfHoursAlikeEastAndWest)
{
    // This is not rounding to the nearest half hour: 565 goes up to 570, but 564 falls to 540 and
    // -24 goes to 0. Negative offsets mirror the positive ones.
    const ZoneCase cases[] = {
        {599.5, 600}, {564, 540},   {565, 570},   {600, 600},     {330, 330},   {0, 0},     {-0.4, 0},
        {-300, -300}, {-564, -540}, {-565, -570}, {-599.5, -600}, {-210, -210}, {-30, -30}, {-24, 0},
    };
    for (const ZoneCase& c : cases)
        EXPECT_EQ(RoundZoneOffsetMinutes(c.minutes / 1440.0), c.expected) << c.minutes;
}

TEST(UnitTimeZone, ZoneTextKeepsTheSignUnderOneHour)
{
    // The bias is universal minus local time, so the text turns its sign round: -600 gives +10:00.
    EXPECT_EQ(FormatZoneText("AUS", -600), "AUS (GMT +10:00)");
    EXPECT_EQ(FormatZoneText("Nfld", 210), "Nfld (GMT -3:30)");
    // The hour is 0 here and cannot carry the minus, so the sign has to come from the whole bias.
    EXPECT_EQ(FormatZoneText("West", 30), "West (GMT -0:30)");
    EXPECT_EQ(FormatZoneText("East", -30), "East (GMT +0:30)");
    EXPECT_EQ(FormatZoneText("UTC", 0), "UTC (GMT +0:00)");
}

TEST(UnitTimeZone, ZonesGoInDescendingBiasThenById)
{
    std::vector<int32_t> biases;
    std::vector<std::string> ids;
    for (auto [bias, id] : std::vector<std::pair<int32_t, std::string>>{{-600, "a"}, {-570, "b"}, {-600, "C"}}) {
        // Both vectors take the entry at one index, as they run parallel. "C" ties with "a" on
        // -600 and lands after it, where byte order would put it first.
        const size_t at = ZoneInsertPosition(biases, ids, bias, id);
        biases.insert(biases.begin() + static_cast<std::ptrdiff_t>(at), bias);
        ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(at), id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "a", "C"}));
}

TEST(CameraCaption, FirstPlaceholderIsReplacedAndEverythingElseStays)
{
    EXPECT_EQ(FillCameraCaption("%s Camera 8", "Site"), "Site Camera 8");
    EXPECT_EQ(FillCameraCaption("%s at 100% %d %n %", "Yard"), "Yard at 100% %d %n %");
    EXPECT_EQ(FillCameraCaption("%%s", "x"), "%x");
    EXPECT_EQ(FillCameraCaption("no placeholder", "x"), "no placeholder");
    // The inserted text is not searched again, so its own %s stays.
    EXPECT_EQ(FillCameraCaption("%s/%s", "%s"), "%s/%s");
    EXPECT_EQ(FillCameraCaption("Gate %s %s", "10:20:30"), "Gate 10:20:30 %s");
    // The image time goes in day first, as every caption shows it.
    EXPECT_EQ(CameraCaptionAt("Gate %s", CDateTime(2006, 8, 17, 9, 5, 3)), "Gate 17/08/2006 09:05:03");
}

} // namespace
