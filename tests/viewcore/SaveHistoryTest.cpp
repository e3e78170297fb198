/*
 * Checks the rules behind saving history: how label texts and folder patterns are expanded, how
 * form times are read, how a span is cut into periods, and how files and listed rows are named and
 * ordered. Each test calls free functions with fixed values and compares what they return, so no
 * test needs files or a device. Where a rule depends on which files exist, a lambda over a set of
 * paths answers instead of the disk.
 */
#include "viewcore/SaveHistoryRules.h"

#include <gtest/gtest.h>

#include <set>

using namespace SaveHistory;

namespace {

// One fixed day for every time, so the file names below can be compared as whole strings, with
// 20260314 in them.
CDateTime At(int hour, int minute, int second)
{
    return CDateTime(2026, 3, 14, hour, minute, second);
}

} // namespace

TEST(SaveHistoryRules, PlaceholdersAreReplacedOnceFromTheLeft)
{
    SPlaceholders values;
    values.customer = "Acme %%CUST%% %%SITE%%";
    values.site = "North";
    values.session = SessionText(6405, 3, "");
    values.incident = IncidentText(kIncidentOther, 0, "");
    struct SCase {
        const char* pattern;
        const char* expanded;
    };
    // The customer value itself contains %%SITE%%, which must stay as text: inserted values are
    // not scanned again. In %%SITE%%%%SITE%% the middle four signs close one placeholder and open
    // the next. An unknown name or a missing end leaves the pattern as it was.
    const SCase cases[] = {
        {"C:\\KelmView\\%%CUST%%\\%%SITE%%", "C:\\KelmView\\Acme %%CUST%% %%SITE%%\\North"},
        {"%%SESSION%%-%%INCIDENT%%", "Race 3-Incident"},
        {"%%SITE%%%%SITE%%", "NorthNorth"},
        {"%%CUSTOMER%% %%SITE", "%%CUSTOMER%% %%SITE"},
        {"", ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ExpandPlaceholders(c.pattern, values), c.expanded) << c.pattern;
}

TEST(SaveHistoryRules, SessionAndIncidentLabels)
{
    // A number of 0 is left out of the label. The free text counts for the "other" choice and is
    // ignored for a listed one such as 6405; with neither, the plain word remains.
    EXPECT_EQ(SessionText(kSessionOther, 0, ""), "Session");
    EXPECT_EQ(SessionText(kSessionOther, 12, "Heat"), "Heat 12");
    EXPECT_EQ(SessionText(6405, 3, "ignored"), "Race 3");
    EXPECT_EQ(SessionText(6403, 0, ""), "Session"); // not offered
    EXPECT_EQ(IncidentText(6453, 0, ""), "Roll Over");
    EXPECT_EQ(IncidentText(kIncidentOther, 1, "Flag"), "Flag 1");
}

TEST(SaveHistoryRules, FormValues)
{
    EXPECT_EQ(ParseMinutesSeconds("15:00"), 900);
    EXPECT_EQ(ParseMinutesSeconds("00:00"), 0);
    EXPECT_EQ(ParseMinutesSeconds("59:59"), 3599);
    EXPECT_EQ(ParseMinutesSeconds("60:00"), -1);
    EXPECT_EQ(ParseMinutesSeconds("1:00"), -1);
    EXPECT_EQ(StepOfText("50"), 50);
    EXPECT_EQ(StepOfText("7"), kStepWhenNone);
    EXPECT_EQ(StepOfText("5 "), kStepWhenNone);
    // An end not after the start lies on the next day.
    EXPECT_EQ(RequestEndOnDay(At(10, 0, 0), At(10, 30, 0)), At(10, 30, 0));
    EXPECT_EQ(RequestEndOnDay(At(10, 0, 0), At(10, 0, 0)), At(10, 0, 0) + 1.0);
    EXPECT_EQ(RequestEndOnDay(At(10, 0, 0), At(9, 0, 0)), At(9, 0, 0) + 1.0);
}

TEST(SaveHistoryRules, NamesFromTheUnitStayInTheirFolder)
{
    // Separators, control characters and the whole names "." and ".." are refused, while dots
    // inside a longer name are harmless. The byte 0xE9 must pass although it is negative where
    // char is signed.
    for (const char* bad : {"", ".", "..", "a/b", "..\\x", "tab\there", "new\nline", "del\x7f"})
        EXPECT_FALSE(IsSafeFileNamePart(bad)) << bad;
    for (const char* good : {"Lobby", "Gate 2", "...", "a..b", "Caf\xe9"})
        EXPECT_TRUE(IsSafeFileNamePart(good)) << good;
}

TEST(SaveHistoryRules, PeriodsCoverTheSpan)
{
    // Starts fall at 10:00, 10:15, 10:30 and 10:45. The last period keeps its full 900 s and so
    // ends at 11:00:00, one second past the span.
    const std::vector<SPeriod> quarters = CutPeriods(At(10, 0, 0), At(10, 59, 59), 900);
    ASSERT_EQ(quarters.size(), 4u);
    EXPECT_EQ(quarters[0].start, At(10, 0, 0));
    EXPECT_EQ(quarters[3].start.Format("%H:%M:%S"), "10:45:00");
    EXPECT_EQ(quarters[3].end.Format("%H:%M:%S"), "11:00:00");
    // One second gives no period and two give one: a period starts only if more than a second of
    // the span is left. The same rule makes 86399 periods, not 86400, out of the day below.
    EXPECT_TRUE(CutPeriods(At(10, 0, 0), At(10, 0, 1), 900).empty());
    EXPECT_EQ(CutPeriods(At(10, 0, 0), At(10, 0, 2), 900).size(), 1u);
    // A period of 0 s would never end.
    EXPECT_TRUE(CutPeriods(At(10, 0, 0), At(11, 0, 0), 0).empty());
    // A day in 1 s periods does not drift.
    const std::vector<SPeriod> seconds = CutPeriods(At(0, 0, 0), At(0, 0, 0) + 1.0, 1);
    ASSERT_EQ(seconds.size(), 86399u);
    EXPECT_EQ(seconds.back().end.Format("%H:%M:%S"), "23:59:59");
}

TEST(SaveHistoryRules, FileNames)
{
    // The folder may come with or without its closing slash; the path gets exactly one either way.
    EXPECT_EQ(PeriodFileName("/s/North", "Lobby", At(10, 45, 0), At(11, 0, 0)),
              "/s/North/Lobby-20260314-104500-110000.mwf");
    EXPECT_EQ(PoliceFileName("/p/", At(9, 5, 7), At(9, 6, 0), "Car 1"), "/p/20260314-090507-090600-Car 1.mwf");

    std::set<std::string> present = {"/s/Lobby.mwf", "/s/Lobby_1.mwf"};
    // Holds the set by reference, so the names added further down are seen by the last call.
    const auto exists = [&](const std::string& path) { return present.count(path) > 0; };
    EXPECT_EQ(AlternateFileName("/s", "Gate", exists), "/s/Gate.mwf");
    EXPECT_EQ(AlternateFileName("/s", "Lobby", exists), "/s/Lobby_2.mwf");
    // Past 99 the counting goes on: nothing present is chosen again.
    for (int n = 2; n <= 120; ++n)
        present.insert("/s/Lobby_" + std::to_string(n) + ".mwf");
    EXPECT_EQ(AlternateFileName("/s", "Lobby", exists), "/s/Lobby_121.mwf");
}

TEST(SaveHistoryRules, PoliceDurationTexts)
{
    // Leading units that are zero are dropped, but once a larger unit is shown the smaller ones
    // follow even at 0. An end before the start counts as no time.
    EXPECT_EQ(DurationText(At(10, 0, 0), At(10, 0, 45)), "45s");
    EXPECT_EQ(DurationText(At(10, 0, 0), At(11, 0, 5)), "1h 0m 5s");
    EXPECT_EQ(DurationText(At(10, 0, 0), At(10, 2, 0)), "2m 0s");
    EXPECT_EQ(DurationText(At(10, 0, 0), At(10, 0, 0)), "0s");
    EXPECT_EQ(DurationText(At(10, 0, 5), At(10, 0, 0)), "0s");
}

TEST(SaveHistoryRules, PoliceListOrder)
{
    // Rows are inserted as they are read; the list comes out by start, and
    // at equal starts by camera name, whatever the reading order.
    const SOrderKey a{At(9, 0, 0), "Bravo"}, b{At(9, 0, 0), "Alpha"}, c{At(8, 0, 0), "Zulu"}, d{At(10, 0, 0), "Alpha"};
    const std::vector<std::vector<SOrderKey>> orders = {{a, b, c, d}, {d, c, b, a}, {b, d, a, c}};
    for (const std::vector<SOrderKey>& order : orders) {
        std::vector<SOrderKey> rows;
        for (const SOrderKey& event : order)
            rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(PoliceInsertPosition(rows, event)), event);
        // Joins the cameras in row order: 8:00 Zulu, 9:00 Alpha, 9:00 Bravo, 10:00 Alpha.
        std::string names;
        for (const SOrderKey& row : rows)
            names += row.camera + " ";
        EXPECT_EQ(names, "Zulu Alpha Bravo Alpha ");
    }
}
