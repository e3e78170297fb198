#include "controls/GetIPAddress.h"
#include "controls/IPAddressCtrl.h"
#include "support_gui/ModalDriver.h"
#include "support_gui/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Types the text where the dialog's keyboard focus is, as a user would.
void Type(QWidget* dialog, const QString& text)
{
    // The focus is asked for again at each key, because a full field or a "." moves it to the next
    // field in the middle of the text.
    for (const QChar c : text)
        QTest::keyClick(dialog->focusWidget(), c.toLatin1());
}

// Starts typing in the first address field.
void TypeAddress(CGetIPAddress* dialog, const QString& text)
{
    dialog->AddressCtrl()->Field(0)->setFocus();
    Type(dialog, text);
}

void SetPort(CGetIPAddress* dialog, const QString& text)
{
    dialog->PortEdit()->setFocus();
    dialog->PortEdit()->selectAll();
    // The old port is deleted explicitly, so that an empty text really leaves the field blank
    // instead of leaving the old number selected.
    QTest::keyClick(dialog->PortEdit(), Qt::Key_Delete);
    Type(dialog, text);
}

// Runs the dialog with the user's actions.
int RunDialog(CGetIPAddress& dialog, std::function<void(CGetIPAddress*)> user)
{
    CModalDriver driver;
    // Queued before DoModal(), which blocks until one of the user's actions closes the dialog.
    driver.Then([&](QWidget* modal) {
        // Keys go where the focus is once the window is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
        user(qobject_cast<CGetIPAddress*>(modal));
    });
    const int answer = dialog.DoModal();
    EXPECT_EQ(driver.Remaining(), 0);
    return answer;
}

} // namespace

TEST(GetIPAddress, OkNeedsThreeAddressFieldsAndBlankFieldsCountAsZero)
{
    struct SCase {
        const char* typed;
        bool okEnabled;
        uint32_t address;
    };
    const SCase cases[] = {
        {"", false, 0},
        {"10", false, 0},
        {"10.0", false, 0},
        {"10.0.0", true, 0x0A000000},
        {"192.168.1.20", true, 0xC0A80114},
        {"172016001002", true, 0xAC100102}, // full fields move on by themselves
        {"10.300.1.2", true, 0x0A010200},   // 300 refused: the field is blank again
        {"1..2.3", true, 0x01020300},       // "." in an empty field stays there
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typed);
        CScriptedMessageBoxes boxes;
        CGetIPAddress dialog;
        bool enabled = false;
        const int answer = RunDialog(dialog, [&](CGetIPAddress* dlg) {
            TypeAddress(dlg, c.typed);
            enabled = dlg->OkButton()->isEnabled();
            if (enabled)
                dlg->OkButton()->click();
            else
                dlg->CancelButton()->click();
        });
        EXPECT_EQ(enabled, c.okEnabled);
        // The odd starting values 7 and 9 show that GetAddress() leaves its arguments untouched
        // when it returns false.
        uint32_t address = 7;
        uint32_t port = 9;
        EXPECT_EQ(dialog.GetAddress(address, port), c.okEnabled);
        EXPECT_EQ(answer, c.okEnabled ? IDOK : IDCANCEL);
        EXPECT_EQ(address, c.okEnabled ? c.address : 7u);
        EXPECT_EQ(port, c.okEnabled ? 5200u : 9u);
        // Only the octet over 255 brings a message, which names it.
        const bool over = QString::fromLatin1(c.typed).contains("300");
        ASSERT_EQ(boxes.Shown().size(), over ? 1u : 0u);
        if (over) {
            EXPECT_EQ(boxes.Shown()[0].text,
                      "300 is not a valid entry. Please specify a value between 0 and 255 for this field.");
        }
    }
}

