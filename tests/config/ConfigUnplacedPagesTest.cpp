// The pages the editor does not place, each made on its own over a site of
// simulated units: Dial Back, Video Out, Timed Recording and Triggers. Their
// edits stay in the page and their save sends nothing.
#include "ConfigSite.h"

#include "config/ConfigDialBack.h"
#include "config/ConfigTimedRecording.h"
#include "config/ConfigTriggers.h"
#include "config/ConfigVideoOut.h"
#include "controls/SECMaskEditHex.h"
#include "controls/TumbixListCtrl.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>

namespace {

// Joins a row's cells so that one comparison covers the whole row. An empty cell still leaves its
// separators, so a value in the wrong column shows up.
std::string UnplacedRow(const CTumbixListCtrl* list, int row)
{
    QStringList cells;
    for (int c = 0; c < list->GetColumnCount(); ++c)
        cells << list->GetItemText(row, c);
    return cells.join(" | ").toStdString();
}

// Connects two units before each test. The tests make a page directly on the frame and call
// OnInitialUpdate themselves, as no editor does it for them. After SaveData, ExpectNothingSent
// looks through both units' requests.
class ConfigUnplacedPagesTest : public ConfigSite {
protected:
    void SetUp() override
    {
        ConfigSite::SetUp();
        Connect({SimSite::CompleteUnit("North"), SimSite::CompleteUnit("South")});
    }

    // Sends nothing: the units got no configuration write.
    void ExpectNothingSent()
    {
        for (size_t unit = 0; unit < 2; ++unit)
            for (const char* code : {"15", "36", "6F", "81", "85", "87"})
                EXPECT_FALSE(Requested(unit, code)) << code;
    }
};

} // namespace

