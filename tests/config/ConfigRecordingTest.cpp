// The History Recording and Alarm Recording pages and their record editors
// on a site of simulated units: what they show, the editors' rules, and the
// schedules a save sends, frame by frame, and the units read back.
#include "ConfigSite.h"

#include "config/CameraPicker.h"
#include "config/ConfigAlarmRecording.h"
#include "config/ConfigHistoryRecording.h"
#include "config/EditAlarmRecord.h"
#include "config/EditTimedRecord.h"
#include "config/EditTriggeredRecord.h"
#include "controls/TumbixListCtrl.h"
#include "support_gui/ModalDriver.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTimeEdit>

namespace {

using Cameras = std::vector<uint32_t>;

// Writes the bytes from offset from to the end as upper-case hex, two digits each: {0x85, 0x0A}
// from offset 1 gives "0A". An offset at or past the end gives an empty text.
std::string Hex(const std::vector<uint8_t>& bytes, size_t from)
{
    static const char* const kDigits = "0123456789ABCDEF";
    std::string text;
    for (size_t i = from; i < bytes.size(); ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// The description member of the unit's history schedule, as its wire
// records.
std::string HistoryRecords(const std::vector<STimedHistoryRecord>& timed,
                           const std::vector<STriggeredHistoryRecord>& triggered)
{
    // A frame built without records is all header, so its length is where the record's bytes begin
    // in a frame of one record. The first two arguments must be the same in all three calls, or
    // the cut could fall in the wrong place.
    const size_t header = CCommandProcessor::BuildHistoryRecordingFrames(20, 2, {}, {})[0].size();
    std::string member = R"(, "historyRecords": [)";
    for (const STimedHistoryRecord& record : timed)
        member += "\"" + Hex(CCommandProcessor::BuildHistoryRecordingFrames(20, 2, {record}, {})[0], header) + "\",";
    for (const STriggeredHistoryRecord& record : triggered)
        member += "\"" + Hex(CCommandProcessor::BuildHistoryRecordingFrames(20, 2, {}, {record})[0], header) + "\",";
    // Each record leaves a comma behind, and the last comma becomes the closing bracket. The two
    // lists together must hold at least one record; with none, the opening bracket would be
    // overwritten.
    member.back() = ']';
    return member;
}

// Builds each alarm record in a frame of its own and keeps what follows the frame's first two
// bytes. The list must not be empty, for the same reason as above.
std::string AlarmRecords(const std::vector<SAlarmRecord>& records)
{
    std::string member = R"(, "alarmRecords": [)";
    for (const SAlarmRecord& record : records)
        member += "\"" + Hex(CCommandProcessor::BuildAlarmRecordingFrames({record})[0], 2) + "\",";
    member.back() = ']';
    return member;
}

// Takes whole hours only, so a record that ends at 23:59 needs its end set afterwards. Day 1 is
// listed as Monday and day 9 as Everyday; camera 0 stands for All Cameras.
STimedHistoryRecord Timed(int day, int startHour, int endHour, Cameras cameras)
{
    STimedHistoryRecord record;
    record.day = day;
    record.start = CDateTimeSpan(0, startHour, 0, 0);
    record.end = CDateTimeSpan(0, endHour, 0, 0);
    record.cameras = std::move(cameras);
    return record;
}

// The three times are fixed at 5 s, 1 min and 10 s, listed as 00:05, 00:01:00 and 00:10. A test
// that enters the same times in the editor can compare the whole record with this one.
STriggeredHistoryRecord Triggered(int card, int input, uint8_t active, Cameras cameras)
{
    STriggeredHistoryRecord record;
    record.card = card;
    record.input = input;
    record.active = active;
    record.preStore = CDateTimeSpan(0, 0, 0, 5);
    record.minimumTime = CDateTimeSpan(0, 0, 1, 0);
    record.postStore = CDateTimeSpan(0, 0, 0, 10);
    record.cameras = std::move(cameras);
    return record;
}

// Sets neither a minimum nor a post-store time; both keep the record's defaults, which the list
// shows as 00:00:00 and 00:00.
SAlarmRecord Alarm(const std::string& name, int input, int videoOut, Cameras cameras)
{
    SAlarmRecord record;
    record.enabled = true;
    record.name = name;
    record.card = 1;
    record.input = input;
    record.active = 1;
    record.preStore = CDateTimeSpan(0, 0, 0, 5);
    record.maximumTime = CDateTimeSpan(0, 0, 2, 0);
    record.videoOutCamera = videoOut;
    record.cameras = std::move(cameras);
    return record;
}

// The row's cells joined by " | ".
std::string Row(const CTumbixListCtrl* list, int row)
{
    QStringList cells;
    for (int c = 0; c < list->GetColumnCount(); ++c)
        cells << list->GetItemText(row, c);
    return cells.join(" | ").toStdString();
}

std::string Cell(const CTumbixListCtrl* list, int row, int column)
{
    return list->GetItemText(row, column).toStdString();
}

std::string Texts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts.join(" | ").toStdString();
}

// The versions of the complete unit, with the schedules' versions that
// carry a triggered record's active level, and the extras.
std::string Versions(const std::string& extra = "")
{
    // The extra text lands inside the versions object, so it must begin with a comma. When it
    // repeats a key, as the alarm test does with 87, that test relies on the later entry taking
    // effect.
    return R"(, "versions": {"05": 1, "06": 1, "08": 1, "09": 1, "35": 1, "86": 1, "87": 1, "88": 5, "84": 2, "85": 2,
                 "10": 2, "11": 2, "12": 2, "13": 2, "5B": 1)" +
           extra + "}";
}

// A press on the row, as a click or right-click gives it.
void ClickRow(CTumbixListCtrl* list, int row)
{
    emit list->itemPressed(list->topLevelItem(row), 0);
}

void ChooseItem(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    // Guards first() below, which needs a found item. A failure here leaves only this helper; the
    // calling dialog step goes on.
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->setCurrentItem(found.first());
}

// Opens the editor on two complete units and hands out one of its pages. Each unit can get extra
// text for its description, which continues the member list and so begins with a comma.
class ConfigRecordingTest : public ConfigSite {
protected:
    template <typename Page>
    void Open(Page*& page, const std::string& firstExtra, const std::string& secondExtra = "")
    {
        Connect({SimSite::CompleteUnit("North") + firstExtra, SimSite::CompleteUnit("South") + secondExtra});
        // A failed ASSERT in Connect returns from Connect alone, so the outcome is checked before
        // the editor is opened on a site that is not there.
        ASSERT_FALSE(HasFatalFailure());
        m_editor = OpenEditor();
        ASSERT_NE(m_editor, nullptr);
        page = PageOf<Page>(m_editor);
        ASSERT_NE(page, nullptr);
    }

