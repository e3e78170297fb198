// The auto test's rules without a unit: the image time, the folder of the
// day, the clock, drive and log lines, and the names allowed in a file name.
#include "viewcore/rules/AutoTestRules.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(AutoTestRules, TheImageTimeMovesOffQuarterHoursAndNeverLiesAhead)
{
    struct Case {
        int nowHour, nowMinute;
        int hour, minute, second;
        bool added;
        const char* expected;
    };
    const Case cases[] = {
        {14, 0, 12, 15, 0, true, "2026-12-15 12:15:10"},
        {14, 0, 12, 16, 0, false, "2026-12-15 12:16:00"},
        {14, 0, 12, 30, 5, false, "2026-12-15 12:30:05"},
        {9, 0, 10, 0, 0, true, "2026-12-14 10:00:10"},  // still to come today: yesterday's
        {10, 0, 10, 0, 0, true, "2026-12-14 10:00:10"}, // the 10 s put it ahead
        {0, 0, 23, 45, 0, true, "2026-12-14 23:45:10"},
    };
    for (const Case& c : cases) {
        bool added = !c.added;
        const CDateTime time =
            AutoTestImageTime(CDateTime(2026, 12, 15, c.nowHour, c.nowMinute, 0), c.hour, c.minute, c.second, added);
        EXPECT_EQ(time.Format("%Y-%m-%d %H:%M:%S"), c.expected) << c.hour << ":" << c.minute;
        EXPECT_EQ(added, c.added) << c.hour << ":" << c.minute;
    }
}

TEST(AutoTestRules, TheDayFolderIsNumberedAndTheSearchEnds)
{
    TempHome base;
    const CDateTime today(2026, 3, 7, 8, 0, 0);
    std::string folder;
    ASSERT_TRUE(ChooseAutoTestFolder(base.Path(), today, folder));
    EXPECT_EQ(folder, base.Path() + "/2026-03-07");
    ASSERT_TRUE(ChooseAutoTestFolder(base.Path(), today, folder));
    EXPECT_EQ(folder, base.Path() + "/2026-03-07-02");
    ASSERT_TRUE(ChooseAutoTestFolder(base.Path(), today, folder));
    EXPECT_EQ(folder, base.Path() + "/2026-03-07-03");
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    // Every number taken: the last is used again.
    for (int n = 4; n <= 99; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/2026-03-07-%02d", n);
        std::filesystem::create_directory(base.Path() + name);
    }
    ASSERT_TRUE(ChooseAutoTestFolder(base.Path(), today, folder));
    EXPECT_EQ(folder, base.Path() + "/2026-03-07-99");

    // Nothing can be made (a file stands where the folder should): the
    // search ends and says so.
    const std::string blocked = base.File("blocked");
    std::ofstream(blocked) << "x";
    EXPECT_FALSE(ChooseAutoTestFolder(blocked, today, folder));
    EXPECT_TRUE(folder.empty());
}

