// The Camera page on a site of two simulated units: what it shows of each
// unit, what its controls allow, and what a save sends and the units then
// answer.
#include "ConfigSite.h"

#include "config/ConfigCamera.h"
#include "controls/SECMaskEditHex.h"
#include "protocol/CommandProcessor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Runs the Camera page inside the editor against simulated units and compares what the widgets
// show with what the units hold. Open fills both pointers, so each test begins with it. The first
// test is one sequence in which later steps build on earlier edits; the second edits one unit,
// saves, and then reads that unit's events and the values of both units. UnitRate asks the unit
// itself, so it tells what arrived and not what the page displays.
class ConfigCameraTest : public ConfigSite {
protected:
    // A fatal failure in a helper ends only the helper, so callers wrap this in
    // ASSERT_NO_FATAL_FAILURE; otherwise they would go on with null pointers.
    void Open() { OpenPage(m_editor, m_page); }

    // The unit is counted from zero here, so "Unit 2" on the page is 1, while the card and channel
    // in the request are counted from one.
    int UnitRate(size_t unit)
    {
        SImageSettings settings;
        bool noCard = false, noChannel = false;
        EXPECT_TRUE(
            System()->GetCommandProcessor(static_cast<int>(unit))->GetImageSettings(1, 1, settings, noCard, noChannel));
        return settings.value[kCaptureRate];
    }

    // Both pointers stay null until Open has run.
    CConfigMain* m_editor = nullptr;
    CConfigCamera* m_page = nullptr;
};

} // namespace

TEST_F(ConfigCameraTest, ShowsWhatTheUnitHoldsForTheChannelChosen)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(m_page->UnitCombo()->count(), 2);
    EXPECT_TRUE(m_page->UnitCombo()->isEnabled());
    EXPECT_EQ(m_page->CardCombo()->count(), 2);
    EXPECT_EQ(m_page->ChannelCombo()->count(), 2);
    // Card 1, channel 1: two camera slots, two cameras.
    EXPECT_TRUE(m_page->NameEdit(0)->isVisibleTo(m_page));
    EXPECT_TRUE(m_page->NameEdit(1)->isVisibleTo(m_page));
    EXPECT_FALSE(m_page->NameEdit(2)->isVisibleTo(m_page));
    EXPECT_FALSE(m_page->CaptionLabel(2)->isVisibleTo(m_page));
    EXPECT_EQ(m_page->NameEdit(0)->text(), "Gate");
    // The percent signs are part of the caption and must reach the field as they are, without
    // being taken as format codes.
    EXPECT_EQ(m_page->CaptionEdit(0)->text(), "%s at 100% %d");
    EXPECT_EQ(m_page->NameEdit(1)->text(), "");
    EXPECT_EQ(m_page->CameraCountCombo()->currentText(), "2");
    EXPECT_EQ(m_page->VideoModeCombo()->currentText(), "NTSC");
    EXPECT_TRUE(m_page->VideoModeCombo()->isEnabled());
    EXPECT_EQ(m_page->HardwareDropEdit()->Data(), "11");
    EXPECT_EQ(m_page->SoftwareDropEdit()->Data(), "0");
    EXPECT_EQ(m_page->TimingCombo()->currentText(), "Seconds");
    EXPECT_EQ(m_page->RateEdit()->Data(), "5");
    EXPECT_EQ(m_page->DurationEdit()->Data(), "20");

    // Card 1, channel 2: one camera in milliseconds, one period (P = 240 ms).
    Choose(m_page->ChannelCombo(), "2");
    EXPECT_EQ(m_page->NameEdit(0)->text(), "Dock");
    EXPECT_FALSE(m_page->NameEdit(1)->isVisibleTo(m_page));
    EXPECT_EQ(m_page->TimingCombo()->currentText(), "Milliseconds");
    EXPECT_EQ(m_page->RateEdit()->Data(), "240");
    // Showing a unit marks nothing.
    EXPECT_FALSE(m_page->IsModified());
    EXPECT_FALSE(m_editor->SaveButton()->isEnabled());

    // Fewer cameras disable the rows beyond them, which stay shown.
    Choose(m_page->ChannelCombo(), "1");
    Choose(m_page->CameraCountCombo(), "1");
    EXPECT_TRUE(m_page->NameEdit(1)->isVisibleTo(m_page));
    EXPECT_FALSE(m_page->NameEdit(1)->isEnabled());
    EXPECT_TRUE(m_page->NameEdit(0)->isEnabled());
    EXPECT_TRUE(m_editor->SaveButton()->isEnabled());

    // The rate rule in the page: down to one period, the arrows, a new timing.
    m_page->RateEdit()->SetData("0");
    // SetData does not count as the operator leaving the field, so the signal is emitted by hand
    // to run the limit check. In seconds the 0 rises to 1, the smallest whole number that is not
    // below one period.
    emit m_page->RateEdit()->editingFinished();
    EXPECT_EQ(m_page->RateEdit()->Data(), "1");
    m_page->DurationEdit()->SetData("75");
    emit m_page->DurationEdit()->editingFinished();
    EXPECT_EQ(m_page->DurationEdit()->Data(), "60");
    // The duration already stands at its upper limit of 60, so the arrow must leave it there.
    m_page->DurationUpButton()->click();
    EXPECT_EQ(m_page->DurationEdit()->Data(), "60");
    // The new timing does not convert 1 second to 1000: the rate becomes one period, 240 ms.
    Choose(m_page->TimingCombo(), "Milliseconds");
    EXPECT_EQ(m_page->RateEdit()->Data(), "240");
    // In milliseconds an arrow moves by a whole period, from 240 to 480.
    m_page->RateUpButton()->click();
    EXPECT_EQ(m_page->RateEdit()->Data(), "480");
}

