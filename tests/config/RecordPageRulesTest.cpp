// The rules of the recording, register and access-control pages without
// widgets: merging and sorting records, the selection after a delete, the
// camera picker's order and moves, cell texts and span conversions, what the
// register fields store, and card numbers.
#include "config/AccessPageState.h"
#include "config/AlarmPageState.h"
#include "config/CameraPickerState.h"
#include "config/HistoryPageState.h"
#include "config/RecordTexts.h"
#include "config/RegisterPageState.h"
#include "site/records/IndividualAccContData.h"

#include <gtest/gtest.h>

namespace {

using RuleCameras = std::vector<uint32_t>;

// Start and end are spans from midnight in whole hours, since the hour is the second argument of
// CDateTimeSpan. RuleTimed(1, 9, 17, ...) is day 1 from 09:00 to 17:00.
STimedHistoryRecord RuleTimed(int day, int startHour, int endHour, RuleCameras cameras)
{
    STimedHistoryRecord record;
    record.day = day;
    record.start = CDateTimeSpan(0, startHour, 0, 0);
    record.end = CDateTimeSpan(0, endHour, 0, 0);
    record.cameras = std::move(cameras);
    return record;
}

// The pre-store time goes into the seconds place of the span. Fields not named here keep the
// defaults of the struct, so two records built from equal arguments compare equal.
STriggeredHistoryRecord RuleTriggered(int card, int input, uint8_t active, int preSeconds, RuleCameras cameras)
{
    STriggeredHistoryRecord record;
    record.card = card;
    record.input = input;
    record.active = active;
    record.preStore = CDateTimeSpan(0, 0, 0, preSeconds);
    record.cameras = std::move(cameras);
    return record;
}

// Builds the smallest page that takes records: one unit, marked present and then selected. The
// merge functions get the page without a unit number, so the selection decides where their records
// land, and a unit that is not present would refuse them.
SHistoryPage OneUnitPage()
{
    SHistoryPage page;
    page.units.resize(1);
    page.units[0].present = true;
    SelectHistoryUnit(page, 0);
    return page;
}

// Reads the day codes of the first unit in stored order, so that one comparison checks where the
// merges put each record.
std::vector<int> Days(const SHistoryPage& page)
{
    std::vector<int> days;
    for (const STimedHistoryRecord& record : page.units[0].timed)
        days.push_back(record.day);
    return days;
}

} // namespace

TEST(RecordPageRules, CamerasMergeInOrderWithoutRepeats)
{
    struct Case {
        RuleCameras into;
        RuleCameras added;
        RuleCameras result;
        bool changed;
    };
    // Each added camera goes before the first greater number, and one already held is skipped.
    // With {101, 121} and 111, the first greater number is 121, so 111 lands between them. In
    // {121, 101} the first greater one is already at the front, so 111 goes there and the rest
    // keeps its order: the merge does not sort the list it is given.
    const std::vector<Case> cases = {
        {{}, {112, 101}, {101, 112}, true},          {{101, 121}, {111}, {101, 111, 121}, true},
        {{101, 121}, {121, 101}, {101, 121}, false}, {{101}, {0, 131}, {0, 101, 131}, true},
        {{121, 101}, {111}, {111, 121, 101}, true}, // an unsorted list: before the first greater
    };
    for (const Case& c : cases) {
        // The merge writes into its first argument, so it gets a copy and the case table stays as
        // it was. The return value tells whether any camera was added.
        RuleCameras into = c.into;
        EXPECT_EQ(MergeCameras(into, c.added), c.changed);
        EXPECT_EQ(into, c.result);
    }
}

