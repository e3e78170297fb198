/*
 * Drives the user list form through a real main frame, with mouse clicks, typed keys and message
 * boxes answered from a script. The fixture saves three users to a temporary home, then a test
 * logs on, opens the form and selects rows. Edits pass through three places: the fields of the
 * form, the list in the frame's Users(), and the file. Leaving a row may move the fields into the
 * list, and OK may move the list into the file, each after a question. Answers must therefore be
 * queued before the click that raises the question.
 */
#include "shell/PasswordList.h"

#include "controls/TumbixListCtrl.h"
#include "framework/CommandIds.h"
#include "framework/StringTable.h"
#include "shell/MainFrame.h"
#include "shell/MainToolBar.h"
#include "shell/VideoToolBar.h"
#include "support/TempHome.h"
#include "support_gui/ScriptedMessageBoxes.h"
#include "support_gui/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Rows and list indexes agree throughout: ann is 0, bob is 1, cid is 2, and a new user takes 3.
class PasswordListTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The rights are sums of bits: ann's 5 is viewing 1 and configuration 4, bob's 15 is all
        // four, cid's 3 is viewing 1 and site list 2. Only bob has the 8 for editing users, which
        // several tests rely on. The save must come before a frame logs on, since the log-on
        // checks against this file.
        CPasswordListData users;
        users.ParseLine("ann\t5\tsecret", '\t');
        users.ParseLine("bob\t15\tpw", '\t');
        users.ParseLine("cid\t3\tx", '\t');
        ASSERT_TRUE(users.Save());
    }

    // The frame logged on as the user, showing the main view.
    void StartFrame(const std::string& user, const std::string& password)
    {
        m_frame = std::make_unique<CMainFrame>();
        m_frame->SetCommandLineOptions(user, password, "", "", "", "", "", "", "", "", "", "", "", "");
        m_frame->resize(900, 600);
        m_frame->show();
        m_frame->PushFormView(IDD_MAIN_VIEW, false);
        // A failed ASSERT leaves only this helper, not the test that called it, so OpenAsEditor
        // asks for the log-on again before it goes on.
        ASSERT_TRUE(m_frame->IsLoggedOn());
    }

    CPasswordList* Open()
    {
        // The cast gives null both when the frame refuses the form and when it returns another
        // kind, so callers test the result first.
        auto* form = qobject_cast<CPasswordList*>(m_frame->PushFormView(IDD_PASSWORD_LIST, false));
        if (form) {
            // Clicks are aimed at row rectangles, so the form is handed out only once it has been
            // painted.
            EXPECT_TRUE(WaitUntil([&] { return form->FirstPaintDone(); }));
        }
        return form;
    }

    // The form, opened by bob, who holds every right.
    CPasswordList* OpenAsEditor()
    {
        StartFrame("bob", "pw");
        return m_frame->IsLoggedOn() ? Open() : nullptr;
    }

    // Clicks the row and waits until the form has heard of it: the row is
    // shown, or a message box was asked.
    static void Click(CPasswordList* form, int row, size_t boxesBefore, const CScriptedMessageBoxes& boxes)
    {
        // The click goes to the viewport, the part of a scrolling widget that holds the rows and
        // receives their mouse events.
        const QRect rect = form->List()->GetItemRect(row);
        QTest::mouseClick(form->List()->viewport(), Qt::LeftButton, {}, rect.center());
        // Either outcome ends the wait, because a row with unsaved edits raises a question before
        // the selection moves. A test that expects a question must then wait for the selection
        // itself.
        EXPECT_TRUE(WaitUntil([&] { return form->SelectedIndex() == row || boxes.Shown().size() > boxesBefore; }));
    }
    // The number of boxes is taken before the click; taken afterwards, a box raised at once would
    // not count as new.
    void Click(CPasswordList* form, int row) { Click(form, row, m_boxes.Shown().size(), m_boxes); }

    // Reads the disk into a list of its own, so that a test can tell what was saved from what the
    // frame merely holds in memory.
    static CPasswordListData FromFile()
    {
        CPasswordListData users;
        users.Load();
        return users;
    }

    static std::string Name(const CPasswordListData& users, int index)
    {
        std::string name;
        users.GetUserName(index, name);
        return name;
    }

    QMenu* ViewMenu() const
    {
        // Menus are matched by their text, which includes the ampersand that marks the shortcut
        // letter.
        for (QAction* action : m_frame->menuBar()->actions())
            if (action->text() == "&View")
                return action->menu();
        return nullptr;
    }

    // Members are destroyed in reverse order, so the frame goes first, while the scripted boxes
    // and the temporary home it may use still exist.
    TempHome m_home;
    CScriptedMessageBoxes m_boxes;
    std::unique_ptr<CMainFrame> m_frame;
};

