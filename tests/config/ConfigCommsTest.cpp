// The Comms page on a site of two simulated units: what it shows, its
// controls' rules, and what a save sends, asks and refuses.
#include "ConfigSite.h"

#include "config/ConfigComms.h"
#include "controls/IPAddressCtrl.h"
#include "controls/SECMaskEditHex.h"
#include "protocol/CommandProcessor.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Drives the Comms page through its widgets, then checks the boxes shown, the requests the
// simulated units received and the configuration they answer. Answers are queued in m_boxes before
// the click that raises the questions, because the save runs to its end inside that click. The
// first test is one long sequence: the netmask edit on Unit 1 near its start is what the save asks
// about near its end, and the modem made for Unit 2 is sent even though that question gets a No.
class ConfigCommsTest : public ConfigSite {
protected:
    void Open() { OpenPage(m_editor, m_page); }

    // Joins the texts of the four fields, so a comparison covers what is displayed and not a value
    // stored behind it.
    static QString Shown(const CIPAddressCtrl* control)
    {
        QStringList fields;
        for (int i = 0; i < 4; ++i)
            fields << control->Field(i)->text();
        return fields.join('.');
    }

    // Types into one field of the control as the operator would.
    static void TypeField(CIPAddressCtrl* control, int field, const QString& text)
    {
        QLineEdit* edit = control->Field(field);
        // With the old digits selected the typed keys replace them instead of being added to them.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    CConfigMain* m_editor = nullptr;
    CConfigComms* m_page = nullptr;
};

} // namespace