TEST(RecordPageRules, TimedRecordsSortByDayStartAndEndAndEqualOnesMerge)
{
    SHistoryPage page = OneUnitPage();
    // The days go in as 9, 8, 1, 7, out of order on purpose, so the order expected below can come
    // from the merge alone. WholeDayRecord supplies the day 9.
    MergeTimedRecord(page, WholeDayRecord(), false);
    MergeTimedRecord(page, RuleTimed(8, 0, 5, {101}), false);
    MergeTimedRecord(page, RuleTimed(1, 9, 17, {101}), false);
    MergeTimedRecord(page, RuleTimed(7, 0, 5, {101}), false);
    EXPECT_EQ(Days(page), (std::vector<int>{1, 7, 8, 9})) << "Everyday after single days, weekdays and weekends";

    // The selection follows its record when one goes in before it.
    page.timedRow = 1;
    // Row 1 is the day 7 record. The new one shares day 1 with row 0 but starts at 6 instead of 9,
    // so it takes row 0 and pushes the day 7 record to row 2. The last argument is false, so the
    // new row is reported in the result without being selected.
    SMergeResult result = MergeTimedRecord(page, RuleTimed(1, 6, 8, {111}), false);
    EXPECT_EQ(result.row, 0);
    EXPECT_EQ(page.timedRow, 2);

    // Equal day, start and end: the cameras join, that row is chosen.
    result = MergeTimedRecord(page, RuleTimed(1, 9, 17, {111, 101}), true);
    EXPECT_TRUE(result.merged);
    EXPECT_TRUE(result.changed);
    // The list now begins with day 1 from 6 to 8 and day 1 from 9 to 17, so the equal record is
    // row 1. With true as the last argument the selection leaves row 2 and goes there.
    EXPECT_EQ(page.timedRow, 1);
    EXPECT_EQ(page.units[0].timed[1].cameras, (RuleCameras{101, 111}));
    // Four records at the start and one inserted make five; the merge that joined the cameras
    // added no row.
    EXPECT_EQ(page.units[0].timed.size(), 5u);

    // RuleCameras already held change nothing.
    result = MergeTimedRecord(page, RuleTimed(1, 9, 17, {101}), true);
    // The two flags answer different questions: merged says that an equal record was found,
    // changed says that the page now differs. A caller that wants to know whether there is
    // something to save needs changed.
    EXPECT_TRUE(result.merged);
    EXPECT_FALSE(result.changed);

    // A unit without a schedule object takes nothing.
    page.units[0].present = false;
    // Day 2 is not in the list, so this record would have been inserted as new; the refusal comes
    // from the unit's present flag.
    EXPECT_FALSE(MergeTimedRecord(page, RuleTimed(2, 1, 2, {101}), false).changed);
}

TEST(RecordPageRules, TriggeredRecordsMergeOnlyWhenEveryValueButTheCamerasIsEqual)
{
    SHistoryPage page = OneUnitPage();
    // The record of card 2 goes in first, yet it must end up last in the list, behind those of
    // card 1.
    MergeTriggeredRecord(page, RuleTriggered(2, 1, 1, 5, {101}), false);
    MergeTriggeredRecord(page, RuleTriggered(1, 2, 1, 5, {101}), false);
    // Another active level is another record: merging would lose it.
    SMergeResult result = MergeTriggeredRecord(page, RuleTriggered(1, 2, 0, 5, {111}), false);
    EXPECT_FALSE(result.merged);
    // Another pre-store for the same input goes after the first.
    MergeTriggeredRecord(page, RuleTriggered(1, 2, 1, 9, {121}), false);
    // Matches the record with active 1 and a pre-store of 5 seconds, not the neighbours that
    // differ in one value each. Camera 131 therefore joins 101 there, and the row becomes the
    // selected one.
    result = MergeTriggeredRecord(page, RuleTriggered(1, 2, 1, 5, {131}), true);
    EXPECT_TRUE(result.merged);
    const std::vector<STriggeredHistoryRecord>& list = page.units[0].triggered;
    // Stops the test on a wrong size, because the lines below index up to list[3]. Five merges
    // leave four records, since the last one joined an existing row.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], RuleTriggered(1, 2, 1, 5, {101, 131}));
    EXPECT_EQ(list[1], RuleTriggered(1, 2, 0, 5, {111}));
    EXPECT_EQ(list[2], RuleTriggered(1, 2, 1, 9, {121}));
    EXPECT_EQ(list[3].card, 2);
    EXPECT_EQ(page.triggeredRow, 0);
}