    // The payload lengths of the unit's requests of the code.
    std::vector<int> RequestLengths(size_t unit, const std::string& code) const
    {
        // Reads the whole log on every call, so the lengths cover the requests since the log
        // began, in log order. A line's fields are direction, connection, code and length.
        std::ifstream in(m_site.LogPath(unit));
        std::vector<int> lengths;
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            std::string direction, connection, seen;
            int length = 0;
            fields >> direction >> connection >> seen >> length;
            if (direction == "RX" && seen == code)
                lengths.push_back(length);
        }
        return lengths;
    }

    CConfigMain* m_editor = nullptr;
    // A step handed to Then must be queued before the click that opens its dialog, because the
    // click returns only when the dialog has closed.
    CModalDriver m_driver;
};

} // namespace

// Takes the schedule through the whole-day button, a merge, an added record and a deletion, then
// saves it. Each part starts from the rows the one before it left, so their order matters.
TEST_F(ConfigRecordingTest, HistoryScheduleShownEditedSavedAndReadBack)
{
    CConfigHistoryRecording* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        Open(page, Versions() + HistoryRecords({Timed(1, 9, 17, {111})}, {Triggered(1, 1, 1, {0})})));
    CTumbixListCtrl* timed = page->TimedList();
    CTumbixListCtrl* triggered = page->TriggeredList();
    ASSERT_EQ(timed->GetItemCount(), 1);
    EXPECT_EQ(Row(timed, 0), ("Monday | 09:00 | 17:00 | Gate"));
    ASSERT_EQ(triggered->GetItemCount(), 1);
    EXPECT_EQ(Row(triggered, 0), ("1 | 1 | High | 00:05 | 00:01:00 | 00:10 | All Cameras"));
    EXPECT_FALSE(page->EditTimedButton()->isEnabled());
    EXPECT_TRUE(page->DeleteAllTimedButton()->isEnabled());

    // The view: one block, or both.
    Choose(page->ViewCombo(), "Timed");
    EXPECT_FALSE(triggered->isVisibleTo(page));
    EXPECT_FALSE(page->NewTriggeredButton()->isEnabled());
    EXPECT_TRUE(timed->isVisibleTo(page));
    Choose(page->ViewCombo(), "Triggered");
    EXPECT_FALSE(timed->isVisibleTo(page));
    EXPECT_FALSE(page->WholeDayButton()->isEnabled());
    Choose(page->ViewCombo(), "Both");
    EXPECT_TRUE(timed->isVisibleTo(page) && triggered->isVisibleTo(page));

    // "24hr Recording": No leaves the list; Yes replaces it by one row.
    m_boxes.Answer(IDNO);
    page->WholeDayButton()->click();
    // There is one row whatever the answer, so the count cannot tell Yes from No; the unmodified
    // page shows that No changed nothing.
    EXPECT_EQ(timed->GetItemCount(), 1);
    EXPECT_FALSE(page->IsModified());
    m_boxes.Answer(IDYES);
    page->WholeDayButton()->click();
    ASSERT_EQ(timed->GetItemCount(), 1);
    EXPECT_EQ(Row(timed, 0), ("Everyday | 00:00 | 23:59 | All Cameras"));
    EXPECT_EQ(BoxTexts().back(), "Are you sure you wish to delete all the records in the list?");
    EXPECT_TRUE(m_editor->SaveButton()->isEnabled());

    // A new timed record: Everyday, 00:00 to 23:59, OK once a camera is
    // picked and the end is after the start; equal times join the row.
    bool checked = false;
    m_driver.Then([&](QWidget* dialog) {
        auto* editor = qobject_cast<CEditTimedRecord*>(dialog);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->windowTitle(), "New Timed Record");
        EXPECT_EQ(editor->OkButton()->text(), "Add");
        EXPECT_FALSE(editor->DeleteButton()->isVisible());
        EXPECT_EQ(editor->DayCombo()->currentText(), "Everyday");
        EXPECT_EQ(editor->EndEdit()->time(), QTime(23, 59));
        CCameraPicker* picker = editor->Picker();
        EXPECT_EQ(Texts(picker->AvailableList()), "All Cameras | Camera 2 | Dock | Gate | Office");
        EXPECT_FALSE(editor->OkButton()->isEnabled());
        ChooseItem(picker->AvailableList(), "Gate");
        EXPECT_FALSE(picker->MoveLeftButton()->isEnabled());
        picker->MoveRightButton()->click();
        EXPECT_EQ(Texts(picker->SelectedList()), "Gate");
        EXPECT_TRUE(editor->OkButton()->isEnabled());
        // 23:00 to 01:00 would cross midnight and 23:00 to 23:00 would be empty. Both keep the
        // button disabled, as the end must be later on the same day.
        editor->StartEdit()->setTime(QTime(23, 0));
        editor->EndEdit()->setTime(QTime(1, 0));
        EXPECT_FALSE(editor->OkButton()->isEnabled()) << "never past midnight";
        editor->EndEdit()->setTime(QTime(23, 0));
        EXPECT_FALSE(editor->OkButton()->isEnabled());
        // Back to 00:00 and 23:59, so that day and times equal those of the whole-day row; OK then
        // adds Gate to that row instead of making a second one.
        editor->StartEdit()->setTime(QTime(0, 0));
        editor->EndEdit()->setTime(QTime(23, 59));
        picker->MoveAllRightButton()->click();
        picker->MoveAllLeftButton()->click();
        EXPECT_EQ(Texts(picker->AvailableList()).rfind("All Cameras |", 0), 0u);
        ChooseItem(picker->AvailableList(), "Gate");
        picker->MoveRightButton()->click();
        // Tells the test that the dialog opened and that no ASSERT cut this step short, since such
        // a failure leaves only the lambda.
        checked = true;
        editor->OkButton()->click();
    });
    page->NewTimedButton()->click();
    ASSERT_TRUE(checked);
    // The row held camera 0 and the new record brought 111, so the merge changes the cameras and
    // not the count.
    ASSERT_EQ(timed->GetItemCount(), 1);
    EXPECT_EQ(Cell(timed, 0, 3), "All Cameras; Gate");
    EXPECT_TRUE(page->EditTimedButton()->isEnabled()) << "the merged row is chosen";

    // A triggered record that differs only in its active level is kept
    // apart; an existing one deleted through its editor.
    m_driver.Then([](QWidget* dialog) {
        auto* editor = qobject_cast<CEditTriggeredRecord*>(dialog);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->CardCombo()->currentText(), "Card 1");
        EXPECT_EQ(editor->InputCombo()->currentText(), "Input 1");
        Choose(editor->ActiveCombo(), "Low");
        // The same times as Triggered() sets, so the record read back can be compared with it.
        // There, Low is active 0 and Dock is camera 121.
        editor->PreStoreEdit()->setTime(QTime(0, 0, 5));
        editor->MinimumEdit()->setTime(QTime(0, 1, 0));
        editor->PostStoreEdit()->setTime(QTime(0, 0, 10));
        ChooseItem(editor->Picker()->AvailableList(), "Dock");
        editor->Picker()->MoveRightButton()->click();
        editor->OkButton()->click();
    });
    page->NewTriggeredButton()->click();
    ASSERT_EQ(triggered->GetItemCount(), 2);
    EXPECT_EQ(Row(triggered, 1), "1 | 1 | Low | 00:05 | 00:01:00 | 00:10 | Dock");
    ClickRow(triggered, 0);
    // The deletion asks for confirmation. Answer and dialog step must both be in place before the
    // click below sets them off.
    m_boxes.Answer(IDYES);
    m_driver.Then([](QWidget* dialog) {
        auto* editor = qobject_cast<CEditTriggeredRecord*>(dialog);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->OkButton()->text(), "Save");
        editor->DeleteButton()->click();
    });
    page->EditTriggeredButton()->click();
    ASSERT_EQ(triggered->GetItemCount(), 1);
    EXPECT_EQ(Cell(triggered, 0, 2), "Low");

    Save(m_editor);
    EXPECT_FALSE(page->IsModified());
    EXPECT_EQ(Events(0, "history schedule"), std::vector<std::string>{"history schedule first frame, 2 records"});
    uint32_t duration = 0;
    std::vector<STimedHistoryRecord> timedBack;
    std::vector<STriggeredHistoryRecord> triggeredBack;
    ASSERT_TRUE(System()->GetCommandProcessor(0)->GetHistoryRecording(duration, timedBack, triggeredBack));
    STimedHistoryRecord whole = Timed(9, 0, 23, {0, 111});
    // Timed() ended the record at 23:00; the row's end is 23:59.
    whole.end = CDateTimeSpan(0, 23, 59, 0);
    EXPECT_EQ(timedBack, std::vector<STimedHistoryRecord>{whole});
    EXPECT_EQ(triggeredBack, std::vector<STriggeredHistoryRecord>{Triggered(1, 1, 0, {121})});
    EXPECT_EQ(Events(1, "history schedule").size(), 1u) << "every unit gets its schedule again";
}

