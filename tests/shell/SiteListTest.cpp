// The site list form on the frame, through its widgets: editing sites and
// units, leaving with or without saving, connecting (chosen, at once, and
// automatic) to simulated units, the auto-test mode and the customer filter.
#include "FrameFixture.h"

#include "controls/CheckControl.h"
#include "controls/CheckList.h"
#include "controls/GetIPAddress.h"
#include "controls/IPAddressCtrl.h"
#include "controls/TumbixListCtrl.h"
#include "framework/CommandIds.h"
#include "framework/StringTable.h"
#include "framework/WindowMessage.h"
#include "platform/DataRoot.h"
#include "platform/DateTime.h"
#include "platform/TcpSocket.h"
#include "platform/WholeFile.h"
#include "protocol/UnitDirectory.h"
#include "shell/Connecting.h"
#include "shell/EmptyMainView.h"
#include "shell/MainFrame.h"
#include "shell/MainToolBar.h"
#include "shell/PasswordListData.h"
#include "shell/SiteList.h"
#include "site/common/IPv4Text.h"
#include "site/settings/Registry.h"
#include "site/sitelist/SiteUnitDirectory.h"
#include "support/SimSite.h"
#include "support/TempHome.h"
#include "support_gui/ModalDriver.h"
#include "support_gui/ScriptedMessageBoxes.h"
#include "support_gui/WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// One unit of a test site, with its address as dotted text. It has no port, because AddSite gives
// each unit port 5200.
struct SUnit {
    std::string address;
    bool enabled;
};

// Runs the site list form on a real frame and works it through its widgets. Message boxes are
// answered from m_boxes and modal dialogs by m_driver. Both answers have to be queued before the
// click that opens the box or dialog, because that click returns only when it is closed.
class SiteListTest : public FrameFixture {
protected:
    // The list held by the frame, which the form edits too. What the form stores can be read here
    // at once, while the file changes only on a save.
    CSiteListData& Sites() { return m_frame->SiteList(); }

    // Adds a site and sorts the list. The type is 1 for Dialup, 2 for Network and 3 for Pellorin.
    // Because of the sort, an index follows the names and not the order of the calls, so Acme
    // added after Zeta still comes first.
    void AddSite(const std::string& customer, const std::string& site, int type, const std::vector<SUnit>& units,
                 const std::string& phone = "")
    {
        CSiteListData& sites = Sites();
        ASSERT_TRUE(sites.AddSite());
        // The setters take no index: they act on the current site, which is the new one after
        // AddSite.
        sites.SetCustomer(customer);
        sites.SetSite(site);
        sites.SetConnectionType(type);
        sites.SetSystemPhone(phone);
        std::vector<uint32_t> addresses, ports;
        std::vector<bool> enabled;
        for (const SUnit& unit : units) {
            addresses.push_back(ConvertAddressText(unit.address));
            ports.push_back(5200);
            enabled.push_back(unit.enabled);
        }
        // The three vectors go together by index, so each unit must add one entry to all of them.
        sites.SetUnits(addresses, ports, enabled, "op", "secret");
        sites.Sort();
    }

    // A network site of the simulated units.
    void AddSimSite(const std::string& customer, const std::string& site)
    {
        std::vector<SUnit> units;
        for (const IUnitDirectory::Endpoint& unit : m_sim.Directory().units)
            units.push_back({FormatIPv4(unit.address), true});
        // AddSite stores port 5200 for each unit, but the simulated units listen on ports of their
        // own. The units are therefore set a second time below, with the endpoints from the
        // directory.
        AddSite(customer, site, 2, units);
        CSiteListData& sites = Sites();
        // The sort in AddSite may have moved the site, so it is looked up by name and made current
        // before its units are replaced.
        sites.SetCurrentSite(sites.FindSite(customer, site));
        std::vector<uint32_t> addresses, ports;
        for (const IUnitDirectory::Endpoint& unit : m_sim.Directory().units) {
            addresses.push_back(unit.address);
            ports.push_back(unit.port);
        }
        sites.SetUnits(addresses, ports, std::vector<bool>(addresses.size(), true), "op", "pw");
    }

    // Saves the list, then pushes the form and waits for its rows.
    CSiteList* Open(bool connect, bool autoTest = false)
    {
        // Writes the list in memory over the file. A test that prepares the file itself must call
        // Push instead, or its file would be lost here.
        EXPECT_TRUE(Sites().Save());
        auto* form = new CSiteList(*m_frame);
        // Both modes are set before the push, since the form shows itself in the mode it has by
        // then.
        form->SetConnectMode(connect);
        if (autoTest)
            form->SetAutoTestMode(true, &m_autoTestWindow);
        return Push(form);
    }

    // Pushes the form and waits for the list to have columns, as a click on a row before that
    // would have nothing to hit. It suits only a form that stays long enough to be looked at; one
    // that leaves by itself at once is pushed on the frame directly.
    CSiteList* Push(CSiteList* form)
    {
        m_frame->PushView(form, IDD_SITE_LIST, false);
        EXPECT_TRUE(WaitUntil([&] { return form->List()->GetColumnCount() > 0; }));
        return form;
    }

    // Finds the middle of a cell by adding up the widths of the columns to its left. With the row
    // starting at 0 and widths of 50 and 100, column 1 gives 0 + 50 + 100 / 2 = 100.
    static QPoint Cell(const CTumbixListCtrl* list, int row, int column)
    {
        const QRect bounds = list->GetItemRect(row);
        int x = bounds.left();
        for (int c = 0; c < column; ++c)
            x += list->GetColumnWidth(c);
        return {x + list->GetColumnWidth(column) / 2, bounds.center().y()};
    }

    // Column 1 is the default because a click there only chooses the row. In auto-test mode a
    // click in column 0 also changes the row's tick, so tests that want that pass 0.
    static void ClickRow(CSiteList* form, int row, int column = 1)
    {
        QTest::mouseClick(form->List()->viewport(), Qt::LeftButton, {}, Cell(form->List(), row, column));
        QCoreApplication::processEvents();
    }