TEST_F(ConfigUnplacedPagesTest, DialBackResetsCustomerAndSiteOnceAndSavesNothing)
{
    ASSERT_FALSE(HasFatalFailure());
    CConfigDialBack page(*m_frame);
    page.OnInitialUpdate();
    EXPECT_TRUE(page.CustomerEdit()->isReadOnly());
    EXPECT_EQ(page.PasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(page.IsModified());
    // Reset fills the texts from the connected site: the site name is that of the first unit,
    // "North".
    page.ResetButton()->click();
    EXPECT_EQ(page.CustomerEdit()->text(), "Acme");
    EXPECT_EQ(page.SiteEdit()->text(), "North");
    EXPECT_TRUE(page.IsModified());
    EXPECT_TRUE(page.SaveData());
    EXPECT_FALSE(page.IsModified());
    // SaveData cleared the modified mark, and putting in equal texts does not set it again.
    page.ResetButton()->click();
    EXPECT_FALSE(page.IsModified()) << "the same texts a second time";
    page.RetriesEdit()->SetData("7");
    EXPECT_TRUE(page.IsModified());
    EXPECT_TRUE(page.SaveData());
    ExpectNothingSent();
}

TEST_F(ConfigUnplacedPagesTest, VideoOutCyclingSwitchesTheFieldsAndEachUnitKeepsItsEdits)
{
    ASSERT_FALSE(HasFatalFailure());
    CConfigVideoOut page(*m_frame);
    page.OnInitialUpdate();
    ASSERT_EQ(page.Units().size(), 2u);
    // The box may start either way, so it is brought to unchecked by a click, which also runs the
    // page's own handling.
    if (page.CyclingBox()->isChecked())
        page.CyclingBox()->click();
    EXPECT_FALSE(page.CycleTimeEdit()->isEnabled());
    EXPECT_TRUE(page.CameraCombo()->isEnabled());
    // The camera has to be chosen before cycling is turned on, which disables the list. The choice
    // is expected to survive that.
    Choose(page.CameraCombo(), "Camera 4");
    page.CyclingBox()->click();
    EXPECT_TRUE(page.CycleTimeEdit()->isEnabled());
    EXPECT_FALSE(page.CameraCombo()->isEnabled());
    page.CycleTimeEdit()->SetData("12");
    EXPECT_TRUE(page.IsModified());

    // Going to Unit 2 and back shows that the edits are kept per unit and put back into the
    // fields, though nothing was saved yet.
    Choose(page.UnitCombo(), "Unit 2");
    Choose(page.UnitCombo(), "Unit 1");
    EXPECT_TRUE(page.CyclingBox()->isChecked());
    EXPECT_EQ(page.CycleTimeEdit()->Data(), "12");
    EXPECT_EQ(page.CameraCombo()->currentText(), "Camera 4");
    EXPECT_TRUE(page.SaveData());
    EXPECT_FALSE(page.IsModified());
    ExpectNothingSent();
}

TEST_F(ConfigUnplacedPagesTest, TimedRecordingEditsRecordsInItsFields)
{
    ASSERT_FALSE(HasFatalFailure());
    CConfigTimedRecording page(*m_frame);
    page.OnInitialUpdate();
    CTumbixListCtrl* list = page.List();
    EXPECT_EQ(list->GetItemCount(), 0) << "nothing fills a unit's timed recordings";
    EXPECT_FALSE(page.DayCombo()->isEnabled());
    EXPECT_FALSE(page.SaveRecordButton()->isEnabled());

    // New-record mode: each Save Record after a change adds a record, kept
    // by day and start.
    page.NewRecordButton()->click();
    EXPECT_EQ(page.DayCombo()->currentText(), "Sunday");
    EXPECT_EQ(page.EndEdit()->time(), QTime(23, 59));
    EXPECT_TRUE(page.CameraBox(0)->isChecked());
    EXPECT_FALSE(page.CameraBox(0)->isEnabled());
    EXPECT_FALSE(page.SaveRecordButton()->isEnabled()) << "nothing changed yet";
    Choose(page.DayCombo(), "Tuesday");
    page.StartEdit()->setTime(QTime(8, 0));
    page.SaveRecordButton()->click();
    // Still in new-record mode, and the fields keep their values, so this record also starts at
    // 08:00. It is added second but listed first, as Monday comes before Tuesday.
    Choose(page.DayCombo(), "Monday");
    page.SaveRecordButton()->click();
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(UnplacedRow(list, 0), "Monday | 08:00 | 23:59 | Yes | Yes | Yes | Yes");
    EXPECT_EQ(UnplacedRow(list, 1), "Tuesday | 08:00 | 23:59 | Yes | Yes | Yes | Yes");
    EXPECT_TRUE(page.IsModified());

    // A chosen record edited moves to its place and stays the one shown.
    emit list->itemPressed(list->topLevelItem(1), 0);
    EXPECT_EQ(page.DayCombo()->currentText(), "Tuesday");
    Choose(page.DayCombo(), "Sunday");
    page.SaveRecordButton()->click();
    EXPECT_EQ(UnplacedRow(list, 0), "Sunday | 08:00 | 23:59 | Yes | Yes | Yes | Yes");
    EXPECT_EQ(page.SelectedRow(), 0);
    // This change is never saved as a record. Delete Record removes the chosen Sunday record, and
    // Monday's end stays 23:59.
    page.EndEdit()->setTime(QTime(9, 0));
    page.DeleteRecordButton()->click();
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(UnplacedRow(list, 0), "Monday | 08:00 | 23:59 | Yes | Yes | Yes | Yes");

    // Delete Record in new-record mode without a row only clears the fields.
    page.NewRecordButton()->click();
    page.StartEdit()->setTime(QTime(1, 0));
    page.DeleteRecordButton()->click();
    EXPECT_EQ(list->GetItemCount(), 1);
    EXPECT_FALSE(page.NewRecordMode());
    EXPECT_EQ(page.DayCombo()->currentIndex(), -1);
    // A time edit always holds some time, so the cleared state can only be seen in its text.
    EXPECT_EQ(page.StartEdit()->text(), "__:__");

    page.WholeDayButton()->click();
    // One record for each day makes seven, not eight: the earlier Monday 08:00 record does not
    // remain beside them.
    ASSERT_EQ(list->GetItemCount(), 7);
    EXPECT_EQ(UnplacedRow(list, 0), "Sunday | 00:00 | 23:59 | Yes | Yes | Yes | Yes");
    EXPECT_EQ(UnplacedRow(list, 6), "Saturday | 00:00 | 23:59 | Yes | Yes | Yes | Yes");
    // Each unit has its own list: Unit 2's is empty, and Unit 1's seven records come back.
    Choose(page.UnitCombo(), "Unit 2");
    EXPECT_EQ(list->GetItemCount(), 0);
    Choose(page.UnitCombo(), "Unit 1");
    EXPECT_EQ(list->GetItemCount(), 7);
    EXPECT_TRUE(page.SaveData());
    ExpectNothingSent();
}

TEST_F(ConfigUnplacedPagesTest, TriggerRowsAndRecordsFollowTheStorageType)
{
    STriggerFields fields;
    // Inputs count from 0 here and from 1 in the row, so 2 is shown as "3". The four camera flags
    // become the last four cells.
    fields.input = 2;
    fields.enabled = 1;
    // The storage type decides which cells carry the durations. Type 3 fills cells 4 and 5,
    // counted from 0, with 15 and 40. Type 2 puts 40 in cell 6 and leaves the 15 out, and type 1
    // puts 40 in cell 7.
    fields.storageType = 3;
    fields.preDuration = 15;
    fields.duration = 40;
    fields.videoOut = 0;
    fields.cameras = {true, false, false, true};
    CTriggerData::STriggerRecord record = TriggerRecord(fields);
    EXPECT_EQ(StorageType(record), 3);
    EXPECT_EQ(TriggerRowTexts(record).join(" | ").toStdString(),
              "3 | Yes | No | Yes | 15 | 40 |  |  | None | No | Yes | No | No | Yes");
    fields.storageType = 2;
    record = TriggerRecord(fields);
    EXPECT_EQ(TriggerRowTexts(record).join(" | ").toStdString(),
              "3 | Yes | No | No |  |  | 40 |  | None | No | Yes | No | No | Yes");
    EXPECT_STREQ(DurationLabel(StorageType(record)), "Fixed Duration:");
    fields.storageType = 1;
    // A video output of 0 is shown as "None", any other as its number, here "4".
    fields.videoOut = 4;
    EXPECT_EQ(TriggerRowTexts(TriggerRecord(fields))[7], "40");
    EXPECT_EQ(TriggerRowTexts(TriggerRecord(fields))[8], "4");

    ASSERT_FALSE(HasFatalFailure());
    CConfigTriggers page(*m_frame);
    page.OnInitialUpdate();
    EXPECT_EQ(page.List()->GetItemCount(), 0) << "nothing fills a unit's trigger records";
    EXPECT_FALSE(page.SaveRecordButton()->isEnabled());
    // The page itself is never shown, so isVisible would be false for every field. isVisibleTo
    // tells whether the field would appear along with the page.
    EXPECT_FALSE(page.PreDurationEdit()->isVisibleTo(&page));
    EXPECT_EQ(page.DurationLabelText()->text(), "Maximum Duration:");
    EXPECT_TRUE(page.SaveData());
    ExpectNothingSent();
}
