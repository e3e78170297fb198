// The configuration editor over pages that record what the editor asks of
// them: its tabs and buttons, the save with its commit and reload questions,
// and the questions and steps of leaving it.
#include "shell/FrameFixture.h"

#include "config/ConfigBase.h"
#include "config/ConfigForms.h"
#include "config/ConfigMain.h"
#include "framework/CommandIds.h"
#include "shell/CameraToolBar.h"
#include "shell/MainToolBar.h"
#include "shell/VideoToolBar.h"
#include "support_gui/ScriptedMessageBoxes.h"

#include <QPushButton>
#include <QTabWidget>

#include <map>

namespace {

// A page that writes each call into a journal and saves as it is told.
class CProbePage : public CConfigBase {
public:
    // The journal is held by reference and shared by the editor's pages, so its order shows the
    // order of calls across them. It must outlive the page.
    CProbePage(const QString& title, CMainFrame& frame, std::vector<std::string>& journal)
        : CConfigBase(0, title, frame)
        , m_journal(journal)
    {
    }

    void OnInitialUpdate() override { Note("init"); }
    bool SaveData() override
    {
        Note("save");
        // Failures of an earlier save are dropped first, so a repeated save reports only its own.
        ClearSaveFailures();
        if (fails) {
            // The unit is counted from zero here, and the editor's message turns 1 into "Unit 2".
            // Returning before SetModified leaves the page's flag as it was.
            Failures().push_back({1, "the unit refused it"});
            return false;
        }
        // Normally clears the flag as a finished save would; staysModified imitates a page that
        // still has something unsaved.
        SetModified(staysModified);
        return true;
    }
    // A false result tells the editor to stop reverting, so the pages after this one get no call.
    bool Revert() override
    {
        Note("revert");
        return revertResult;
    }
    void Change() { SetModified(true); }
    void Unchange() { SetModified(false); }

    bool fails = false;
    bool staysModified = false;
    bool revertResult = true;

private:
    // An entry is the tab title and the call, such as "Camera save".
    void Note(const char* what) { m_journal.push_back(Title().toStdString() + " " + what); }

    std::vector<std::string>& m_journal;
};

class ConfigMainTest : public FrameFixture {
protected:
    // Opens the editor as the frame would, but with probe pages in its tabs. The factory is set
    // before the push because the push asks it for the form.
    void Open()
    {
        StartFrame();
        m_frame->SetFormFactory([this](unsigned form) -> CKVFormView* {
            // Only the editor is built here; for other forms this factory has nothing to give.
            if (form != IDD_CONFIG_MAIN)
                return nullptr;
            return new CConfigMain(*m_frame, [this](EConfigPage kind, CMainFrame& frame) -> CConfigBase* {
                auto* page = new CProbePage(QString::fromLatin1(ConfigPageTitle(kind)), frame, m_journal);
                // Keeps a second pointer so a test can steer a page that the editor holds; nothing
                // here deletes it.
                m_pages[kind] = page;
                return page;
            });
        });
        // The cast gives null both when no form was opened and when it is of another class, so one
        // assertion covers both.
        m_editor = qobject_cast<CConfigMain*>(m_frame->PushFormView(IDD_CONFIG_MAIN, false));
        ASSERT_NE(m_editor, nullptr);
        // Opening has already written the "init" entries; clearing them lets a test expect only
        // the calls it causes.
        m_journal.clear();
    }

    // Puts the caption before the text, so one comparison checks both.
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> shown;
        for (const SMessageBox& box : m_boxes.Shown())
            shown.push_back(box.caption.toStdString() + ": " + box.text.toStdString());
        return shown;
    }

    // True only if all three bars are shown, so a false result means at least one is hidden.
    // isVisibleTo asks about visibility relative to the frame, which does not depend on the frame
    // being on screen.
    bool ToolBarsShown() const
    {
        return m_frame->MainToolBar()->isVisibleTo(m_frame.get()) &&
               m_frame->CameraToolBar()->isVisibleTo(m_frame.get()) &&
               m_frame->VideoToolBar()->isVisibleTo(m_frame.get());
    }

    CScriptedMessageBoxes m_boxes;
    std::vector<std::string> m_journal;
    // Only pages whose tab was placed have an entry. Indexing with another kind would insert a
    // null pointer, so the tests keep to the four tabs that open here.
    std::map<EConfigPage, CProbePage*> m_pages;
    CConfigMain* m_editor = nullptr;
};

} // namespace