TEST(AutoTestRules, ClockAndDriveLines)
{
    EXPECT_EQ(FormatClockDifference(CDateTimeSpan(0, 1, 2, 3)), "Time difference = -01:02:03");
    EXPECT_EQ(FormatClockDifference(CDateTimeSpan(0, -26, -2, -3)), "Time difference = +26:02:03");
    EXPECT_EQ(FormatClockDifference(CDateTimeSpan()), "Time difference = +00:00:00");

    // The unit's clock against the computer's time in the unit's zone.
    // (computer bias universal - local, unit zone local - universal)
    const struct {
        CDateTimeSpan offset, bias, zone;
        const char* text;
        bool set;
    } clocks[] = {
        // Right, ten hours ahead of a computer in universal time: the old
        // sum of the offset alone said +10:00:00.
        {CDateTimeSpan(0, -10, 0, 0), CDateTimeSpan(), CDateTimeSpan(0, 10, 0, 0), "+00:00:00", false},
        // Right, in the computer's own zone of UTC+1.
        {CDateTimeSpan(0, 0, 0, 1), CDateTimeSpan(0, -1, 0, 0), CDateTimeSpan(0, 1, 0, 0), "-00:00:01", false},
        // UTC-5 for a computer in UTC+9:30, the unit 2 s ahead: within the
        // grain of the reading.
        {CDateTimeSpan(0, 14, 29, 58), CDateTimeSpan(0, -9, -30, 0), CDateTimeSpan(0, -5, 0, 0), "+00:00:02", false},
        {CDateTimeSpan(0, 14, 29, 57), CDateTimeSpan(0, -9, -30, 0), CDateTimeSpan(0, -5, 0, 0), "+00:00:03", true},
        // 1:02:03 behind in UTC+10, the computer in universal time.
        {CDateTimeSpan(0, -8, -57, -57), CDateTimeSpan(), CDateTimeSpan(0, 10, 0, 0), "-01:02:03", true},
        // A day and more off.
        {CDateTimeSpan(1, 2, 0, 0), CDateTimeSpan(0, 0, 0, 0), CDateTimeSpan(0, 0, 0, 0), "-26:00:00", true},
    };
    for (const auto& c : clocks) {
        const CDateTimeSpan difference = UnitClockDifference(c.offset, c.bias, c.zone);
        EXPECT_EQ(FormatClockDifference(difference), std::string("Time difference = ") + c.text);
        EXPECT_EQ(ClockNeedsSetting(difference), c.set) << c.text;
    }

    struct Case {
        bool windowsCE;
        int system;
        uint64_t size, free, files;
        const char* text;
        bool error;
    };
    const Case cases[] = {
        {false, 0, 1000, 250, 500, "Drive 1, Used 75.0, Size 1000Mb, Free 250Mb, Free Files 500", false},
        {false, 2, 1000, 49, 500, "System 2 Drive 1, Used 95.1, Size 1000Mb, Free 49Mb, Free Files 500", true},
        {false, 0, 1000, 500, 19, "Drive 1, Used 50.0, Size 1000Mb, Free 500Mb, Free Files 19", true},
        {true, 0, 1000, 500, 0, "Drive 1, Used 50.0, Size 1000Mb, Free 500Mb", false},
        {true, 1, 1000, 10, 0, "System 1 Drive 1, Used 99.0, Size 1000Mb, Free 10Mb", true},
        // A size of 0 tells nothing of the use: an error, not a division.
        {false, 0, 0, 0, 500, "Drive 1, Size 0Mb, Free 0Mb - the drive reports no size", true},
    };
    for (const Case& c : cases) {
        const SDriveLine line = FormatDriveLine(c.windowsCE, c.system, 1, c.size, c.free, c.files);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.error, c.error) << c.text;
    }
}

TEST(AutoTestRules, LogLinesLineUpWhetherTimedOrNot)
{
    const CDateTime now(2026, 1, 2, 3, 4, 5);
    EXPECT_EQ(FormatAutoTestLine(true, false, "Checking unit 'Unit 1'", now),
              "02/01/2026 03:04:05       Checking unit 'Unit 1'");
    EXPECT_EQ(FormatAutoTestLine(true, true, "Getting image size 'Gate'", now),
              "02/01/2026 03:04:05 ERROR Getting image size 'Gate'");
    EXPECT_EQ(FormatAutoTestLine(false, true, "x", now), std::string(20, ' ') + "ERROR x");
}

TEST(AutoTestRules, OnlyPlainNamesGoIntoTheImagePath)
{
    const CDateTime time(2026, 5, 6, 7, 8, 9);
    std::string path;
    ASSERT_TRUE(AutoTestImagePath("/d", "Acme", "Depot", "Gate 1", time, path));
    EXPECT_EQ(path, "/d/Acme - Depot - Gate 1 - 20260506 - 070809.jpg");
    for (const char* camera : {"", ".", "..", "../up", "a/b", "a\\b", "C:x", "tab\there", "bell\x07", "del\x7F"}) {
        EXPECT_FALSE(AutoTestImagePath("/d", "Acme", "Depot", camera, time, path)) << camera;
        EXPECT_TRUE(path.empty());
    }
    EXPECT_FALSE(AutoTestImagePath("/d", "..", "Depot", "Gate", time, path));
    EXPECT_FALSE(AutoTestImagePath("/d", "Acme", "a/b", "Gate", time, path));
    EXPECT_TRUE(IsPlainFileNamePart("Caf\xE9 ..dots.."));
}

} // namespace