    // Clicks a unit's tick box, or its text 20 pixels right of the box. The text selects the unit
    // and leaves its tick alone.
    static void ClickUnit(CSiteList* form, int index, bool onBox = false)
    {
        // The list shows with the site: let the layout place it first.
        QCoreApplication::processEvents();
        CCheckControl* control = form->Systems()->Control();
        const QRect box = control->BoxRect(*form->Systems()->GetItem(index), index - control->TopIndex());
        QTest::mouseClick(control->viewport(), Qt::LeftButton, {},
                          onBox ? box.center() : QPoint(box.right() + 20, box.center().y()));
        // The list hands its message on to the form: two posts.
        QTest::qWait(20);
    }

    // The texts hold the number, address and port of each unit, so comparing them checks the order
    // and the numbering together.
    static QStringList Units(const CSiteList* form)
    {
        QStringList texts;
        for (int i = 0; i < form->Systems()->GetCount(); ++i)
            texts << form->Systems()->GetItem(i)->text;
        return texts;
    }

    // The tick states in list order, 1 for ticked and 0 for not, to be compared beside Units.
    static std::vector<int> Ticks(const CSiteList* form)
    {
        std::vector<int> ticks;
        for (int i = 0; i < form->Systems()->GetCount(); ++i)
            ticks.push_back(form->Systems()->GetCheck(i));
        return ticks;
    }

    // The texts of one column from top to bottom. Only rows in the list count, so with a customer
    // filter the result is shorter than the site list.
    static QStringList Column(const CSiteList* form, int column)
    {
        QStringList texts;
        for (int row = 0; row < form->List()->GetItemCount(); ++row)
            texts << form->List()->GetItemText(row, column);
        return texts;
    }

    // Chooses a connection type as a user would. QComboBox sends activated only for a choice made
    // by the user, not for setCurrentIndex, so the signal is emitted by hand.
    static void ChooseType(CSiteList* form, const char* text)
    {
        QComboBox* box = form->ConnectionTypeBox();
        const int index = box->findText(text);
        ASSERT_GE(index, 0);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // The address dialog of the next unit command, answered with OK.
    void AnswerAddress(const char* const (&fields)[4], const char* port = nullptr)
    {
        // The answer runs after this function has returned. The capture copies the four pointers
        // but not the texts, so callers must pass strings that live on, such as literals.
        m_driver.Then([fields, port](QWidget* dialog) {
            auto* address = qobject_cast<CGetIPAddress*>(dialog);
            ASSERT_NE(address, nullptr);
            for (int i = 0; i < 4; ++i) {
                // Typing adds to what a field holds, so each one is emptied first.
                address->AddressCtrl()->Field(i)->clear();
                QTest::keyClicks(address->AddressCtrl()->Field(i), fields[i]);
            }
            // Without a port the dialog's own value stays, which is why a new unit comes out with
            // 5200.
            if (port) {
                address->PortEdit()->clear();
                QTest::keyClicks(address->PortEdit(), port);
            }
            address->OkButton()->click();
            // If OK did not close the dialog, it is closed here; otherwise its modal loop would go
            // on and the test would hang in the click that opened it.
            if (address->isVisible())
                address->reject();
        });
    }

    // The text ids of the boxes shown since the start of the test, oldest first. The list is not
    // emptied between steps, so a test compares with everything asked so far.
    std::vector<unsigned> ShownTexts() const
    {
        std::vector<unsigned> ids;
        for (const SMessageBox& box : m_boxes.Shown())
            ids.push_back(box.textId);
        return ids;
    }

    CScriptedMessageBoxes m_boxes;
    CModalDriver m_driver;
    // m_home belongs to the base class and so is constructed before this member, which needs its
    // path.
    SimSite m_sim{m_home.Path()};
    // Stands in for the window that is told to start the auto test. A test puts a CMessageMap on
    // it to count the messages.
    QObject m_autoTestWindow;
};

} // namespace

// Follows one new site from the typed fields to the sorted rows, and then through the question on
// leaving into the file.
TEST_F(SiteListTest, NewSiteWithAUnitIsStoredSortedAndOkWritesTheFile)
{
    StartFrame();
    // Zeta is there first, so that Acme has to be sorted in front of it when it is stored.
    AddSite("Zeta", "Z1", 2, {{"10.0.0.9", true}});
    CSiteList* form = Open(false);
    EXPECT_FALSE(m_frame->MainToolBar()->isVisible());
    EXPECT_TRUE(form->OkButton()->isVisible());
    EXPECT_FALSE(form->ConnectButton()->isVisible());
    EXPECT_FALSE(form->SaveSiteButton()->isEnabled());
    EXPECT_FALSE(form->SiteEdit()->isEnabled());
    EXPECT_EQ(Column(form, 1), QStringList{"Z1"});
    EXPECT_EQ(form->PasswordEdit()->echoMode(), QLineEdit::Password);

    form->NewSiteButton()->click();
    EXPECT_TRUE(form->SaveSiteButton()->isEnabled());
    EXPECT_TRUE(form->SiteEdit()->isEnabled());
    EXPECT_FALSE(form->EditSiteButton()->isEnabled());
    // A customer typed in the box joins its list when the box loses the focus.
    QTest::keyClicks(form->CustomerBox()->lineEdit(), "Acme");
    // The event is sent straight to the line edit, so this step does not depend on the window
    // system moving the focus.
    QFocusEvent focusOut(QEvent::FocusOut);
    QCoreApplication::sendEvent(form->CustomerBox()->lineEdit(), &focusOut);
    EXPECT_GE(form->CustomerBox()->findText("Acme"), 0);
    QTest::keyClicks(form->SiteEdit(), "North");
    form->AddressEdit()->setPlainText("1 Dock Road\nPort Town");
    ChooseType(form, "Dialup");
    EXPECT_TRUE(form->SystemPhoneEdit()->isVisible());
    EXPECT_FALSE(form->RelaySiteEdit()->isVisible());
    QTest::keyClicks(form->SystemPhoneEdit(), "0123");
    QTest::keyClicks(form->UserNameEdit(), "op");
    QTest::keyClicks(form->PasswordEdit(), "s3cret");
    AnswerAddress({"10", "1", "2", "3"});
    form->NewUnitButton()->click();
    // Shows that the address dialog really opened and was answered; without it the queued answer
    // would still be waiting.
    EXPECT_EQ(m_driver.Handled(), 1);
    EXPECT_EQ(Units(form), QStringList{"Unit 1 - 10.1.2.3 (5200)"});
    EXPECT_EQ(Ticks(form), std::vector<int>{1});

    form->SaveSiteButton()->click();
    EXPECT_TRUE(m_boxes.Shown().empty());
    EXPECT_EQ(Column(form, 1), (QStringList{"North", "Z1"}));
    // A dialup site shows its phone in front of the address, a network site the address alone.
    EXPECT_EQ(Column(form, 3), (QStringList{"0123 / 10.1.2.3", "10.0.0.9"}));
    EXPECT_EQ(form->CurrentSite(), 0);
    EXPECT_TRUE(form->EditSiteButton()->isEnabled());
    EXPECT_FALSE(form->SaveSiteButton()->isEnabled());
    // Storing a site changes only the list in memory. It is this flag that makes OK ask about
    // saving.
    EXPECT_TRUE(form->IsListModified());

    m_boxes.Answer(IDYES);
    form->OkButton()->click();
    EXPECT_EQ(ShownTexts(), std::vector<unsigned>{IDS_SITE_LIST_CHANGED_SAVE});
    EXPECT_EQ(m_frame->CurrentForm(), static_cast<unsigned>(IDD_MAIN_VIEW));
    EXPECT_TRUE(m_frame->MainToolBar()->isVisible());

    // A second list object reads the file afresh, so these checks cannot be met by what the frame
    // still has in memory.
    CSiteListData file;
    ASSERT_TRUE(file.Load());
    ASSERT_EQ(file.GetSiteCount(), 2);
    const int site = file.FindSite("Acme", "North");
    ASSERT_EQ(site, 0);
    std::string text;
    file.GetAddress(site, text);
    // The editor's line break is a plain line feed, while the list stores a carriage return and
    // line feed.
    EXPECT_EQ(text, "1 Dock Road\r\nPort Town");
    file.GetPassword(site, text);
    EXPECT_EQ(text, "s3cret");
    int32_t type = 0;
    file.GetConnectionType(site, type);
    EXPECT_EQ(type, 1);
    uint32_t address = 0, port = 0;
    bool enabled = false;
    ASSERT_TRUE(file.GetUnitIPAddress(site, 0, address, port, enabled));
    EXPECT_EQ(address, 0x0A010203u);
    EXPECT_EQ(port, 5200u);
    EXPECT_TRUE(enabled);
}