TEST(RecordPageRules, AlarmRecordsKeepEveryValueOfANewRecordAndCutLongNames)
{
    SAlarmPage page;
    page.units.resize(1);
    page.units[0].present = true;
    SelectAlarmUnit(page, 0);
    SAlarmRecord record;
    record.name = "Door";
    // Card and input are the same in the next three records as well, so what keeps two of them
    // apart is the one value each changes.
    record.card = record.input = 1;
    record.cameras = {101};
    MergeAlarmRecord(page, record, false);

    SAlarmRecord renamed = record;
    // The name counts as part of what makes an alarm record equal. A record that differs in name
    // and cameras must become a row of its own, or the new name would be lost.
    renamed.name = "Front door";
    renamed.cameras = {111};
    EXPECT_FALSE(MergeAlarmRecord(page, renamed, false).merged);
    SAlarmRecord videoOut = record;
    // The same holds for the video output camera: merging would drop the 121, because a merge
    // takes over nothing but cameras.
    videoOut.videoOutCamera = 121;
    EXPECT_FALSE(MergeAlarmRecord(page, videoOut, false).merged);
    SAlarmRecord same = record;
    same.cameras = {111};
    // All values but the cameras equal those of the first record, so 111 joins 101 in row 0.
    EXPECT_TRUE(MergeAlarmRecord(page, same, true).merged);
    EXPECT_EQ(page.units[0].records[0].cameras, (RuleCameras{101, 111}));

    SAlarmRecord longName = record;
    longName.name = std::string(60, 'n');
    longName.input = 2;
    const SMergeResult result = MergeAlarmRecord(page, longName, true);
    // The row comes from the merge result, so the test does not depend on where the sort puts the
    // record. The sixty characters are cut to kMaxAlarmRecordName when the record is stored.
    EXPECT_EQ(page.units[0].records[static_cast<size_t>(result.row)].name, std::string(kMaxAlarmRecordName, 'n'));
}

TEST(RecordPageRules, DeleteKeepsTheRowIndexOrMovesToTheNewLastRow)
{
    struct Case {
        size_t rows;
        int selected;
        int after;
        bool deleted;
    };
    // After a delete the selection keeps its index, which then means the following row: of 3 rows
    // with row 1 chosen, 1 stays. If the last row went, it steps back, so 2 becomes 1, and an
    // emptied list gives -1. A selection outside the list, -1 or 2 of 2 rows, deletes nothing and
    // is left alone.
    const std::vector<Case> cases = {
        {3, 1, 1, true}, {3, 2, 1, true}, {1, 0, -1, true}, {2, -1, -1, false}, {2, 2, 2, false}};
    for (const Case& c : cases) {
        // The rule depends on the number of rows and not on their content, so plain integers stand
        // in for records.
        std::vector<int> list(c.rows);
        int selected = c.selected;
        EXPECT_EQ(DeleteSelectedRecord(list, selected), c.deleted);
        EXPECT_EQ(selected, c.after) << c.rows << " rows, row " << c.selected;
    }
}

TEST(RecordPageRules, CellTexts)
{
    EXPECT_EQ(DayCodeText(0), "Sunday");
    EXPECT_EQ(DayCodeText(6), "Saturday");
    EXPECT_EQ(DayCodeText(7), "Weekdays");
    EXPECT_EQ(DayCodeText(9), "Everyday");
    // Codes past 9 or below 0 get a visible placeholder, so a bad value from a unit neither
    // indexes outside the names nor leaves the cell blank.
    EXPECT_EQ(DayCodeText(10), "Day???");
    EXPECT_EQ(DayCodeText(-1), "Day???");
    // One hour, two minutes and five seconds. Each text drops the parts it does not show: hours
    // and minutes lose the 5 seconds, and minutes and seconds give 02:05, not 62:05.
    const CDateTimeSpan span(0, 1, 2, 5);
    EXPECT_EQ(HoursMinutesText(span), "01:02");
    EXPECT_EQ(MinutesSecondsText(span), "02:05");
    EXPECT_EQ(HoursMinutesSecondsText(span), "01:02:05");
    const STimedHistoryRecord whole = WholeDayRecord();
    EXPECT_EQ(HoursMinutesText(whole.start) + "-" + HoursMinutesText(whole.end), "00:00-23:59");
    // Number 0 stands for all cameras. Without a site list, given here as null with a count of 0,
    // a camera is named by its number.
    EXPECT_EQ(CameraListText(nullptr, 0, {0, 111}), "All Cameras; Camera 111");

    // The largest unit that is not zero starts the text, and the smaller ones follow even when
    // they are zero: 3600 gives 1h 0m 0s. 3725 is 3600 + 2 * 60 + 5, hence 1h 2m 5s.
    const std::vector<std::pair<int, const char*>> durations = {
        {0, "0s"}, {5, "5s"}, {60, "1m 0s"}, {90, "1m 30s"}, {120, "2m 0s"}, {3600, "1h 0m 0s"}, {3725, "1h 2m 5s"}};
    for (const auto& [seconds, text] : durations)
        EXPECT_EQ(DurationText(seconds), text);
}