// ann's 5 lacks the 8 for editing users. Both ways of making the form must refuse, and the stack
// must still hold just the main view.
TEST_F(PasswordListTest, OnlyAUserWhoMayEditUsersOpensTheForm)
{
    StartFrame("ann", "secret");
    EXPECT_EQ(m_frame->PushFormView(IDD_PASSWORD_LIST, false), nullptr);
    EXPECT_EQ(m_frame->CreateFormView(IDD_PASSWORD_LIST, false), nullptr);
    EXPECT_EQ(m_frame->FormStack().size(), 1u);
    EXPECT_EQ(m_frame->CurrentForm(), IDD_MAIN_VIEW);
}

TEST_F(PasswordListTest, ListsUsersWithTheirRightsAndNoPasswords)
{
    CPasswordList* form = OpenAsEditor();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(m_frame->MainToolBar()->isVisible());
    EXPECT_FALSE(m_frame->VideoToolBar()->isVisible());

    CTumbixListCtrl* list = form->List();
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetItemText(0, 0), "ann");
    EXPECT_EQ(list->GetItemText(0, 1), "Viewing, Edit Configuration");
    EXPECT_EQ(list->GetItemText(1, 1), "Viewing, Edit Site List, Edit Configuration, Edit User List");
    for (int row = 0; row < 3; ++row)
        for (const char* password : {"secret", "pw"})
            EXPECT_FALSE(list->GetItemText(row, 1).contains(password));
    // No row is selected yet, so there is nobody to delete or rename, while adding a user is
    // already possible.
    EXPECT_FALSE(form->DeleteUserButton()->isEnabled());
    EXPECT_FALSE(form->UserNameEdit()->isEnabled());
    EXPECT_TRUE(form->NewUserButton()->isEnabled());

    Click(form, 0);
    EXPECT_EQ(form->UserNameEdit()->text(), "ann");
    EXPECT_EQ(form->PasswordEdit()->text(), "secret");
    // text() returns the real password whatever the echo mode; the mode is what hides it on the
    // screen.
    EXPECT_EQ(form->PasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(form->RightBox(RIGHT_VIEWING)->isChecked());
    // The viewing right is ticked and locked, so a user cannot be left without it here.
    EXPECT_FALSE(form->RightBox(RIGHT_VIEWING)->isEnabled());
    EXPECT_FALSE(form->RightBox(RIGHT_EDIT_SITE_LIST)->isChecked());
    EXPECT_TRUE(form->RightBox(RIGHT_EDIT_CONFIGURATION)->isChecked());
    EXPECT_TRUE(form->DeleteUserButton()->isEnabled());

    // While the form is installed the View menu offers no police files.
    QMenu* view = ViewMenu();
    ASSERT_NE(view, nullptr);
    // The menu is not opened in the test, so its signal is sent by hand to let the frame update
    // the entries as it would before showing them.
    emit view->aboutToShow();
    // The action is looked up by its object name, the word "command" followed by the id.
    auto* police = m_frame->findChild<QAction*>(QStringLiteral("command%1").arg(ID_SAVE_POLICE_FILES));
    ASSERT_NE(police, nullptr);
    EXPECT_FALSE(police->isVisible());
    EXPECT_TRUE(m_boxes.Shown().empty());

    form->CancelButton()->click();
    EXPECT_EQ(m_frame->CurrentForm(), IDD_MAIN_VIEW);
    EXPECT_TRUE(m_frame->MainToolBar()->isVisible());
    // Nor does the main view: police downloads are not offered.
    emit view->aboutToShow();
    EXPECT_FALSE(police->isVisible());
}