// Clicks another row while a site has unsaved edits, with each of the three answers in turn.
// Storing an edit may move rows, so the form must go to the clicked site and not to the clicked
// row number.
TEST_F(SiteListTest, ChangingSiteWithUnsavedEditsAsksAndStoredSiteKeepsItsPlace)
{
    StartFrame();
    AddSite("Acme", "A1", 2, {{"10.0.0.1", true}});
    AddSite("Acme", "A2", 2, {{"10.0.0.2", true}});
    CSiteList* form = Open(false);
    ClickRow(form, 0);
    EXPECT_EQ(form->SiteEdit()->text(), "A1");
    EXPECT_EQ(form->PasswordEdit()->text(), "secret");
    EXPECT_FALSE(form->SiteEdit()->isEnabled());
    form->EditSiteButton()->click();
    ASSERT_TRUE(form->SiteEdit()->isEnabled());
    form->SiteEdit()->setText("Z9");

    // Cancel means that the click had no effect: the first site stays current and the typed name
    // stays in its field.
    m_boxes.Answer(IDCANCEL);
    ClickRow(form, 1);
    EXPECT_EQ(form->CurrentSite(), 0);
    EXPECT_EQ(form->SiteEdit()->text(), "Z9");

    m_boxes.Answer(IDYES);
    ClickRow(form, 1);
    EXPECT_EQ((ShownTexts()), (std::vector<unsigned>{IDS_SITE_CHANGED_SAVE, IDS_SITE_CHANGED_SAVE}));
    // Stored, re-sorted to the end, and the clicked row's site shown.
    EXPECT_EQ(Column(form, 1), (QStringList{"A2", "Z9"}));
    // A2 was clicked in row 1. Storing A1 as Z9 puts that site behind it, so A2 is now row 0, and
    // that is the row to be current.
    EXPECT_EQ(form->SiteEdit()->text(), "A2");
    EXPECT_EQ(form->CurrentSite(), 0);

    // Editing the moved site again acts on it at its new place.
    ClickRow(form, 1);
    form->EditSiteButton()->click();
    form->SiteEdit()->setText("B5");
    form->SaveSiteButton()->click();
    EXPECT_EQ(Column(form, 1), (QStringList{"A2", "B5"}));
    // B5 still sorts behind A2, so the site stays at 1. The count of two shows that the save
    // replaced the site and did not add another.
    EXPECT_EQ(form->CurrentSite(), 1);
    EXPECT_EQ(Sites().GetSiteCount(), 2);

    // No keeps the fields and leaves the list alone.
    form->EditSiteButton()->click();
    form->SiteEdit()->setText("C7");
    m_boxes.Answer(IDNO);
    ClickRow(form, 0);
    EXPECT_EQ(form->SiteEdit()->text(), "A2");
    EXPECT_EQ(Column(form, 1), (QStringList{"A2", "B5"}));
}