TEST_F(ConfigMainTest, OpensOnTheCameraTabAndLeavesAtOnceRevertingEveryPage)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Stops the test if a tab is missing, before the tab at index 3 is read.
    ASSERT_EQ(m_editor->Tabs()->count(), 4);
    EXPECT_EQ(m_editor->Tabs()->tabText(0), "Camera");
    EXPECT_EQ(m_editor->Tabs()->tabText(3), "History Recording");
    EXPECT_EQ(m_editor->Tabs()->currentIndex(), 0);
    EXPECT_FALSE(ToolBarsShown());
    EXPECT_FALSE(m_editor->SaveButton()->isEnabled());
    // The button reads OK while nothing has changed and turns to Cancel with the first
    // modification.
    EXPECT_EQ(m_editor->CancelButton()->text(), "OK");
    // The frame offers neither Print nor Save for the editor.
    EXPECT_FALSE(m_frame->Router().State(ID_FILE_SAVE).enabled);
    EXPECT_FALSE(m_frame->Router().State(ID_FILE_PRINT).enabled);

    m_editor->CancelButton()->click();
    EXPECT_TRUE(m_boxes.Shown().empty());
    // The pages revert in tab order, although none of them was changed.
    EXPECT_EQ(m_journal,
              (std::vector<std::string>{"Camera revert", "Time revert", "Comms revert", "History Recording revert"}));
    EXPECT_EQ(m_frame->CurrentForm(), static_cast<unsigned>(IDD_MAIN_VIEW));
    EXPECT_TRUE(ToolBarsShown());
}

TEST_F(ConfigMainTest, PagesMarkTheEditorModifiedAndOnlyItsSaveClearsIt)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    m_pages[EConfigPage::Time]->Change();
    EXPECT_TRUE(m_editor->SaveButton()->isEnabled());
    EXPECT_EQ(m_editor->CancelButton()->text(), "Cancel");
    m_pages[EConfigPage::Time]->Unchange();
    EXPECT_TRUE(m_editor->SaveButton()->isEnabled()) << "a page's false tells the editor nothing";
    EXPECT_FALSE(m_pages[EConfigPage::Time]->IsModified());

    // A page on its own keeps its flag and tells nobody.
    std::vector<std::string> journal;
    // This page is never placed in an editor, and its own journal keeps its entries out of the one
    // compared below.
    CProbePage alone(QStringLiteral("Alone"), *m_frame, journal);
    alone.Change();
    EXPECT_TRUE(alone.IsModified());

    // A revert that fails stops the pages after it.
    m_pages[EConfigPage::Time]->revertResult = false;
    // The editor still counts as modified, so leaving asks first; without a Yes the reverts would
    // not be reached.
    m_boxes.Answer(IDYES);
    m_editor->CancelButton()->click();
    EXPECT_EQ(m_journal, (std::vector<std::string>{"Camera revert", "Time revert"}));
}

TEST_F(ConfigMainTest, FailedSaveStopsAtThePageNamesTheUnitAndLeavingThenReloads)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Save is disabled until something is modified, and a click on a disabled button does nothing.
    m_pages[EConfigPage::Camera]->Change();
    m_pages[EConfigPage::Time]->fails = true;
    m_editor->SaveButton()->click();
    // Camera saves and Time fails, so Comms and History Recording are not asked at all.
    EXPECT_EQ(m_journal, (std::vector<std::string>{"Camera save", "Time save"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Save Data: The saving of the data failed!\r\n\r\nTime:\r\nUnit 2: the "
                                                "unit refused it"});
    EXPECT_EQ(m_boxes.Shown()[0].icon, MessageIcon::Warning);
    // The Camera page cleared its own flag when it saved, yet the editor stays modified because
    // the save did not get through all the pages.
    EXPECT_TRUE(m_editor->IsModified());
    EXPECT_TRUE(m_editor->SaveButton()->isEnabled());
    EXPECT_TRUE(m_editor->CancelButton()->isEnabled());

    // Leaving asks, No stays; Yes leaves and reloads instead of reverting.
    m_boxes.Answer(IDNO);
    m_editor->CancelButton()->click();
    EXPECT_EQ(m_frame->CurrentForm(), static_cast<unsigned>(IDD_CONFIG_MAIN));
    // The first box was the failed save, so the question about leaving is the one at index 1.
    ASSERT_EQ(m_boxes.Shown().size(), 2u);
    EXPECT_EQ(m_boxes.Shown()[1].text,
              "The site's configuration has changed.\r\nExit without saving the configuration?");
    EXPECT_EQ(m_boxes.Shown()[1].caption, "Site Configuration Changed");
    EXPECT_EQ(m_boxes.Shown()[1].icon, MessageIcon::None);
    // Emptied so that whatever leaving the editor asks of the pages would stand alone in the
    // journal.
    m_journal.clear();
    m_boxes.Answer(IDYES);
    m_editor->CancelButton()->click();
    EXPECT_EQ(m_frame->CurrentForm(), static_cast<unsigned>(IDD_MAIN_VIEW));
    EXPECT_TRUE(m_journal.empty()) << "no page reverts after a save";
}