TEST_F(ConfigRecordingTest, LongScheduleGoesOutInSeveralFrames)
{
    std::vector<STimedHistoryRecord> many;
    Cameras cameras;
    for (uint32_t c = 101; c < 131; ++c) // numbers the unit need not have
        cameras.push_back(c);
    // i = 13 gives day 6 from 01:00 to 02:00. The records are not all different: i = 0 and i = 7
    // both give day 0 from 00:00 to 01:00. The list still shows 200 rows, so loading does not join
    // equal records as the editor does.
    for (int i = 0; i < 200; ++i)
        many.push_back(Timed(i % 7, i / 10, i / 10 + 1, cameras));
    CConfigHistoryRecording* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(Open(page, HistoryRecords(many, {})));
    ASSERT_EQ(page->TimedList()->GetItemCount(), 200);
    ClickRow(page->TimedList(), 0);
    // Gives the save a change to send, and makes the 199 records read back differ from the 200 the
    // unit started with.
    page->DeleteTimedButton()->click();
    Save(m_editor);
    const std::vector<std::string> frames = Events(0, "history schedule");
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0].rfind("history schedule first frame", 0), 0u);
    EXPECT_EQ(frames[1].rfind("history schedule next frame", 0), 0u);
    // Each frame is one request with code 85, so the two counts taken from the log must agree.
    EXPECT_EQ(RequestLengths(0, "85").size(), frames.size());
    uint32_t duration = 0;
    std::vector<STimedHistoryRecord> timedBack;
    std::vector<STriggeredHistoryRecord> triggeredBack;
    ASSERT_TRUE(System()->GetCommandProcessor(0)->GetHistoryRecording(duration, timedBack, triggeredBack));
    EXPECT_EQ(timedBack.size(), 199u);
}