TEST_F(ConfigCommsTest, ShowsTheInterfaceWithItsDerivedAddressesAndAddsAModem)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(m_page->InterfaceCountEdit()->Data(), "1");
    EXPECT_EQ(m_page->InterfaceCombo()->currentText(), "eth0");
    EXPECT_FALSE(m_page->InterfaceCombo()->isEnabled()) << "one entry";
    EXPECT_TRUE(m_page->InterfaceEnabledBox()->isChecked());
    EXPECT_EQ(Shown(m_page->AddressCtrl()), "10.0.0.5");
    EXPECT_EQ(Shown(m_page->NetworkCtrl()), "10.0.0.0");
    EXPECT_EQ(Shown(m_page->BroadcastCtrl()), "10.0.0.255");
    EXPECT_FALSE(m_page->BroadcastCtrl()->isEnabled());
    EXPECT_EQ(Shown(m_page->GatewayCtrl()), "10.0.0.1");
    EXPECT_EQ(m_page->ModemCountEdit()->Data(), "0");
    EXPECT_EQ(m_page->ModemCombo()->count(), 0);
    EXPECT_FALSE(m_page->IsModified());

    TypeField(m_page->NetmaskCtrl(), 2, "0");
    EXPECT_EQ(Shown(m_page->NetworkCtrl()), "10.0.0.0");
    EXPECT_EQ(Shown(m_page->BroadcastCtrl()), "10.0.255.255");
    EXPECT_TRUE(m_page->IsModified());

    // A first modem for the second unit: made with ring-back 30 s, its
    // fields off until it is enabled.
    Choose(m_page->UnitCombo(), "Unit 2");
    m_page->ModemCountUp()->click();
    EXPECT_EQ(m_page->ModemCountEdit()->Data(), "1");
    EXPECT_EQ(m_page->ModemCombo()->currentText(), "modem1");
    EXPECT_EQ(m_page->RingbackTimeCombo()->currentText(), "30 Secs");
    EXPECT_FALSE(m_page->InitStringEdit()->isEnabled());
    m_page->ModemEnabledBox()->click();
    EXPECT_TRUE(m_page->InitStringEdit()->isEnabled());
    EXPECT_FALSE(m_page->RingbackTimeCombo()->isEnabled()) << "follows Ringback Enabled";
    Choose(m_page->RingbackEnabledCombo(), "Yes");
    EXPECT_TRUE(m_page->RingbackTimeCombo()->isEnabled());
    Choose(m_page->CommsPortCombo(), "USB2");
    Choose(m_page->PortSpeedCombo(), "57600");
    m_page->InitStringEdit()->setText("AT&F");
    m_page->AnswerRingsEdit()->SetData("42");
    // Setting the text alone does not run the limit check; the signal stands for leaving the
    // field, and 42 becomes 15.
    emit m_page->AnswerRingsEdit()->editingFinished();
    EXPECT_EQ(m_page->AnswerRingsEdit()->Data(), "15");
    // Five more clicks from 1 would give 6, but the number stops at 4. The clicks down stop at 1,
    // so the first modem and its settings remain for the save.
    for (int i = 0; i < 5; ++i)
        m_page->ModemCountUp()->click();
    EXPECT_EQ(m_page->ModemCountEdit()->Data(), "4");
    EXPECT_EQ(m_page->ModemCombo()->count(), 4);
    for (int i = 0; i < 5; ++i)
        m_page->ModemCountDown()->click();
    EXPECT_EQ(m_page->ModemCountEdit()->Data(), "1");
    m_page->ModemEnabledBox()->click();
    EXPECT_FALSE(m_page->CommsPortCombo()->isEnabled());
    // The ring-back time follows Ringback Enabled alone, so it stays available while the modem
    // itself is off.
    EXPECT_TRUE(m_page->RingbackTimeCombo()->isEnabled());
    // The modem is switched on again so that the unit is sent an enabled one.
    m_page->ModemEnabledBox()->click();

    // Unit 1's changed netmask is asked about; No keeps its settings home.
    m_boxes.Answer(IDNO);
    // One queued answer is enough: the save ends as failed, so the commit and reload questions do
    // not follow.
    m_editor->SaveButton()->click();
    EXPECT_FALSE(Requested(0, "81"));
    // Unit 2 is index 1 here. The port chosen as USB2 arrives as 102, the rings as the corrected
    // 15, and the ring-back time as the 30 the modem was made with.
    EXPECT_EQ(Events(1, "comms"), std::vector<std::string>{"comms eth0 on 10.0.0.5/255.255.255.0; gateway 10.0.0.1; "
                                                           "modem1 on port 102 57600 \"AT&F\" rings 15 0.0.0.0 0.0.0.0 "
                                                           "ringback on 30;"});
    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "The network addresses of Unit 1 change:\r\neth0: 10.0.0.5/255.255.255.0 becomes "
                        "10.0.0.5/255.255.0.0\r\nThe unit may not be reachable at its old address afterwards.\r\nSend "
                        "the new addresses?");
    // A No counts as a failed save for that unit, which keeps the page modified and lets the next
    // save ask again.
    EXPECT_EQ(boxes[1], "The saving of the data failed!\r\n\r\nComms:\r\nUnit 1: the settings with the new network "
                        "addresses were not sent");
    EXPECT_TRUE(m_page->IsModified());

    // Yes sends them; the unit answers them afterwards. Unit 2 is not sent
    // again: it did not change since.
    m_boxes.Answer(IDYES);
    Save(m_editor);
    ASSERT_EQ(Events(0, "comms").size(), 1u);
    EXPECT_EQ(Events(0, "comms")[0], "comms eth0 on 10.0.0.5/255.255.0.0; gateway 10.0.0.1;");
    // The single event is the one from the first save.
    EXPECT_EQ(Events(1, "comms").size(), 1u);
    std::string zone;
    SEthernetInfo ethernet;
    uint32_t gateway = 0;
    SModemInfo modems;
    ASSERT_TRUE(System()->GetCommandProcessor(0)->GetCommsConfig(zone, ethernet, gateway, modems));
    EXPECT_EQ(ethernet.netMasks, std::vector<uint32_t>{0xFFFF0000});
}

TEST_F(ConfigCommsTest, TooLongInitialisationStringIsRefusedBeforeSending)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    m_page->ModemCountUp()->click();
    m_page->ModemEnabledBox()->click();
    // One character over the limit; the 999 further down is the longest string that passes, so
    // both sides of the limit are covered.
    m_page->InitStringEdit()->setText(QString(1000, QChar('A')));
    m_editor->SaveButton()->click();
    EXPECT_FALSE(Requested(0, "81"));
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "The saving of the data failed!\r\n\r\nComms:\r\nUnit 1: the settings were not sent: the "
                             "initialisation string of modem1 is longer than 999 characters");
    // The page is still open after the refusal, so shortening the string is all it takes to save.
    m_page->InitStringEdit()->setText(QString(999, QChar('A')));
    Save(m_editor);
    EXPECT_TRUE(Requested(0, "81"));
}