TEST(RecordPageRules, CameraPickerKeepsAllCamerasFirstAndNamesInOrder)
{
    std::vector<SPickerEntry> list;
    for (SPickerEntry entry : {SPickerEntry{121, "Office"}, SPickerEntry{101, "Gate"}, SPickerEntry{0, "All Cameras"},
                               SPickerEntry{111, "Dock"}, SPickerEntry{131, "gate"}})
        AddPickerEntry(list, entry);
    std::vector<std::string> texts;
    for (const SPickerEntry& entry : list)
        texts.push_back(entry.text);
    // Number 0 comes first whatever its text; the others sort by text with case counted. Capital
    // letters come before small ones, so "gate" stands after "Office" and not beside "Gate".
    EXPECT_EQ(texts, (std::vector<std::string>{"All Cameras", "Dock", "Gate", "Office", "gate"}));

    SCameraPicker picker;
    picker.available = list;
    // Choice 4 is "gate", camera 131. The flag true moves from available to selected, false moves
    // back.
    picker.availableChoice = 4;
    MoveChosen(picker, nullptr, 0, true);
    EXPECT_EQ(picker.availableChoice, 3) << "the last entry went: the new last is chosen";
    ASSERT_EQ(picker.selected.size(), 1u);
    EXPECT_EQ(picker.selected[0].text, "Camera 131") << "named anew by its number";
    // Choice 1 is now "Dock". Once it has gone, index 1 means "Gate", so the choice keeps its
    // place as it does after a delete in the record lists.
    picker.availableChoice = 1;
    MoveChosen(picker, nullptr, 0, true);
    EXPECT_EQ(picker.availableChoice, 1);
    MoveAll(picker, nullptr, 0, true);
    EXPECT_TRUE(picker.available.empty());
    // The entry for all cameras goes to the front of the selected list too, although two cameras
    // were moved there before it.
    EXPECT_EQ(picker.selected.front().number, 0u);
    MoveAll(picker, nullptr, 0, false);
    EXPECT_EQ(picker.available.front().text, "All Cameras");
    EXPECT_TRUE(PickedCameras(picker).empty());

    picker.kept = {151};
    // With no choice on the selected side, the move below has nothing to take, so the result
    // consists of the kept cameras alone.
    picker.selectedChoice = -1;
    MoveChosen(picker, nullptr, 0, false);
    EXPECT_EQ(PickedCameras(picker), (RuleCameras{151})) << "cameras the site list does not offer stay";
}

TEST(RecordPageRules, RegisterCellsAndDurationChoices)
{
    // Ports 1 to 10 are Com ports and 100 to 118 are USB ports numbered from 1, so 118 gives 118 -
    // 99 = 19. 119 is a valid value with an empty text. Values outside these ranges, such as 0,
    // 11, 99 and 120, fall back to Com1.
    const std::vector<std::pair<int, const char*>> ports = {{1, "Com1"},    {10, "Com10"}, {100, "USB1"},
                                                            {118, "USB19"}, {119, ""},     {0, "Com1"},
                                                            {11, "Com1"},   {99, "Com1"},  {120, "Com1"}};
    for (const auto& [port, text] : ports)
        EXPECT_EQ(RegisterPortText(port), text) << port;
    EXPECT_EQ(RegisterTypeText(5), "Citizen IDP3540");
    EXPECT_EQ(RegisterTypeText(8), "Text");

    // A stored value need not be one of the choices: 3 shows the same choice as 5, and 500 still
    // gets index 11. A negative value gives -1, so nothing is chosen.
    const std::vector<std::pair<int, int>> prestore = {{3, 1}, {5, 1}, {46, 8}, {500, 11}, {-1, -1}, {0, 0}};
    for (const auto& [value, index] : prestore)
        EXPECT_EQ(DurationChoice(PrestoreChoices(), value), index) << value;

    SRegisterEntry entry;
    entry.exists = true;
    // The trigger holds two numbers in its decimal digits: 12 shows as Cd 1 Out 2. Its duration of
    // 3725 seconds follows in the same cell.
    entry.settings.outputTrigger = 12;
    entry.settings.outputTriggerDuration = 3725;
    entry.settings.preStore = 0;
    entry.settings.minimumDuration = 90;
    entry.settings.startMarker = std::string(50, 's');
    const std::vector<std::string> cells = RegisterRowTexts(2, entry, "Gate");
    EXPECT_EQ(cells[0], "2");
    EXPECT_EQ(cells[3], "Gate");
    // The marker of fifty characters is cut to forty, and the quotes are added after the cut.
    EXPECT_EQ(cells[6], "'" + std::string(40, 's') + "'");
    EXPECT_EQ(cells[8], "(None)");
    EXPECT_EQ(cells[9], "1m 30s");
    EXPECT_EQ(cells[11], "Cd 1 Out 2 1h 2m 5s");
    // An entry left at its defaults, without exists set, must still give a full row of texts, with
    // the placeholder in the third cell.
    SRegisterEntry missing;
    EXPECT_EQ(RegisterRowTexts(1, missing, "???")[2], "???");
}