// A refused octet goes back to what the field held when the operator came
// to it, not to the digits typed on the way ("999" over 20 leaves 20, not
// 99). "<" stands for Backspace.
TEST(GetIPAddress, ARefusedOctetGetsBackWhatItHeld)
{
    struct SCase {
        int field;
        const char* typed;
        const char* refused; // the value the message names; empty: none
        uint32_t address;
    };
    // Every case starts from 10.20.2.3. The fourth field refuses 333 and returns to 3, not to the
    // 33 typed on the way. The first is emptied by two Backspaces, and the refused 256 brings back
    // 10.
    const SCase cases[] = {
        {1, "999", "999", 0x0A140203},   // typed over the 20, selected
        {3, "33", "333", 0x0A140203},    // after the 3 there: 33 stands, 333 does not
        {2, "<7", "", 0x0A140703},       // a plain edit is kept
        {0, "<<256", "256", 0x0A140203}, // emptied, then typed over
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typed);
        CScriptedMessageBoxes boxes;
        CGetIPAddress dialog;
        dialog.SetAddress(0x0A140203, 5200);
        RunDialog(dialog, [&](CGetIPAddress* dlg) {
            QLineEdit* field = dlg->AddressCtrl()->Field(c.field);
            field->setFocus();
            // Selecting the 20 lets the first 9 replace it; typed at the end it would make 209 and
            // test something else.
            if (c.field == 1)
                field->selectAll();
            else
                field->setCursorPosition(static_cast<int>(field->text().size()));
            for (const char* k = c.typed; *k; ++k) {
                if (*k == '<')
                    QTest::keyClick(dlg->focusWidget(), Qt::Key_Backspace);
                else
                    QTest::keyClick(dlg->focusWidget(), *k);
            }
            dlg->OkButton()->click();
        });
        uint32_t address = 0, port = 0;
        ASSERT_TRUE(dialog.GetAddress(address, port));
        EXPECT_EQ(address, c.address) << std::hex << address;
        const QString refused = QString::fromLatin1(c.refused);
        ASSERT_EQ(boxes.Shown().size(), refused.isEmpty() ? 0u : 1u);
        if (!refused.isEmpty()) {
            EXPECT_TRUE(boxes.Shown()[0].text.startsWith(refused + " is not a valid entry"))
                << boxes.Shown()[0].text.toStdString();
        }
    }
}

TEST(GetIPAddress, BackspaceInAnEmptyFieldGoesBackToTheFieldBefore)
{
    CGetIPAddress dialog;
    uint32_t address = 0;
    uint32_t port = 0;
    RunDialog(dialog, [&](CGetIPAddress* dlg) {
        // Leaves the focus in the blank third field. The first Backspace only moves back to the
        // second field and the next one erases its 1, so "7.8.9" completes 10.7.8.9.
        TypeAddress(dlg, "10.1.");
        QTest::keyClick(dlg->focusWidget(), Qt::Key_Backspace);
        QTest::keyClick(dlg->focusWidget(), Qt::Key_Backspace);
        Type(dlg, "7.8.9");
        dlg->OkButton()->click();
    });
    ASSERT_TRUE(dialog.GetAddress(address, port));
    EXPECT_EQ(address, 0x0A070809u);
}

TEST(GetIPAddress, ShowsTheUnitNumberAndThePortPreset)
{
    CGetIPAddress dialog;
    dialog.SetUnitNumber(3);
    // The preset fills the port of a dialog without a stored address. OK stays disabled until the
    // address is typed, and the untouched preset is then returned.
    dialog.SetPortPreset(5201);
    uint32_t address = 0;
    uint32_t port = 0;
    RunDialog(dialog, [](CGetIPAddress* dlg) {
        EXPECT_EQ(dlg->Label()->text(), "Unit 3 - IP Address:");
        EXPECT_EQ(dlg->PortEdit()->text(), "5201");
        EXPECT_FALSE(dlg->OkButton()->isEnabled());
        TypeAddress(dlg, "10.1.1.1");
        dlg->OkButton()->click();
    });
    ASSERT_TRUE(dialog.GetAddress(address, port));
    EXPECT_EQ(port, 5201u);
}

TEST(GetIPAddress, ShowsAStoredValueWithItsOwnPortAndCancelKeepsIt)
{
    CGetIPAddress dialog;
    dialog.SetPortPreset(5201);
    // The port stored with an address wins over the preset, so the dialog shows 6000 and not 5201.
    dialog.SetAddress(0x0A010203, 6000);
    const int answer = RunDialog(dialog, [](CGetIPAddress* dlg) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(dlg->AddressCtrl()->Field(i)->text(), QString::number(i == 0 ? 10 : i));
        EXPECT_EQ(dlg->PortEdit()->text(), "6000");
        EXPECT_TRUE(dlg->OkButton()->isEnabled());
        dlg->AddressCtrl()->Field(3)->setFocus();
        // Address and port are both edited before Cancel, so the check after the dialog shows that
        // neither edit reaches the stored value.
        Type(dlg, "9");
        SetPort(dlg, "7000");
        dlg->CancelButton()->click();
    });
    EXPECT_EQ(answer, IDCANCEL);
    uint32_t address = 0;
    uint32_t port = 0;
    ASSERT_TRUE(dialog.GetAddress(address, port));
    EXPECT_EQ(address, 0x0A010203u);
    EXPECT_EQ(port, 6000u);
}

