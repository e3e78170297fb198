// The configuration editor on sites of simulated units: the tabs their units
// call for, a save that one unit refuses, and commit and reload.
#include "ConfigSite.h"

#include "config/ConfigCamera.h"
#include "config/ConfigComms.h"
#include "controls/IPAddressCtrl.h"
#include "protocol/CommandProcessor.h"

#include <QLineEdit>

namespace {

// A unit without registers, access controllers or alarm recording.
std::string BareUnit()
{
    // The text continues the object that CompleteUnit begins, which is why it opens with a comma.
    // Registers and controllers of 0 leave the unit without a reason for the Register and Access
    // Control tabs.
    return SimSite::CompleteUnit("Bare") + R"(,
        "versions": {"05": 1, "06": 1, "08": 1, "09": 1, "35": 1, "86": null, "87": 1, "88": 5,
                     "10": 2, "11": 2, "12": 2, "13": 2, "5B": 1},
        "systemInfo": {"systemType": 3, "mode": 3, "registers": 0, "controllers": 0, "os": [1, 5, 10, 2000, 0]})";
}

// A page with just a title and a template, so the tabs can be counted without building the real
// pages.
class CStandIn : public CConfigBase {
public:
    CStandIn(EConfigPage kind, CMainFrame& frame)
        : CConfigBase(ConfigPageTemplate(kind), QString::fromLatin1(ConfigPageTitle(kind)), frame)
    {
    }
    bool SaveData() override { return true; }
};

class ConfigEditorTest : public ConfigSite {
protected:
    QStringList TabsFor(const std::vector<std::string>& units)
    {
        Connect(units);
        CConfigMain editor(*m_frame, [](EConfigPage kind, CMainFrame& frame) { return new CStandIn(kind, frame); });
        // No frame opens this editor, so the test makes the call that places the tabs; before it
        // there would be nothing to count.
        editor.OnInitialUpdate();
        QStringList tabs;
        for (int i = 0; i < editor.Tabs()->count(); ++i)
            tabs << editor.Tabs()->tabText(i);
        return tabs;
    }

    // The codes the unit received from the last request of code on.
    std::vector<std::string> CodesFromLast(size_t unit, const std::string& code) const
    {
        const std::vector<std::string> codes = m_site.RequestCodes(unit);
        // The search runs backwards, and base() of the result points one past the match, so
        // std::prev steps back onto it. For 15 05 15 05 06 and code 15 the result is 15 05 06.
        const auto last = std::find(codes.rbegin(), codes.rend(), code);
        // A code that was never received gives an empty list, which the caller's size check then
        // catches.
        return last == codes.rend() ? std::vector<std::string>()
                                    : std::vector<std::string>(std::prev(last.base()), codes.end());
    }
};

} // namespace

TEST_F(ConfigEditorTest, TabsOfAUnitWithoutOptionalRecords)
{
    EXPECT_EQ(TabsFor({BareUnit()}), (QStringList{"Camera", "Time", "Comms", "History Recording"}));
}

TEST_F(ConfigEditorTest, TabsOfASiteWhereOneUnitHasEverything)
{
    // One unit with a feature is enough for its tab, even when the unit before it has none.
    EXPECT_EQ(
        TabsFor({BareUnit(), SimSite::CompleteUnit("Full")}),
        (QStringList{"Camera", "Time", "Comms", "History Recording", "Alarm Recording", "Register", "Access Control"}));
}