TEST_F(PasswordListTest, NewUserIsAddedOnlyWhenSaved)
{
    // No first: the list in the file stays as it was for the second round.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        // The script keeps the boxes of both rounds, so this count is the index of the first box
        // of the current round.
        const size_t before = m_boxes.Shown().size();
        CPasswordList* form = OpenAsEditor();
        ASSERT_NE(form, nullptr);
        form->NewUserButton()->click();
        // The new row is selected at once, but it exists only in the form: after No the frame
        // still has three users.
        EXPECT_EQ(form->SelectedIndex(), 3);
        QTest::keyClicks(form->UserNameEdit(), "dee");
        QTest::keyClicks(form->PasswordEdit(), "new");
        QTest::mouseClick(form->RightBox(RIGHT_EDIT_SITE_LIST), Qt::LeftButton);
        m_boxes.Answer(answer);
        Click(form, 2);
        ASSERT_EQ(m_boxes.Shown().size(), before + 1);
        EXPECT_EQ(m_boxes.Shown()[before].textId, unsigned(IDS_SAVE_USER));
        // The click returned when the question appeared; the move to cid follows only after the
        // answer.
        ASSERT_TRUE(WaitUntil([&] { return form->SelectedIndex() == 2; }));
        EXPECT_EQ(form->UserNameEdit()->text(), "cid");

        CPasswordListData& users = m_frame->Users();
        if (answer == IDYES) {
            ASSERT_EQ(users.GetCount(), 4);
            uint32_t rights = 0;
            users.GetRights(3, rights);
            // Only the site list box was clicked, so the viewing right came with the new user: 1 |
            // 2 gives 3.
            EXPECT_EQ(rights, uint32_t(RIGHT_VIEWING | RIGHT_EDIT_SITE_LIST));
            EXPECT_EQ(Name(users, 3), "dee");
            EXPECT_EQ(form->List()->GetItemText(3, 0), "dee");
            EXPECT_TRUE(form->ListChanged());
            // Written on OK and Yes, readable by the log-on.
            m_boxes.Answer(IDYES);
            form->OkButton()->click();
            EXPECT_EQ(m_frame->CurrentForm(), IDD_MAIN_VIEW);
            EXPECT_TRUE(FromFile().CheckUser("dee", "new", rights));
        } else {
            EXPECT_EQ(users.GetCount(), 3);
            EXPECT_FALSE(form->ListChanged());
        }
        // Destroys this round's frame before the next is built. Otherwise the new one would be
        // constructed while the old still lived, as the pointer is replaced only afterwards.
        m_frame.reset();
    }
}

// Before, the focus stayed on the button after New User, so the name typed
// next went nowhere.
TEST_F(PasswordListTest, NewUserPutsTheFocusInUserName)
{
    CPasswordList* form = OpenAsEditor();
    ASSERT_NE(form, nullptr);
    m_frame->activateWindow();
    // A widget has the keyboard focus only in an active window, so without this wait focusWidget()
    // could be null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    form->NewUserButton()->setFocus(Qt::TabFocusReason);
    // The button is pressed from the keyboard, so the focus starts on it and has to be moved by
    // the form.
    QTest::keyClick(form->NewUserButton(), Qt::Key_Space);
    EXPECT_EQ(form->SelectedIndex(), 3);
    EXPECT_EQ(QApplication::focusWidget(), form->UserNameEdit());
    // The keys go to whatever has the focus, not to the field by name, which is what a person
    // typing would get.
    QTest::keyClicks(QApplication::focusWidget(), "dee");
    EXPECT_EQ(form->UserNameEdit()->text(), "dee");
    EXPECT_TRUE(form->grab().save(QDir::temp().filePath(QStringLiteral("kelmview-new-user.png"))));
}