TEST(GetIPAddress, RefusesPortsOutsideOneTo65535OnceAndStaysOpen)
{
    // Covers blank, one below the range, one above it, and a number too large for 32 bits, which
    // must not wrap round into a valid port.
    for (const char* typed : {"", "0", "65536", "99999999999"}) {
        SCOPED_TRACE(typed);
        CScriptedMessageBoxes boxes;
        CGetIPAddress dialog;
        const int answer = RunDialog(dialog, [&](CGetIPAddress* dlg) {
            TypeAddress(dlg, "10.0.0.1");
            SetPort(dlg, typed);
            dlg->OkButton()->click();
            // The refused OK keeps the dialog open with the focus on the port. Cancel then leaves
            // without checking the port again, so the count of messages stays at one.
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_EQ(dlg->focusWidget(), dlg->PortEdit());
            dlg->CancelButton()->click();
        });
        EXPECT_EQ(answer, IDCANCEL);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, "Please enter an integer between 1 and 65535.");
        EXPECT_EQ(boxes.Shown()[0].icon, MessageIcon::Warning);
        uint32_t address = 0;
        uint32_t port = 0;
        EXPECT_FALSE(dialog.GetAddress(address, port));
    }
}

TEST(GetIPAddress, TakesTheEndsOfThePortRange)
{
    // Both ends belong to the range; together with the refused 0 and 65536 they fix its limits
    // exactly.
    for (const uint32_t wanted : {1u, 65535u}) {
        CScriptedMessageBoxes boxes;
        CGetIPAddress dialog;
        const int answer = RunDialog(dialog, [&](CGetIPAddress* dlg) {
            TypeAddress(dlg, "10.0.0.1");
            SetPort(dlg, QString::number(wanted));
            dlg->OkButton()->click();
        });
        EXPECT_EQ(answer, IDOK);
        EXPECT_TRUE(boxes.Shown().empty());
        uint32_t address = 0;
        uint32_t port = 0;
        ASSERT_TRUE(dialog.GetAddress(address, port));
        EXPECT_EQ(address, 0x0A000001u);
        EXPECT_EQ(port, wanted);
    }
}

// Before, a field erased to blank was taken as 0 without a word: it is
// refused as a value above 255 is, with the field as it was, whether the
// operator moves on with Tab or presses Return for OK at once.
TEST(GetIPAddress, AnErasedFieldIsRefusedAndKeepsWhatItHeld)
{
    for (const Qt::Key leave : {Qt::Key_Tab, Qt::Key_Return}) {
        SCOPED_TRACE(leave == Qt::Key_Tab ? "Tab" : "Return");
        CScriptedMessageBoxes boxes;
        CGetIPAddress dialog;
        dialog.SetAddress(0xC0A80114, 5200);
        const int answer = RunDialog(dialog, [&](CGetIPAddress* dlg) {
            QLineEdit* field = dlg->AddressCtrl()->Field(2);
            field->setFocus(Qt::TabFocusReason);
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            ASSERT_EQ(field->text(), "");
            // Tab leaves the field, while Return asks for OK with the field still blank. Both must
            // end in the same refusal, with the focus back in the field.
            QTest::keyClick(field, leave);
            QCoreApplication::processEvents();
            ASSERT_EQ(boxes.Shown().size(), 1u);
            EXPECT_EQ(boxes.Shown()[0].text,
                      "A blank field is not a valid entry. Please specify a value between 0 and 255 for this field.");
            EXPECT_EQ(boxes.Shown()[0].caption, "Invalid Entry");
            EXPECT_EQ(field->text(), "1");
            EXPECT_TRUE(dlg->isVisible()) << "OK was refused";
            EXPECT_EQ(QApplication::focusWidget(), field);
            // With the 1 restored the address is complete again, so this OK succeeds and the
            // message count after the dialog is still one.
            dlg->OkButton()->click();
        });
        EXPECT_EQ(answer, IDOK);
        uint32_t address = 0, port = 0;
        ASSERT_TRUE(dialog.GetAddress(address, port));
        EXPECT_EQ(address, 0xC0A80114u);
        EXPECT_EQ(boxes.Shown().size(), 1u);
    }
}