// Works on the units of a site being edited. The numbers in the texts follow the position, while
// address, port and tick travel with the unit; the site list gets the result only on Save Site.
TEST_F(SiteListTest, UnitCommandsMoveModifyDeleteAndTick)
{
    StartFrame();
    AddSite("Acme", "A1", 2, {{"10.0.0.1", true}, {"10.0.0.2", false}, {"10.0.0.3", true}});
    CSiteList* form = Open(false);
    ClickRow(form, 0);
    form->EditSiteButton()->click();
    EXPECT_FALSE(form->UpButton()->isEnabled());

    // The second unit is the only one without a tick, which makes it possible to see that the tick
    // moves along with it.
    ClickUnit(form, 1);
    ASSERT_TRUE(form->UpButton()->isEnabled());
    form->UpButton()->click();
    EXPECT_EQ(Units(form),
              (QStringList{"Unit 1 - 10.0.0.2 (5200)", "Unit 2 - 10.0.0.1 (5200)", "Unit 3 - 10.0.0.3 (5200)"}));
    EXPECT_EQ(Ticks(form), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(form->Systems()->GetCurSel(), 0);
    EXPECT_TRUE(form->SaveSiteButton()->isEnabled());

    // The moved unit is still selected, so two steps take it from the top to the bottom: 2, 1, 3
    // becomes 1, 2, 3 and then 1, 3, 2. At the end there is no further down, and the button is
    // disabled.
    form->DownButton()->click();
    form->DownButton()->click();
    EXPECT_EQ(Units(form),
              (QStringList{"Unit 1 - 10.0.0.1 (5200)", "Unit 2 - 10.0.0.3 (5200)", "Unit 3 - 10.0.0.2 (5200)"}));
    EXPECT_FALSE(form->DownButton()->isEnabled());

    ClickUnit(form, 2, true);
    EXPECT_EQ(Ticks(form), (std::vector<int>{1, 1, 1}));

    ClickUnit(form, 1);
    // Unlike for the new unit, a port is typed as well, so both parts of the entry must change.
    AnswerAddress({"192", "168", "5", "6"}, "6000");
    form->ModifyUnitButton()->click();
    EXPECT_EQ(m_driver.Handled(), 1);
    EXPECT_EQ(form->Systems()->GetItem(1)->text, "Unit 2 - 192.168.5.6 (6000)");

    ClickUnit(form, 0);
    m_boxes.Answer(IDYES);
    form->DeleteUnitButton()->click();
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "Delete 'Unit 1 - 10.0.0.1 (5200)'?");
    EXPECT_EQ(m_boxes.Shown()[0].caption, "Delete System?");
    // The entries keep their numbers until the site is shown again.
    EXPECT_EQ(Units(form), (QStringList{"Unit 2 - 192.168.5.6 (6000)", "Unit 3 - 10.0.0.2 (5200)"}));
    // Nothing is selected after the deletion, so the buttons that need a unit must be off.
    EXPECT_EQ(form->Systems()->GetCurSel(), -1);
    EXPECT_FALSE(form->DeleteUnitButton()->isEnabled());

    form->SaveSiteButton()->click();
    uint32_t address = 0, port = 0;
    bool enabled = false;
    ASSERT_TRUE(Sites().GetUnitIPAddress(0, 1, address, port, enabled));
    EXPECT_EQ(address, 0x0A000002u);
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(Sites().GetUnitIPAddress(0, 0, address, port, enabled));
    EXPECT_EQ(port, 6000u);
    EXPECT_FALSE(Sites().GetUnitIPAddress(0, 2, address, port, enabled));
}

// Deletes a site in memory, then leaves by Cancel. The changes are given up only after a Yes, and
// the list then has what the file holds.
TEST_F(SiteListTest, DeleteSiteThenCancelWithYesRestoresTheFile)
{
    StartFrame();
    AddSite("Acme", "A1", 2, {{"10.0.0.1", false}});
    AddSite("Acme", "A2", 1, {{"10.0.0.2", false}}, "555");
    // A Pellorin site is shown by its unit numbers, so its units need no address here.
    AddSite("Acme", "A3", 3, {{"0.0.0.0", true}, {"0.0.0.0", true}});
    CSiteList* form = Open(false);
    EXPECT_EQ(Column(form, 2), (QStringList{"Network", "Dialup", "Pellorin"}));
    // Only enabled units are named in this column. A dialup site keeps its phone even when no unit
    // is enabled.
    EXPECT_EQ(Column(form, 3), (QStringList{"No systems enabled", "555 / No systems enabled", "Unit 1 / Unit 2"}));

    ClickRow(form, 0);
    form->DeleteSiteButton()->click();
    // Deleting a site asks nothing; the question comes when the form is left.
    EXPECT_TRUE(m_boxes.Shown().empty());
    EXPECT_EQ(form->CurrentSite(), -1);
    EXPECT_FALSE(form->EditSiteButton()->isEnabled());
    EXPECT_FALSE(form->DeleteSiteButton()->isEnabled());
    EXPECT_EQ(Column(form, 1), (QStringList{"A2", "A3"}));

    // No stays in the form with the deletion still in place, so the second Cancel has to ask the
    // same question again.
    m_boxes.Answer(IDNO);
    form->CancelButton()->click();
    EXPECT_EQ(m_frame->ActiveView(), form);
    m_boxes.Answer(IDYES);
    form->CancelButton()->click();
    EXPECT_EQ((ShownTexts()), (std::vector<unsigned>{IDS_SITE_LIST_CHANGED_EXIT, IDS_SITE_LIST_CHANGED_EXIT}));
    EXPECT_EQ(m_frame->CurrentForm(), static_cast<unsigned>(IDD_MAIN_VIEW));
    // The deleted site is back: two sites were left in memory, three were in the file.
    EXPECT_EQ(Sites().GetSiteCount(), 3);
}

// With No at OK the two copies differ: the frame's list has lost A2, while the file still has both
// sites. Cancel, by contrast, would bring the deleted site back.
TEST_F(SiteListTest, OkWithNoKeepsChangesInMemoryOnly)
{
    StartFrame();
    AddSite("Acme", "A1", 2, {{"10.0.0.1", true}});
    AddSite("Acme", "A2", 2, {{"10.0.0.2", true}});
    CSiteList* form = Open(false);
    ClickRow(form, 1);
    form->DeleteSiteButton()->click();
    m_boxes.Answer(IDNO);
    form->OkButton()->click();
    EXPECT_EQ(m_frame->CurrentForm(), static_cast<unsigned>(IDD_MAIN_VIEW));
    EXPECT_EQ(Sites().GetSiteCount(), 1);
    CSiteListData file;
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.GetSiteCount(), 2);
}