TEST_F(PasswordListTest, DeletingANewUserDeletesNothing)
{
    CPasswordList* form = OpenAsEditor();
    ASSERT_NE(form, nullptr);
    // ann is shown before the new user is started, so a delete that used the earlier selection
    // would remove her and the count would fall to 2.
    Click(form, 0);
    form->NewUserButton()->click();
    form->DeleteUserButton()->click();
    EXPECT_EQ(m_frame->Users().GetCount(), 3);
    EXPECT_EQ(form->SelectedIndex(), -1);
    EXPECT_FALSE(form->ListChanged());
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(PasswordListTest, OkWithoutSavingKeepsTheFileAndTheEditedList)
{
    CPasswordList* form = OpenAsEditor();
    ASSERT_NE(form, nullptr);
    Click(form, 0);
    form->DeleteUserButton()->click();
    ASSERT_EQ(form->List()->GetItemCount(), 2);
    // Cancel answers the save question without leaving: the form stays open and the deletion stays
    // in the list, ready for the second OK.
    m_boxes.Answer(IDCANCEL);
    form->OkButton()->click();
    EXPECT_EQ(m_frame->CurrentForm(), IDD_PASSWORD_LIST);
    m_boxes.Answer(IDNO);
    form->OkButton()->click();
    ASSERT_EQ(m_boxes.Shown().size(), 2u);
    EXPECT_EQ(m_boxes.Shown()[1].textId, unsigned(IDS_SAVE_USER_LIST));
    EXPECT_EQ(m_boxes.Shown()[1].buttons, MessageButtons::YesNoCancel);
    EXPECT_EQ(m_frame->CurrentForm(), IDD_MAIN_VIEW);
    // No leaves the two stores apart: the file still has three users, the frame's list has two.
    // Opening the form again shows the frame's list, so bob is now in row 0.
    EXPECT_EQ(FromFile().GetCount(), 3);

    form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->List()->GetItemCount(), 2);
    EXPECT_EQ(form->List()->GetItemText(0, 0), "bob");
}

TEST_F(PasswordListTest, CancelDiscardsChangesByReadingTheFileBack)
{
    CPasswordList* form = OpenAsEditor();
    ASSERT_NE(form, nullptr);
    // Two kinds of change are made, a deletion already in the list and a name still in the fields,
    // since each has a discard question of its own.
    Click(form, 2);
    form->DeleteUserButton()->click();
    Click(form, 0);
    QTest::keyClicks(form->UserNameEdit(), "x");
    // No to discarding the user's data: the form stays.
    m_boxes.Answer(IDNO);
    form->CancelButton()->click();
    EXPECT_EQ(m_frame->CurrentForm(), IDD_PASSWORD_LIST);
    // One Yes for the user in the fields, then one for the list. With the No before them that
    // makes three boxes, and the two checked below are at 1 and 2.
    m_boxes.Answer(IDYES);
    m_boxes.Answer(IDYES);
    form->CancelButton()->click();
    ASSERT_EQ(m_boxes.Shown().size(), 3u);
    EXPECT_EQ(m_boxes.Shown()[1].textId, unsigned(IDS_DISCARD_USER));
    EXPECT_EQ(m_boxes.Shown()[2].textId, unsigned(IDS_DISCARD_USER_LIST));
    EXPECT_EQ(m_frame->CurrentForm(), IDD_MAIN_VIEW);
    // The deleted cid is back and ann has her old name, so the list was filled again from the
    // file.
    ASSERT_EQ(m_frame->Users().GetCount(), 3);
    EXPECT_EQ(Name(m_frame->Users(), 0), "ann");
    EXPECT_EQ(Name(m_frame->Users(), 2), "cid");
}

TEST_F(PasswordListTest, TheLastUserWhoMayEditUsersStays)
{
    CPasswordList* form = OpenAsEditor();
    ASSERT_NE(form, nullptr);
    // bob alone holds the right to edit users. Without him nobody could open this form, so the
    // delete is answered with a box and removes nothing.
    Click(form, 1);
    form->DeleteUserButton()->click();
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_frame->Users().GetCount(), 3);

    QTest::mouseClick(form->RightBox(RIGHT_EDIT_USER_LIST), Qt::LeftButton);
    m_boxes.Answer(IDYES);
    Click(form, 0);
    // Click may return after the save question alone. The refusal follows it, making three boxes
    // with the one from the delete, and only then is the selection settled.
    ASSERT_TRUE(WaitUntil([&] { return m_boxes.Shown().size() == 3u; }));
    EXPECT_EQ(form->SelectedIndex(), 1);
    EXPECT_EQ(form->UserNameEdit()->text(), "bob");
    uint32_t rights = 0;
    m_frame->Users().GetRights(1, rights);
    EXPECT_EQ(rights, uint32_t(RIGHT_ALL));

    // With the right handed to ann first, bob may go.
    QTest::mouseClick(form->RightBox(RIGHT_EDIT_USER_LIST), Qt::LeftButton);
    // The No moves on to ann without storing anything for bob. Ticking the box there and answering
    // Yes raises her rights from 5 to 13, so the list has a second editor before bob is deleted.
    m_boxes.Answer(IDNO);
    Click(form, 0);
    QTest::mouseClick(form->RightBox(RIGHT_EDIT_USER_LIST), Qt::LeftButton);
    m_boxes.Answer(IDYES);
    Click(form, 1);
    ASSERT_TRUE(WaitUntil([&] { return form->SelectedIndex() == 1; }));
    form->DeleteUserButton()->click();
    ASSERT_EQ(m_frame->Users().GetCount(), 2);
    // bob's place is taken by the user after him, so cid moves from index 2 to 1.
    EXPECT_EQ(Name(m_frame->Users(), 1), "cid");
}