TEST_F(ConfigCameraTest, SaveSendsEveryUnitsValuesAndTheUnitsAnswerThem)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Choose(m_page->UnitCombo(), "Unit 2");
    m_page->NameEdit(1)->setText("Lane");
    // The rate is in seconds here, so one step takes it from 5 to 6.
    m_page->RateUpButton()->click();
    EXPECT_EQ(m_page->RateEdit()->Data(), "6");
    // Unit 1 is on screen when the save runs, so the edits of Unit 2 have to come from what the
    // page keeps for each unit, not from its widgets.
    Choose(m_page->UnitCombo(), "Unit 1");
    EXPECT_EQ(m_page->NameEdit(1)->text(), "") << "each unit keeps its own values";
    Save(m_editor);

    EXPECT_EQ(BoxTexts().front(), "All data has beed saved to the system successfully.\r\nCommit the data to flash?");
    EXPECT_FALSE(m_page->IsModified());
    const std::vector<std::string> names = Events(1, "camera names");
    // The names of a unit travel in one message that lists its cameras as card/channel/camera, the
    // untouched ones included. The edited name is 1/1/2.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "camera names: 1/1/1 \"Gate\" \"%s at 100% %d\"; 1/1/2 \"Lane\" \"\"; 1/2/1 \"Dock\" \"Dock "
                        "%s\"; 2/1/1 \"Office\" \"\"");
    const std::vector<std::string> settings = Events(1, "image setting card 1 channel 1");
    // The comparison covers the order of the settings as well as their values. The edited rate is
    // the 6; the other settings of the channel are sent along with it.
    EXPECT_EQ(settings, (std::vector<std::string>{
                            "image setting card 1 channel 1 selector 0040 = 2",
                            "image setting card 1 channel 1 selector 0080 = 11",
                            "image setting card 1 channel 1 selector 0100 = 0",
                            "image setting card 1 channel 1 selector 1000 = 6",
                            "image setting card 1 channel 1 selector 0800 = 1",
                            "image setting card 1 channel 1 selector 0200 = 1",
                        }));
    EXPECT_EQ(UnitCameraName(1, 1, 1, 2), "Lane");
    EXPECT_EQ(UnitRate(1), 6);
    // Unit 1 must still hold its old name and rate, which shows that the edits did not spill over
    // to it.
    EXPECT_EQ(UnitCameraName(0, 1, 1, 2), "");
    EXPECT_EQ(UnitRate(0), 5);
}