// A site list file that was not read whole is kept under a backup name when
// the list is saved, and the operator is told where.
// Before, a line that could not be read went without a word until a save
// had already dropped it: the form tells the file and the line when it
// opens, once a load, and the save says where the file as it was is kept.
TEST_F(SiteListTest, AFileNotReadWholeIsToldWhenTheFormOpensAndKeptWhenSaved)
{
    const std::string path = m_home.File("KelmView/SiteList.DAT");
    const std::string file = "KelmView Site List File V1.05\r\n"
                             "Acme\tA1\t\t\t\t\t0\t1\t2\t\tu\tX\t\t\t1\t10.0.0.1\t5200\t\r\n"
                             "Acme\tA2\t\t\t\t\t0\t1\t2\t\tu\tX\t\t\t1\t10.0.0.2\t\r\n";
    ASSERT_TRUE(MakeFolders(m_home.File("KelmView")));
    // The file is written before the frame starts, so that no list without the damage is read
    // first.
    ASSERT_TRUE(WriteWholeFileAtomically(path, file, 0600));
    StartFrame();
    // Open would save the list first and so replace the prepared file; the form is pushed without
    // it.
    auto* form = Push(new CSiteList(*m_frame));
    EXPECT_EQ(Column(form, 1), (QStringList{"A1"}));
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    const SMessageBox& opened = m_boxes.Shown()[0];
    EXPECT_EQ(opened.icon, MessageIcon::Warning);
    EXPECT_TRUE(opened.text.startsWith(QString::fromStdString("The site list file " + path + " ")) &&
                opened.text.contains("line 3 lacks a field") && opened.text.contains("backup name"))
        << opened.text.toStdString();
    // Once a load: the form opened again says nothing more.
    form->CancelButton()->click();
    form = Push(new CSiteList(*m_frame));
    EXPECT_EQ(m_boxes.Shown().size(), 1u);

    ClickRow(form, 0);
    form->DeleteSiteButton()->click();
    m_boxes.Answer(IDYES);
    // Leaving brings up two boxes: the question about saving, and then the message that tells
    // where the old file is kept. With the warning from the opening that makes three.
    m_boxes.Answer(IDOK);
    form->OkButton()->click();
    EXPECT_EQ(m_frame->CurrentForm(), static_cast<unsigned>(IDD_MAIN_VIEW));
    ASSERT_EQ(m_boxes.Shown().size(), 3u);
    const QString told = m_boxes.Shown()[2].text;
    EXPECT_TRUE(told.contains("line 3") && told.contains(QString::fromStdString(path + ".damaged")))
        << told.toStdString();
    std::string kept;
    ASSERT_TRUE(ReadWholeFile(path + ".damaged", kept));
    // The copy must equal the old file to the byte, including the line that could not be read.
    EXPECT_EQ(kept, file);
    CSiteListData saved;
    EXPECT_TRUE(saved.Load());
    // A1 was deleted and A2 was never read in, so the saved file has no site left.
    EXPECT_EQ(saved.GetSiteCount(), 0);
}

// With a single site there is nothing to choose, so connect mode goes on to the connecting view
// without a click.
TEST_F(SiteListTest, ConnectModeWithOneSiteConnectsAtOnce)
{
    ASSERT_TRUE(m_sim.AddUnit(SimSite::CompleteUnit("North")));
    StartFrame();
    AddSimSite("Acme", "North");
    // The tool bar's Connect builds the form through the installed factory.
    CSiteList* form = nullptr;
    // The factory keeps the form's pointer for the checks below. It captures local variables by
    // reference, so it may run only while this test does.
    m_frame->SetConnectFormFactory([&]() -> CKVFormView* {
        form = new CSiteList(*m_frame);
        form->SetConnectMode(true);
        return form;
    });
    ASSERT_TRUE(Sites().Save());
    ASSERT_TRUE(m_frame->Router().Execute(ID_TB_CONNECT));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return m_frame->CurrentForm() == IDD_CONNECTING; }));
    auto* view = qobject_cast<CConnecting*>(m_frame->ActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->SiteEdit()->text(), "North");
    EXPECT_EQ(form->List()->MarkedItem(), 0);
    // The button reads OK once the attempt has ended, but its work may still be finishing; both
    // are waited for before the click.
    ASSERT_TRUE(WaitUntil([&] { return view->Button()->text() == "OK" && !view->IsRunning(); }, kLoadWait));
    EXPECT_TRUE(m_frame->IsConnected());
    view->Button()->click();
    EXPECT_EQ(m_frame->CurrentForm(), static_cast<unsigned>(IDD_MAIN_VIEW));
    // Only the main view is left: after a successful connection the site list goes away together
    // with the connecting view.
    EXPECT_EQ(m_frame->FormStack().size(), 1u);
}

TEST_F(SiteListTest, ConnectModeConnectsTheChosenSite)
{
    // A unit that does not answer makes the attempt fail, which is the case where the form must
    // come back.
    m_sim.AddDeadUnit();
    StartFrame();
    AddSimSite("Acme", "North");
    // The second site keeps the form from connecting at once; the wait further down gives such a
    // connection time to show itself.
    AddSimSite("Acme", "South");
    CSiteList* form = Open(true);
    EXPECT_FALSE(form->OkButton()->isVisible());
    EXPECT_TRUE(form->ConnectButton()->isVisible());
    EXPECT_FALSE(form->ConnectButton()->isEnabled());
    EXPECT_FALSE(form->NewSiteButton()->isEnabled());
    QTest::qWait(50);
    EXPECT_EQ(m_frame->ActiveView(), form);

    ClickRow(form, 1);
    EXPECT_EQ(form->SiteEdit()->text(), "South");
    EXPECT_FALSE(form->SiteEdit()->isEnabled());
    ASSERT_TRUE(form->ConnectButton()->isEnabled());
    form->ConnectButton()->click();
    auto* view = qobject_cast<CConnecting*>(m_frame->ActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->SiteEdit()->text(), "South");
    // A failed connection comes back to the form.
    ASSERT_TRUE(WaitUntil([&] { return view->Button()->text() == "OK" && !view->IsRunning(); }, kLoadWait));
    view->Button()->click();
    // After a failure the site list is in front again, so that another site can be chosen.
    EXPECT_EQ(m_frame->ActiveView(), form);
}