TEST_F(PasswordListTest, AUserNeedsANameOfTheirOwn)
{
    // A new user, and an existing one renamed, the same way. A name that
    // differs only in case is a name of its own, as the log-on compares.
    struct SCase {
        const char* name;
        bool newUser;
        QString typed;
        bool stored;
    };
    // The accepted case has to stay last: it saves a fourth user to the file, while the refused
    // ones leave the three users that the next round starts from.
    const SCase cases[] = {
        {"new user without a name", true, "", false},           {"new user of blanks", true, "  ", false},
        {"new user named as another", true, "ann", false},      {"user renamed as another", false, "cid", false},
        {"new user named in other letters", true, "Ann", true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPasswordList* form = OpenAsEditor();
        ASSERT_NE(form, nullptr);
        if (c.newUser) {
            form->NewUserButton()->click();
        } else {
            Click(form, 0);
            form->UserNameEdit()->clear();
        }
        // This is 3 for a new user and 0 for the renamed ann; a refusal must leave the form on
        // that same row.
        const int selected = form->SelectedIndex();
        QTest::keyClicks(form->UserNameEdit(), c.typed);
        QTest::keyClicks(form->PasswordEdit(), "pw2");
        const size_t before = m_boxes.Shown().size();
        // Two answers are queued because OK raises two boxes either way: the question for the
        // user, then the refusal or, for a good name, the question for the whole list.
        m_boxes.Answer(IDYES);
        m_boxes.Answer(IDYES);
        form->OkButton()->click();
        if (c.stored) {
            EXPECT_EQ(m_frame->CurrentForm(), IDD_MAIN_VIEW);
            ASSERT_EQ(FromFile().GetCount(), 4);
            EXPECT_EQ(Name(FromFile(), 3), "Ann");
            continue;
        }
        // The save question, then the refusal; the form stays on the user.
        ASSERT_EQ(m_boxes.Shown().size(), before + 2);
        EXPECT_EQ(m_boxes.Shown()[before].textId, unsigned(IDS_SAVE_USER));
        EXPECT_EQ(m_boxes.Shown()[before + 1].icon, MessageIcon::Warning);
        EXPECT_EQ(m_frame->CurrentForm(), IDD_PASSWORD_LIST);
        EXPECT_EQ(form->SelectedIndex(), selected);
        EXPECT_EQ(form->UserNameEdit()->text(), c.typed);
        ASSERT_EQ(m_frame->Users().GetCount(), 3);
        // For the renaming case this shows that ann was not changed to cid before the name was
        // refused.
        EXPECT_EQ(Name(m_frame->Users(), 0), "ann");
        m_frame.reset();
    }
}

// In the file a TAB separates the fields and a line break ends the user, so either one inside a
// name or password would break the line when it is read back.
TEST_F(PasswordListTest, FieldsRefuseTabsAndLineBreaks)
{
    CPasswordList* form = OpenAsEditor();
    ASSERT_NE(form, nullptr);
    Click(form, 0);
    for (QLineEdit* edit : {form->UserNameEdit(), form->PasswordEdit()}) {
        edit->clear();
        // Inserted text is refused as a whole, not stripped: "a\tb" leaves the field empty instead
        // of giving "ab", so "ok" stands alone at the end.
        edit->insert("a\tb");
        edit->insert("c\nd");
        edit->insert("ok");
        EXPECT_EQ(edit->text(), "ok");
    }
}

} // namespace