TEST(RegisterPageRules, FieldsKeepWhatTheListsDoNotOffer)
{
    SRegisterSettings settings;
    settings.camera = 112; // a camera without a name
    settings.baudRate = 38400;
    settings.comPort = 112;
    settings.preStore = 7;
    settings.outputTrigger = 21;
    // The camera, speed, port, pre-store and output fields are left at their defaults, which mean
    // that the operator chose nothing. Storing then keeps the old setting instead of overwriting
    // it with a default, so a value the dialog cannot show survives a save.
    SRegisterFields fields;
    fields.enabled = true;
    // Trailing blanks of the name are removed on storing, and the marker below is cut from 45 to
    // 40 characters.
    fields.name = "Till 4   ";
    fields.startMarker = std::string(45, 'a');
    fields.type = 3;
    StoreRegisterFields(fields, settings);
    EXPECT_TRUE(settings.enabled);
    EXPECT_EQ(settings.name, "Till 4");
    EXPECT_EQ(settings.camera, 112u);
    EXPECT_EQ(settings.baudRate, 38400u);
    EXPECT_EQ(settings.comPort, 112u);
    EXPECT_EQ(settings.preStore, 7u);
    EXPECT_EQ(settings.printerType, 3u);
    EXPECT_EQ(settings.startMarker, std::string(40, 'a'));
    EXPECT_EQ(settings.outputTrigger, 21u);
    fields.speed = 1200;
    StoreRegisterFields(fields, settings);
    EXPECT_EQ(settings.baudRate, 1200u) << "the operator's choice";
}

TEST(AccessPageRules, CardLinesAndRepeatedCardsByTheirStoredNumber)
{
    // The flag decides whether the number or the name leads. Brackets appear when both parts
    // exist; with one of them empty, the other stands alone in either order.
    EXPECT_EQ(CardLine("00123", "Ann", true), "00123 (Ann)");
    EXPECT_EQ(CardLine("00123", "Ann", false), "Ann (00123)");
    EXPECT_EQ(CardLine("00123", "", false), "00123");
    EXPECT_EQ(CardLine("", "Ann", true), "Ann");

    CIndividualAccContData record(0);
    record.AddCard("123", "Ann", 1, false);
    record.AddCard("T77", "Bob", 2, false);
    // A type 1 number is stored in a longer form than the one typed: 123 becomes W1000123. The
    // duplicate search below compares these stored forms.
    EXPECT_EQ(record.GetCardNumber(0, 1, true), "W1000123");
    struct Case {
        const char* typed;
        int type;
        int found;
    };
    // Typed as type 1, 123, 0123 and 00123 lead to the same stored number and so find card 0. Type
    // 2 numbers are compared as typed: 123 finds nothing, while W1000123 equals the stored form of
    // card 0. Case counts, so t77 is not T77.
    const std::vector<Case> cases = {
        {"123", 1, 0},      {"00123", 1, 0}, {"0123", 1, 0}, {"124", 1, -1},
        {"W1000123", 2, 0}, {"123", 2, -1},  {"T77", 2, 1},  {"t77", 2, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindDuplicateCard(record, c.typed, c.type, -1), c.found) << c.typed << " type " << c.type;
    // The last argument is the index of a card to leave out of the search. The cases above pass
    // -1, which leaves out none.
    EXPECT_EQ(FindDuplicateCard(record, "123", 1, 0), -1) << "the card edited is not its own repeat";
}