TEST_F(SiteListTest, AutomaticConnectFindsTheNamedSite)
{
    m_sim.AddDeadUnit();
    StartFrame();
    AddSimSite("Acme", "North");
    AddSimSite("Acme", "South");
    ASSERT_TRUE(Sites().Save());
    auto* form = new CSiteList(*m_frame);
    // The last argument says whether nobody is at the screen. The call also turns connect mode on,
    // as the next check shows.
    form->SetAutoConnect("Acme", "South", true, true);
    EXPECT_TRUE(form->IsConnectMode());
    Push(form);
    ASSERT_TRUE(WaitUntil([&] { return m_frame->CurrentForm() == IDD_CONNECTING; }));
    auto* view = qobject_cast<CConnecting*>(m_frame->ActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->SiteEdit()->text(), "South");
    // Unattended: the failure goes back to the main view by itself.
    ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_main; }, kLoadWait));
    // The main view is told the outcome once, as a failure.
    EXPECT_EQ(m_main->ConnectionResults(), std::vector<bool>{false});
}

// The named customer exists but the site does not. With somebody at the screen the form stays
// open, filtered to that customer; unattended it must not wait for anyone.
TEST_F(SiteListTest, AutomaticConnectToAMissingSite)
{
    StartFrame();
    AddSite("Acme", "North", 2, {{"10.0.0.1", true}});
    AddSite("Beta", "B1", 2, {{"10.0.0.2", true}});

    // Attended: the customer is chosen in the filter and the form stays.
    auto* form = new CSiteList(*m_frame);
    form->SetAutoConnect("Acme", "Gone", true, false);
    ASSERT_TRUE(Sites().Save());
    Push(form);
    ASSERT_TRUE(WaitUntil([&] { return form->CustomerFilter()->currentText() == "Acme"; }));
    EXPECT_EQ(Column(form, 1), QStringList{"North"});
    EXPECT_EQ(m_frame->ActiveView(), form);
    form->CancelButton()->click();
    ASSERT_EQ(m_frame->ActiveView(), m_main);

    // Unattended: straight back to the main view with a failed connection.
    form = new CSiteList(*m_frame);
    form->SetAutoConnect("Acme", "Gone", true, true);
    // Pushed directly, as this form gives way to the main view by itself and Push would then be
    // looking at a form that has left.
    m_frame->PushView(form, IDD_SITE_LIST, false);
    ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_main; }));
    EXPECT_EQ(m_main->ConnectionResults(), std::vector<bool>{false});
    EXPECT_TRUE(m_frame->MainToolBar()->isVisible());
    // No box was shown in either case; unattended, a box would have stopped everything until
    // somebody closed it.
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(SiteListTest, AutoTestTicksAreSavedWithoutAQuestionAndTheTestStarts)
{
    StartFrame();
    AddSite("Acme", "A1", 2, {{"10.0.0.1", true}});
    AddSite("Acme", "A2", 2, {{"10.0.0.2", true}});
    AddSite("Beta", "B1", 2, {{"10.0.0.3", true}});
    // Index 2 is B1, since the sites are sorted by customer and then by site.
    Sites().SetAutoTest(2, true);
    int started = 0;
    auto* messages = new CMessageMap(&m_autoTestWindow);
    // Counts the requests to start the test. The message can arrive after OK has returned, so the
    // count is waited for later.
    messages->On("KelmViewMainViewAutoTest", [&](WPARAM, LPARAM) {
        ++started;
        return 0;
    });
    // Both options are stored as off, with a time of 7:30:15. The form takes only the time of day
    // from this; the date does not show.
    CRegistry().WriteAutoTest(false, CDateTime(2000, 1, 1, 7, 30, 15), false);
    CSiteList* form = Open(false, true);
    EXPECT_EQ(form->List()->headerItem()->text(0), "Auto Test");
    // The tick column stands in front in this mode, so the site name is in column 2 and not in 1.
    EXPECT_EQ(Column(form, 2), (QStringList{"A1", "A2", "B1"}));
    EXPECT_EQ(form->List()->GetItemData(2), 1);
    EXPECT_FALSE(form->TestImageTimeCheck()->isChecked());
    EXPECT_FALSE(form->TimeField()->isEnabled());
    EXPECT_EQ(form->TimeField()->time(), QTime(7, 30, 15));
    EXPECT_TRUE(form->OkButton()->isVisible());
    EXPECT_FALSE(form->NewSiteButton()->isEnabled());

    // The tick goes straight into the list in memory; there is no Save Site in between.
    ClickRow(form, 0, 0);
    EXPECT_EQ(form->List()->GetItemData(0), 1);
    bool autoTest = false;
    Sites().GetAutoTest(0, autoTest);
    EXPECT_TRUE(autoTest);

    form->DeselectAllButton()->click();
    Sites().GetAutoTest(2, autoTest);
    EXPECT_FALSE(autoTest);
    form->SelectAllButton()->click();
    // All three sites were just ticked, so this click takes the tick from A2 again. That leaves
    // true, false, true for the file.
    ClickRow(form, 1, 0);
    form->TestImageTimeCheck()->click();
    EXPECT_TRUE(form->TimeField()->isEnabled());
    form->TimeField()->setTime(QTime(23, 1, 2));
    form->SetTimeCheck()->click();

    form->OkButton()->click();
    EXPECT_TRUE(m_boxes.Shown().empty());
    EXPECT_EQ(m_frame->CurrentForm(), static_cast<unsigned>(IDD_MAIN_VIEW));
    ASSERT_TRUE(WaitUntil([&] { return started == 1; }));
    CSiteListData file;
    ASSERT_TRUE(file.Load());
    std::vector<bool> flags;
    for (int site = 0; site < file.GetSiteCount(); ++site) {
        file.GetAutoTest(site, autoTest);
        flags.push_back(autoTest);
    }
    EXPECT_EQ(flags, (std::vector<bool>{true, false, true}));
    bool getImages = false, setTime = false;
    CDateTime time;
    ASSERT_TRUE(CRegistry().ReadAutoTest(getImages, time, setTime));
    EXPECT_TRUE(getImages);
    EXPECT_TRUE(setTime);
    // Puts the time into one number: 23 * 10000 + 1 * 100 + 2 = 230102.
    EXPECT_EQ(time.GetHour() * 10000 + time.GetMinute() * 100 + time.GetSecond(), 230102);
}