// Unit 1 answers request 85 with a fixed raw reply that counts as a refusal. The box must name the
// page and the unit, and the page must stay modified so that the change is not taken for saved.
TEST_F(ConfigRecordingTest, RefusingUnitFailsTheSaveWithItsName)
{
    CConfigHistoryRecording* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(Open(page, R"(, "rawReplies": {"85": ["8501"]})"));
    // No answer is queued: the failure is the only box of this test, so the whole-day button asks
    // nothing here.
    page->WholeDayButton()->click();
    m_editor->SaveButton()->click();
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "The saving of the data failed!\r\n\r\nHistory Recording:\r\nUnit 1: the unit refused the "
                             "history-recording schedule");
    EXPECT_TRUE(page->IsModified());
}

// Unit 2 has null as its version for code 87, while unit 1 keeps the complete unit's. The save
// must warn about unit 2, still succeed, and send records to unit 1 alone.
TEST_F(ConfigRecordingTest, UnitWithoutAlarmRecordsIsSkippedWithAWarning)
{
    CConfigAlarmRecording* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(Open(page, "", Versions(R"(, "87": null)")));
    // The input list follows the card chosen.
    const int card1Inputs = System()->GetInputCount(0, 1) - 1;
    // The combo should list one entry less than the system's count: a count of 5 means 4 entries.
    // A count of 0 would give -1, hence the std::max with 0 below.
    const int card2Inputs = System()->GetInputCount(0, 2) - 1;
    m_driver.Then([&](QWidget* dialog) {
        auto* editor = qobject_cast<CEditAlarmRecord*>(dialog);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->InputCombo()->count(), std::max(0, card1Inputs));
        Choose(editor->CardCombo(), "Card 2");
        EXPECT_EQ(editor->InputCombo()->count(), std::max(0, card2Inputs));
        editor->Picker()->MoveAllRightButton()->click();
        editor->OkButton()->click();
    });
    page->NewButton()->click();
    Save(m_editor);
    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "These units do not take alarm-recording records; theirs were not sent:\r\nUnit 2");
    EXPECT_EQ(boxes[1].rfind("All data has beed saved", 0), 0u);
    EXPECT_TRUE(Requested(0, "87"));
    EXPECT_FALSE(Requested(1, "87"));
}