TEST_F(ConfigMainTest, SaveOffersCommitThenReloadOrReloadAlone)
{
    // The answers are given in the order of the questions; boxes lists what must appear, notices
    // included.
    struct Case {
        const char* what;
        std::vector<int> answers;
        std::vector<std::string> boxes;
    };
    const std::string saved =
        "Save Data: All data has beed saved to the system successfully.\r\nCommit the data to flash?";
    const std::string committed = "Commit Data: All data has beed committed to Flash on the system successfully.\r\n"
                                  "Reload the data to make it take effect?";
    const std::string reloadAlone = "Reload Data: Realod the data in the Drovantis?";
    const std::string reloaded = "Reload Data: All data has been reloaded in the Drovantis.";
    // The first answer decides the second question: after Yes it is the reload offered with the
    // commit notice, after No the reload alone. With No then Yes the boxes are the save, the
    // reload question and the reloaded notice; a No to the reload ends the row after two boxes.
    const std::vector<Case> cases = {
        {"commit and reload", {IDYES, IDYES}, {saved, committed, reloaded}},
        {"commit only", {IDYES, IDNO}, {saved, committed}},
        {"reload without a commit", {IDNO, IDYES}, {saved, reloadAlone, reloaded}},
        {"neither", {IDNO, IDNO}, {saved, reloadAlone}},
    };
    ASSERT_NO_FATAL_FAILURE(Open());
    for (const Case& c : cases) {
        // The previous round left the editor unmodified with Save disabled, so each round needs a
        // fresh change before the click.
        m_pages[EConfigPage::Comms]->Change();
        m_journal.clear();
        for (int answer : c.answers)
            m_boxes.Answer(answer);
        // The list of boxes grows over all rounds, so the number shown so far is noted and that
        // many are cut off the front.
        const size_t before = m_boxes.Shown().size();
        m_editor->SaveButton()->click();
        std::vector<std::string> shown = Boxes();
        shown.erase(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(before));
        EXPECT_EQ(shown, c.boxes) << c.what;
        // Only Comms was changed, but a save goes through every page in tab order.
        EXPECT_EQ(m_journal,
                  (std::vector<std::string>{"Camera save", "Time save", "Comms save", "History Recording save"}))
            << c.what;
        EXPECT_FALSE(m_editor->IsModified()) << c.what;
        EXPECT_FALSE(m_editor->SaveButton()->isEnabled()) << c.what;
        EXPECT_EQ(m_editor->CancelButton()->text(), "OK") << c.what;
    }
    // The last case answers No twice, so the final box is still the question about reloading
    // alone.
    EXPECT_EQ(m_boxes.Shown().back().icon, MessageIcon::Question);

    // A page that stays modified keeps Save available.
    m_pages[EConfigPage::Time]->staysModified = true;
    m_pages[EConfigPage::Time]->Change();
    // The two No answers let the save finish without commit or reload, so only the page's own flag
    // can keep Save available.
    m_boxes.Answer(IDNO);
    m_boxes.Answer(IDNO);
    m_editor->SaveButton()->click();
    EXPECT_TRUE(m_editor->SaveButton()->isEnabled());
    EXPECT_EQ(m_editor->CancelButton()->text(), "Cancel");
}

// Logs on as a listed user and tries to open the editor through the real form factory. A refusal
// shows as a null form, with the main view still current.
TEST_F(ConfigMainTest, TheFrameOpensTheEditorOnlyForTheConfigurationRight)
{
    CPasswordListData users;
    users.ParseLine("ann\t11\tpw", '\t');
    // The list is saved before the frame exists, so that the logon finds the user in it.
    ASSERT_TRUE(users.Save());
    // A new frame is made here instead of the fixture's usual start, so that it logs on with the
    // name and password given on the next line.
    m_frame = std::make_unique<CMainFrame>();
    m_frame->SetCommandLineOptions("ann", "pw", "", "", "", "", "", "", "", "", "", "", "", "");
    m_frame->show();
    m_frame->PushFormView(IDD_MAIN_VIEW, false);
    // Without this check a failed logon could also explain why the editor does not open.
    ASSERT_TRUE(m_frame->IsLoggedOn());
    m_frame->SetFormFactory([this](unsigned form) { return CreateConfigForm(*m_frame, form); });
    EXPECT_EQ(m_frame->PushFormView(IDD_CONFIG_MAIN, false), nullptr);
    EXPECT_EQ(m_frame->CurrentForm(), static_cast<unsigned>(IDD_MAIN_VIEW));
}