// Before, Escape did nothing in the form, nor Return in its auto-test mode:
// the form had no default and no cancel button of its own. Return presses
// the button the mode leaves by (OK, or Connect), Escape Cancel.
TEST_F(SiteListTest, ReturnAndEscapeLeaveTheFormInEachMode)
{
    StartFrame();
    AddSite("Acme", "A1", 2, {{"10.0.0.1", true}});
    AddSite("Beta", "B1", 2, {{"10.0.0.3", true}});
    int started = 0;
    auto* messages = new CMessageMap(&m_autoTestWindow);
    messages->On("KelmViewMainViewAutoTest", [&](WPARAM, LPARAM) {
        ++started;
        return 0;
    });
    m_frame->resize(1024, 768);
    m_frame->activateWindow();
    // Keys and focus go to the active window only, so nothing is pressed before the frame is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    // Presses the key in the customer filter, not on a button, so the form itself has to turn it
    // into the right button.
    const auto press = [](CSiteList* form, Qt::Key key) {
        form->CustomerFilter()->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), form->CustomerFilter());
        QTest::keyClick(QApplication::focusWidget(), key);
    };
    const struct {
        const char* mode;
        bool connect, autoTest;
    } modes[] = {{"edit", false, false}, {"connect", true, false}, {"auto test", false, true}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        CSiteList* form = Open(m.connect, m.autoTest);
        // The default button depends on the mode, because only one of OK and Connect is visible.
        EXPECT_TRUE((m.connect ? form->ConnectButton() : form->OkButton())->isDefault());
        if (m.autoTest) {
            EXPECT_TRUE(form->grab().save(QDir::temp().filePath(QStringLiteral("kelmview-site-list-auto-test.png"))));
        }
        press(form, Qt::Key_Escape);
        // Nothing was changed, so Escape leaves without a question. The next round opens a form of
        // its own and needs the main view back, hence the ASSERT.
        ASSERT_EQ(m_frame->CurrentForm(), static_cast<unsigned>(IDD_MAIN_VIEW)) << "Escape";
    }
    CSiteList* form = Open(false, true);
    press(form, Qt::Key_Return);
    EXPECT_EQ(m_frame->CurrentForm(), static_cast<unsigned>(IDD_MAIN_VIEW)) << "Return";
    // The count runs over the whole test and must be one: Return starts the auto test, while the
    // Escape in the same mode before it must not.
    EXPECT_TRUE(WaitUntil([&] { return started == 1; }));
    EXPECT_TRUE(m_boxes.Shown().empty());
}

// At 1024 pixels the auto-test column's 5 percent cut its title "Auto
// Test": a column too narrow for its title takes the room from the widest.
TEST_F(SiteListTest, TheAutoTestColumnShowsItsTitleWholeAt1024Pixels)
{
    StartFrame();
    AddSite("Acme", "A1", 2, {{"10.0.0.1", true}});
    m_frame->resize(1024, 768);
    // The column widths are shared out from the width of the list, so the frame must have its
    // final size before the form opens.
    ASSERT_TRUE(WaitUntil([&] { return m_frame->size() == QSize(1024, 768); }));
    CSiteList* form = Open(false, true);
    CTumbixListCtrl* list = form->List();
    ASSERT_EQ(list->headerItem()->text(0), "Auto Test");
    int total = 0;
    for (int column = 0; column < list->GetColumnCount(); ++column) {
        // sectionSizeHint is the width the header needs to show the title uncut.
        EXPECT_GE(list->GetColumnWidth(column), list->header()->sectionSizeHint(column))
            << list->headerItem()->text(column).toStdString();
        total += list->GetColumnWidth(column);
    }
    // Widening the narrow column alone would push the last one out of sight, so the sum is held to
    // the visible width as well.
    EXPECT_LE(total, list->viewport()->width()) << "the columns still fit the list";
    EXPECT_TRUE(list->header()->grab().save(QDir::temp().filePath("kelmview-site-list-header.png")));
    form->CancelButton()->click();
}

TEST_F(SiteListTest, CustomerFilterShowsThatCustomersSitesWhateverTheirCase)
{
    StartFrame();
    AddSite("Acme", "A1", 2, {{"10.0.0.1", true}});
    AddSite("Beta", "B1", 2, {{"10.0.0.2", true}});
    // The same customer in capitals, stored as a site of its own.
    AddSite("BETA", "B3", 2, {{"10.0.0.3", true}});
    AddSite("Beta", "B2", 2, {{"10.0.0.4", true}});
    CSiteList* form = Open(false);
    QComboBox* filter = form->CustomerFilter();
    QStringList entries;
    for (int i = 0; i < filter->count(); ++i)
        entries << filter->itemText(i);
    // One entry for the customer whatever the case of its sites.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], "(All)");
    EXPECT_EQ(entries[1], "Acme");
    // The entry may carry either spelling, so it is compared without regard to case.
    EXPECT_EQ(entries[2].compare("beta", Qt::CaseInsensitive), 0);
    EXPECT_EQ(filter->currentText(), "(All)");

    ClickRow(form, 0);
    EXPECT_EQ(form->CurrentSite(), 0);
    const int beta = 2;
    filter->setCurrentIndex(beta);
    // setCurrentIndex does not send activated, the signal for a choice made by the user, so it is
    // sent by hand.
    emit filter->activated(beta);
    // The site that was chosen belongs to Acme and is no longer in the rows, so no site may stay
    // current.
    EXPECT_EQ(form->CurrentSite(), -1);
    EXPECT_FALSE(form->EditSiteButton()->isEnabled());
    const QStringList sites = Column(form, 1);
    ASSERT_EQ(sites.size(), 3);
    // Every row shows the site it stands for.
    for (int row = 0; row < 3; ++row) {
        // With the filter on, a row number is not a site index: A1 still takes index 0, so row 0
        // stands for site 1. Clicking each row checks that the form converts between the two.
        ClickRow(form, row);
        EXPECT_EQ(form->SiteEdit()->text(), sites[row]);
    }

    // Storing a filtered site keeps the filter.
    ClickRow(form, 0);
    form->EditSiteButton()->click();
    form->ContactNameEdit()->setText("Ann");
    form->SaveSiteButton()->click();
    EXPECT_EQ(Column(form, 1), sites);
    EXPECT_EQ(filter->currentText(), entries[2]);

    const QPixmap picture = m_frame->grab();
    EXPECT_TRUE(picture.save(QStringLiteral("screenshot-sitelist.png")));
}