// An OK without edits must change no value, a long name is cut at the limit, and a save splits the
// records over several frames without changing their order.
TEST_F(ConfigRecordingTest, AlarmRecordsKeepTheirValuesThroughTheEditorAndGoOutInSmallFrames)
{
    CConfigAlarmRecording* page = nullptr;
    // Camera 112 has no stored name.
    ASSERT_NO_FATAL_FAILURE(Open(page, AlarmRecords({Alarm("Door", 1, 112, {111})})));
    CTumbixListCtrl* list = page->List();
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(Row(list, 0), "Yes | Door | 1 | 1 | High | 00:05 | 00:00:00 | 00:02:00 | 00:00 | No | Camera 112 | Gate");

    // Unchanged through the editor: the video-out camera without a name
    // stays.
    ClickRow(list, 0);
    m_driver.Then([](QWidget* dialog) {
        auto* editor = qobject_cast<CEditAlarmRecord*>(dialog);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->NameEdit()->text(), "Door");
        EXPECT_EQ(editor->VideoOutCombo()->currentData().toInt(), 112);
        EXPECT_EQ(editor->VideoOutCombo()->itemText(0), "(None)");
        EXPECT_EQ(editor->NameEdit()->maxLength(), kMaxAlarmRecordName);
        editor->OkButton()->click();
    });
    page->EditButton()->click();
    ASSERT_EQ(list->GetItemCount(), 1);
    // Compares the record itself, since the row count would stay 1 even if the editor had altered
    // a value.
    EXPECT_EQ(page->State().units[0].records[0], Alarm("Door", 1, 112, {111}));

    // New records with long names: each unit frame stays within 512 bytes.
    for (int i = 0; i < 6; ++i)
        m_driver.Then([i](QWidget* dialog) {
            auto* editor = qobject_cast<CEditAlarmRecord*>(dialog);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->windowTitle(), "New Triggered Record");
            // The field cuts the 60 letters to kMaxAlarmRecordName. i is captured by value because
            // the step runs after the loop has ended; the letters a to f tell the records apart.
            editor->NameEdit()->setText(QString(60, QChar('a' + i)));
            Choose(editor->InputCombo(), "Input 2");
            editor->Picker()->MoveAllRightButton()->click();
            editor->OkButton()->click();
        });
    // Each click opens one dialog and uses up one queued step, so the rows come in the order a to
    // f, behind Door.
    for (int i = 0; i < 6; ++i)
        page->NewButton()->click();
    ASSERT_EQ(list->GetItemCount(), 7);
    EXPECT_EQ(Cell(list, 1, 1), std::string(kMaxAlarmRecordName, 'a'));
    EXPECT_EQ(Cell(list, 1, 11), "All Cameras; Camera 112; Dock; Gate; Office");

    Save(m_editor);
    const std::vector<int> lengths = RequestLengths(0, "87");
    ASSERT_GE(lengths.size(), 2u);
    for (int length : lengths)
        EXPECT_LE(length, 512);
    std::vector<SAlarmRecord> back;
    ASSERT_TRUE(System()->GetCommandProcessor(0)->GetAlarmRecording(back));
    ASSERT_EQ(back.size(), 7u);
    EXPECT_EQ(back[0], Alarm("Door", 1, 112, {111}));
    // Index 6 is the last record, made with i = 5 and so the letter f; the order survived the
    // split into frames.
    EXPECT_EQ(back[6].name, std::string(kMaxAlarmRecordName, 'f'));
}