TEST_F(ConfigEditorTest, OneUnitRefusingFailsTheSaveNamingItAndNothingIsReportedSaved)
{
    // The second unit gets a fixed reply to request 15, and the editor reports that reply as a
    // refusal of the camera names.
    Connect({SimSite::CompleteUnit("North"), SimSite::CompleteUnit("South") + R"(, "rawReplies": {"15": ["1501"]})"});
    ASSERT_FALSE(HasFatalFailure());
    CConfigMain* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    PageOf<CConfigCamera>(editor)->NameEdit(1)->setText("Lane");
    CIPAddressCtrl* gateway = PageOf<CConfigComms>(editor)->GatewayCtrl();
    // The gateway edit gives the Comms page something to send, so a missing 81 request means the
    // save stopped before that page.
    gateway->Field(3)->selectAll();
    QTest::keyClicks(gateway->Field(3), "9");

    editor->SaveButton()->click();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The saving of the data failed!\r\n\r\nCamera:\r\nUnit 2: the unit "
                                                   "refused the camera names and captions"});
    // Units are written one after another and nothing is taken back, so the first keeps the new
    // name although the save as a whole failed.
    EXPECT_EQ(UnitCameraName(0, 1, 1, 2), "Lane") << "the first unit took its names";
    EXPECT_FALSE(Requested(0, "81")) << "the pages after the failing one are not saved";
    EXPECT_TRUE(editor->IsModified());

    // Leaving asks, then reads back what the units now hold.
    const size_t before = m_site.RequestCodes(0).size();
    m_boxes.Answer(IDYES);
    editor->CancelButton()->click();
    EXPECT_EQ(m_frame->CurrentForm(), static_cast<unsigned>(IDD_MAIN_VIEW));
    const std::vector<std::string> after = m_site.RequestCodes(0);
    EXPECT_NE(std::find(after.begin() + static_cast<std::ptrdiff_t>(before), after.end(), "88"), after.end());
    std::string name;
    // The first unit took the name before the failure, so reading back must give "Lane" and not
    // the empty name from when the editor opened.
    EXPECT_TRUE(System()->GetCameraName(0, 1, 1, 2, name));
    EXPECT_EQ(name, "Lane");
}

TEST_F(ConfigEditorTest, CommitThenReloadKeepsTheWritesAndAReloadAloneLosesThem)
{
    Connect({SimSite::CompleteUnit("North"), SimSite::CompleteUnit("South")});
    ASSERT_FALSE(HasFatalFailure());
    CConfigMain* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    auto* camera = PageOf<CConfigCamera>(editor);
    camera->NameEdit(1)->setText("Lane");
    // The first answer is for the commit and the second for the reload; the third box only reports
    // the result.
    Save(editor, IDYES, IDYES);
    ASSERT_EQ(m_boxes.Shown().size(), 3u);
    EXPECT_EQ(m_boxes.Shown()[2].text, "All data has been reloaded in the Drovantis.");
    EXPECT_EQ(m_boxes.Shown()[2].icon, MessageIcon::Information);
    // Every unit saves, commits, then reloads.
    for (size_t unit : {0u, 1u}) {
        const std::vector<std::string> codes = CodesFromLast(unit, "15");
        // At least the save and the two requests after it must be there, which also keeps end() -
        // 2 within the list.
        ASSERT_GE(codes.size(), 3u) << unit;
        // The commit 05 has to come before the reload 06, or the reload would bring back flash
        // contents without the new name.
        EXPECT_EQ(std::vector<std::string>(codes.end() - 2, codes.end()), (std::vector<std::string>{"05", "06"}))
            << unit;
    }
    EXPECT_EQ(UnitCameraName(0, 1, 1, 2), "Lane");
    EXPECT_EQ(UnitCameraName(1, 1, 1, 2), "") << "the second unit's names were sent as they were";

    camera->NameEdit(1)->setText("Dock Gate");
    Save(editor, IDNO, IDYES);
    // The first save showed boxes 0 to 2, and box 3 is this save's commit question, so box 4 is
    // the question that follows a No.
    EXPECT_EQ(m_boxes.Shown()[4].text, "Realod the data in the Drovantis?");
    // Shows that the unit did receive the new name; without this the check below would also pass
    // if nothing had been sent.
    EXPECT_NE(Events(0, "camera names").back().find("\"Dock Gate\""), std::string::npos);
    EXPECT_EQ(UnitCameraName(0, 1, 1, 2), "Lane") << "not committed: the reload went back to flash";
}