// The file separates its fields with TABs and its sites with line breaks, so a field containing
// one would break the line. Each case has to be refused when the site is stored, with nothing of
// it reaching the list.
TEST_F(SiteListTest, AFieldTheFileCannotHoldIsRefusedAndTheSiteKeepsWhatItHeld)
{
    StartFrame();
    AddSite("Acme", "A1", 2, {{"10.0.0.1", true}});
    // SetContactPhone acts on the current site, so A1 is made current first. The phone is there to
    // show that a refused edit leaves the old value in place.
    Sites().SetCurrentSite(0);
    Sites().SetContactPhone("0123");
    CSiteList* form = Open(false);
    // One refused edit: the function fills the fields of a new or a stored site, and the message
    // must contain the given text.
    struct SCase {
        const char* name;
        bool newSite;
        std::function<void(CSiteList*)> edit;
        const char* refusal; // part of the message
    };
    const SCase cases[] = {
        {"a TAB pasted into a new site's name", true,
         [](CSiteList* f) {
             f->CustomerBox()->setEditText("Acme");
             f->SiteEdit()->setText("North\tYard");
         },
         "site name cannot hold a TAB"},
        {"a new site without a customer", true, [](CSiteList* f) { f->SiteEdit()->setText("North"); },
         "needs a customer"},
        {"a new site without a site name", true, [](CSiteList* f) { f->CustomerBox()->setEditText("Acme"); },
         "needs a site name"},
        {"a TAB in a stored site's phone", false, [](CSiteList* f) { f->ContactPhoneEdit()->setText("01\t23"); },
         "contact phone cannot hold a TAB"},
        {"a line break in the user name", false, [](CSiteList* f) { f->UserNameEdit()->setText("op\nx"); },
         "user name cannot hold"},
        {"a TAB in the address, which takes line breaks", false,
         [](CSiteList* f) { f->AddressEdit()->setPlainText("1 Dock Road\nPort\tTown"); }, "address cannot hold a TAB"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.newSite) {
            form->NewSiteButton()->click();
        } else {
            ClickRow(form, 0);
            form->EditSiteButton()->click();
        }
        c.edit(form);
        // The boxes add up over the cases, so each case counts from the number it starts with.
        const size_t before = m_boxes.Shown().size();
        form->SaveSiteButton()->click();
        ASSERT_EQ(m_boxes.Shown().size(), before + 1);
        EXPECT_TRUE(m_boxes.Shown().back().text.contains(c.refusal)) << m_boxes.Shown().back().text.toStdString();
        EXPECT_EQ(m_boxes.Shown().back().icon, MessageIcon::Warning);
        // Nothing stored: the editor keeps the operator's text to mend.
        EXPECT_TRUE(form->IsEditing());
        EXPECT_TRUE(form->IsSiteModified());
        ASSERT_EQ(Sites().GetSiteCount(), 1);
        std::string text;
        Sites().GetSite(0, text);
        EXPECT_EQ(text, "A1");
        Sites().GetContactPhone(0, text);
        EXPECT_EQ(text, "0123");
        Sites().GetUserName(0, text);
        EXPECT_EQ(text, "op");
        // Given up: No to the question when the next site is chosen.
        m_boxes.Answer(IDNO);
        // Starting a new site brings up the question about the unsaved one, which the queued No
        // answers. Delete then drops the empty new site, so the next case starts with A1 alone.
        form->NewSiteButton()->click();
        form->DeleteSiteButton()->click();
    }

    // Mended, the new site is stored with its name.
    form->NewSiteButton()->click();
    form->CustomerBox()->setEditText("Acme");
    form->SiteEdit()->setText("North\tYard");
    form->SaveSiteButton()->click();
    // Only the name is typed again: the customer is still in its box, since the refused save left
    // the editor as it was.
    form->SiteEdit()->setText("North Yard");
    form->SaveSiteButton()->click();
    EXPECT_EQ(Column(form, 1), (QStringList{"A1", "North Yard"}));
}

// The connected site is the list's current site, and it must remain so whatever is clicked or
// deleted in the form. Its index may change, so the test looks at its name.
TEST_F(SiteListTest, TheConnectedSiteCannotBeDeletedAndStaysTheCurrentSite)
{
    StartFrame();
    AddSite("Acme", "A1", 2, {{"10.0.0.1", true}});
    AddSite("Acme", "A2", 2, {{"10.0.0.2", true}});
    AddSite("Acme", "A3", 2, {{"10.0.0.3", true}});
    Sites().SetCurrentSite(Sites().FindSite("Acme", "A2"));
    // ID_TB_DISCONNECT puts the frame in the connected state, ID_TB_CONNECT in the disconnected
    // one.
    m_frame->SetConnectedState(ID_TB_DISCONNECT);
    CSiteList* form = Open(false);

    ClickRow(form, 1);
    form->DeleteSiteButton()->click();
    // The one box is a refusal and not a question: no answer is queued for it, and the three rows
    // stay.
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_TRUE(m_boxes.Shown()[0].text.contains("connected"));
    EXPECT_EQ(Column(form, 1), (QStringList{"A1", "A2", "A3"}));

    // Another site may go; the connected one moves up a place.
    ClickRow(form, 0);
    form->DeleteSiteButton()->click();
    EXPECT_EQ(Column(form, 1), (QStringList{"A2", "A3"}));
    // Chooses A3 before leaving, so that the row last clicked and the connected site are different
    // ones.
    ClickRow(form, 1);
    // No leaves the file alone but keeps the deletion in memory, so A2 is at index 0 and no longer
    // at 1 when it is looked up below.
    m_boxes.Answer(IDNO);
    form->OkButton()->click();
    ASSERT_EQ(m_frame->CurrentForm(), static_cast<unsigned>(IDD_MAIN_VIEW));

    // What the units and Connection Information read is the connected site.
    std::string site;
    ASSERT_TRUE(Sites().GetSite(Sites().GetCurrentSite(), site));
    EXPECT_EQ(site, "A2");

    // Once disconnected it may be deleted.
    m_frame->SetConnectedState(ID_TB_CONNECT);
    // Open saves the list as it is in memory, so the form now shows A2 and A3, and row 0 is the
    // site that was refused before.
    form = Open(false);
    ClickRow(form, 0);
    form->DeleteSiteButton()->click();
    EXPECT_EQ(Column(form, 1), QStringList{"A3"});
}
