// The automation view's pages and dialogs through their widgets: the enable
// chains of the port and device dialogs, the lists the pages show, the
// scheduled commands of a changed or deleted device, the immediate command
// with its result, and the schedule form's checks and order.
#include "AutoSite.h"

#include "automation/AutoDeviceConfig.h"
#include "automation/AutoDeviceConfigPopup.h"
#include "automation/AutoImmediateCmd.h"
#include "automation/AutoPortConfig.h"
#include "automation/AutoPortConfigPopup.h"
#include "automation/AutoSchedule.h"
#include "automation/AutoTexts.h"
#include "controls/BlankDateTimeEdit.h"
#include "controls/IPAddressCtrl.h"
#include "controls/MaskEdit.h"
#include "controls/SECMaskEditHex.h"
#include "controls/TumbixListCtrl.h"

#include <QTest>
#include <QTimeEdit>

#include <functional>

namespace {

// Four ports chosen for their differences: Keys has usage 10, an air-key receiver, and Far has an
// address outside the site. Yard stands before Far on purpose, since the pages list ports by name:
// Dock, Far, Keys, Yard.
const std::string kPagePorts = "Dock\t10.0.0.1\t3\t12800\t4\n"
                               "Keys\t10.0.0.2\t1\t12800\t10\n"
                               "Yard\t10.0.0.2\t2\t12800\t4\n"
                               "Far\t10.0.0.9\t1\t12800\t4\n";

// Builds a plain device record with a zero date. The unit number becomes the last part of the
// address: unit 2 gives (10 << 24) | 2, which is 10.0.0.2.
SAutoDeviceData Device(const std::string& name, uint32_t unit, int32_t type, int32_t comPort, int32_t address,
                       int32_t mask)
{
    SAutoDeviceData device;
    device.name = name;
    device.address = (10u << 24) | unit;
    device.type = type;
    device.comPort = comPort;
    device.deviceAddress = address;
    device.relayMask = mask;
    device.when = CDateTime(0.0);
    return device;
}

// Turns a copy of a device into a scheduled command for it. The name is replaced but the device's
// address fields stay, and those are what CommandsFor matches. A duration of -1 stands for a
// command without one.
SAutoDeviceData Entry(const SAutoDeviceData& device, int32_t command, const CDateTime& when, int32_t duration = -1)
{
    SAutoDeviceData entry = device;
    entry.command = command;
    entry.when = when;
    entry.duration = duration;
    entry.name = "entry";
    return entry;
}

const SAutoDeviceData kGate = Device("Gate", 1, SAutoDeviceData::kTypeRolay, 3, 1, 2);
const SAutoDeviceData kShutter = Device("Shutter", 2, SAutoDeviceData::kTypeRollette, 2, 7, 0);
// Type 7 is neither Rolay nor Rollette; the immediate command page has no commands to offer for
// it.
const SAutoDeviceData kOdd = Device("Odd", 2, 7, 2, 8, 0);

std::string Lines(const std::vector<SAutoDeviceData>& records)
{
    std::string text;
    for (const SAutoDeviceData& record : records)
        text += FormatDeviceLine(record);
    return text;
}

std::vector<QString> Row(const CTumbixListCtrl* list, int row)
{
    std::vector<QString> cells;
    for (int column = 0; column < list->GetColumnCount(); ++column)
        cells.push_back(list->GetItemText(row, column));
    return cells;
}

class AutoPagesTest : public AutoSite {
protected:
    // The next dialog of the kind gets the operator's actions; one left open
    // by them is cancelled.
    template <typename Dialog>
    void Then(std::function<void(Dialog*)> user)
    {
        // This must be queued before the call that opens the dialog, because that call returns
        // only once the dialog has closed. The actions are captured by value since they run after
        // Then itself has returned.
        m_driver.Then([user](QWidget* modal) {
            auto* dialog = qobject_cast<Dialog*>(modal);
            EXPECT_NE(dialog, nullptr);
            if (dialog)
                user(dialog);
            // A dialog that the actions confirmed is already hidden. One still visible has to be
            // closed here, or the call that opened it would never return; this also covers a
            // dialog of the wrong kind.
            if (modal->isVisible())
                static_cast<QDialog*>(modal)->reject();
        });
    }

    // Sends real key events letter by letter, so the dialog reacts after each one as it would for
    // an operator; SetData replaces the whole text in one step.
    static void Type(QLineEdit* edit, const char* text) { QTest::keyClicks(edit, text); }
};

// ---- Port Config ---------------------------------------------------------

TEST_F(AutoPagesTest, APortIsAddedThroughTheDialogsEnableChain)
{
    Open(1, kPagePorts, "");
    auto* page = PageOf<CAutoPortConfig>();
    ASSERT_NE(page, nullptr);
    std::vector<std::vector<bool>> chain; // unit, port, usage, speed, OK after each step
    Then<CAutoPortConfigPopup>([&](CAutoPortConfigPopup* dialog) {
        // Takes one snapshot of the five controls. Called after each step, it shows that a choice
        // enables the next control and not a later one.
        auto state = [&] {
            chain.push_back({dialog->UnitCombo()->isEnabled(), dialog->PortCombo()->isEnabled(),
                             dialog->UsageCombo()->isEnabled(), dialog->SpeedCombo()->isEnabled(),
                             dialog->OkButton()->isEnabled()});
        };
        state();
        Type(dialog->NameEdit(), "B");
        // The site's only unit is chosen with the first letter.
        EXPECT_EQ(dialog->UnitCombo()->currentText(), "Unit 1");
        uint32_t address = 0;
        EXPECT_EQ(dialog->AddressCtrl()->GetAddress(address), 4);
        EXPECT_EQ(address, (10u << 24) | 1);
        // The address follows from the chosen unit, so it is filled in but cannot be typed over.
        EXPECT_FALSE(dialog->AddressCtrl()->isEnabled());
        state();
        Type(dialog->NameEdit(), "ay");
        Choose(dialog->PortCombo(), "Com4");
        state();
        Choose(dialog->UsageCombo(), "Rolay/Rollette");
        EXPECT_EQ(dialog->SpeedCombo()->currentText(), "12800") << "the only speed is chosen";
        state();
        dialog->OkButton()->click();
    });
    // New belongs to no row, hence -1. The dialog's actions all run inside this call, so the chain
    // is complete when it returns.
    page->OnListPopupMenuItem(page->NewOption(), -1);
    EXPECT_EQ(chain, (std::vector<std::vector<bool>>{{false, false, false, false, false},
                                                     {true, true, false, false, false},
                                                     {true, true, true, false, false},
                                                     {true, true, true, true, true}}));
    // Four ports and the new one. Bay sorts first, which moves Far to row 2 and Keys to row 3 for
    // the checks below.
    ASSERT_EQ(page->List()->GetItemCount(), 5);
    EXPECT_EQ(Row(page->List(), 0),
              (std::vector<QString>{"Bay", "Unit 1", "10.0.0.1", "Com4", "12800", "Rolay/Rollette"}));
    EXPECT_EQ(Row(page->List(), 2)[1], "????") << "10.0.0.9 is no unit of the site";
    EXPECT_EQ(Row(page->List(), 3)[5], "Air Key Receiver");
    EXPECT_TRUE(m_view->SaveButton()->isEnabled());
}

TEST_F(AutoPagesTest, EditingAPortNeedsAChangeAndDeletingOneMarksTheView)
{
    Open(2, kPagePorts, "");
    auto* page = PageOf<CAutoPortConfig>();
    std::vector<bool> ok;
    // OK depends on whether the fields differ from the stored port, not on whether they were
    // touched: Com3 to Com5 enables it, going back to Com3 disables it again. Unit 2 then makes a
    // lasting difference.
    Then<CAutoPortConfigPopup>([&](CAutoPortConfigPopup* dialog) {
        EXPECT_EQ(dialog->NameEdit()->Data(), "Dock");
        EXPECT_EQ(dialog->UnitCombo()->currentText(), "Unit 1");
        EXPECT_EQ(dialog->PortCombo()->currentText(), "Com3");
        ok.push_back(dialog->OkButton()->isEnabled());
        Choose(dialog->PortCombo(), "Com5");
        ok.push_back(dialog->OkButton()->isEnabled());
        Choose(dialog->PortCombo(), "Com3");
        ok.push_back(dialog->OkButton()->isEnabled());
        Choose(dialog->UnitCombo(), "Unit 2");
        ok.push_back(dialog->OkButton()->isEnabled());
        dialog->OkButton()->click();
    });
    page->OnListPopupMenuItem(page->EditOption(), 0);
    EXPECT_EQ(ok, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(Row(page->List(), 0)[2], "10.0.0.2");

    // Cancel changes nothing; Delete marks the view.
    Open(2, kPagePorts, "");
    // The view was opened anew, so the page has to be looked up again; the earlier pointer belongs
    // to the view before it.
    page = PageOf<CAutoPortConfig>();
    // Actions that do nothing leave the dialog open, and Then cancels it.
    Then<CAutoPortConfigPopup>([](CAutoPortConfigPopup*) {});
    page->OnListPopupMenuItem(page->EditOption(), 1);
    EXPECT_FALSE(m_view->SaveButton()->isEnabled());
    page->OnListPopupMenuItem(page->DeleteOption(), 1);
    EXPECT_EQ(page->List()->GetItemCount(), 3);
    EXPECT_TRUE(m_view->SaveButton()->isEnabled());
}

// ---- Device Config -------------------------------------------------------

TEST_F(AutoPagesTest, ADeviceDialogOffersOnlyRolayPortsAndARolayNeedsItsRelay)
{
    Open(2, kPagePorts, Lines({kGate}));
    auto* page = PageOf<CAutoDeviceConfig>();
    std::vector<bool> ok;
    Then<CAutoDeviceConfigPopup>([&](CAutoDeviceConfigPopup* dialog) {
        // Three of the four ports are offered, in name order. Keys is left out because its usage
        // is the air-key receiver.
        QStringList ports;
        for (int i = 0; i < dialog->PortCombo()->count(); ++i)
            ports << dialog->PortCombo()->itemText(i);
        EXPECT_EQ(ports, (QStringList{"Dock", "Far", "Yard"})) << "no air-key port";
        EXPECT_FALSE(dialog->AirKeyEdit()->isEnabled());
        EXPECT_FALSE(dialog->ScanButton()->isEnabled());
        Type(dialog->NameEdit(), "Barrier");
        EXPECT_EQ(dialog->PortCombo()->currentIndex(), -1) << "more than one port: none is chosen";
        Choose(dialog->PortCombo(), "Yard");
        Choose(dialog->TypeCombo(), "Rolay");
        // 300 does not fit in one byte. It is used to show that the device address is kept whole
        // in the list, in the row and in the file.
        Type(dialog->DeviceAddressEdit(), "300");
        // Name, port, type and address are all given, yet OK is still off: a Rolay also needs its
        // relay.
        ok.push_back(dialog->OkButton()->isEnabled());
        EXPECT_TRUE(dialog->RelayCombo()->isEnabled());
        Choose(dialog->RelayCombo(), "Relay 3");
        ok.push_back(dialog->OkButton()->isEnabled());
        dialog->OkButton()->click();
    });
    page->OnListPopupMenuItem(page->NewOption(), -1);
    EXPECT_EQ(ok, (std::vector<bool>{false, true}));
    SAutoDeviceData record;
    ASSERT_TRUE(Devices()->GetRecord(0, record));
    // Barrier sorts before Gate and so is record 0. Relay 3 is stored as its bit, 1 << 2 = 4,
    // while the row below shows the number 3 again.
    EXPECT_EQ(record, Device("Barrier", 2, SAutoDeviceData::kTypeRolay, 2, 300, 4));
    EXPECT_EQ(Row(page->List(), 0),
              (std::vector<QString>{"Barrier", "Yard", "Unit 2", "10.0.0.2", "Com2", "Rolay", "300", "3"}));

    // Saved, the whole device address goes out and comes back.
    m_view->SaveButton()->click();
    // Reading the file again replaces the list in memory, so the 300 checked next has really been
    // through the file.
    ASSERT_TRUE(Devices()->ReadFile()) << Devices()->LastError();
    ASSERT_TRUE(Devices()->GetRecord(0, record));
    EXPECT_EQ(record.deviceAddress, 300);
    // The line holds the port, device address and mask padded to three digits: Com2, 300 and mask
    // 4 become .002.300.004.
    EXPECT_NE(m_units[1].Read(kDeviceFile).find(".002.300.004|"), std::string::npos);
}

TEST_F(AutoPagesTest, WithoutARolayPortTheDeviceDialogCannotBeConfirmed)
{
    Open(1, "Keys\t10.0.0.1\t1\t12800\t10\n", "");
    auto* page = PageOf<CAutoDeviceConfig>();
    Then<CAutoDeviceConfigPopup>([&](CAutoDeviceConfigPopup* dialog) {
        EXPECT_EQ(dialog->PortCombo()->count(), 0);
        Type(dialog->NameEdit(), "Door");
        EXPECT_FALSE(dialog->TypeCombo()->isEnabled());
        EXPECT_FALSE(dialog->OkButton()->isEnabled());
    });
    page->OnListPopupMenuItem(page->NewOption(), -1);
    // The expectations above run only if the dialog opened. This count makes the test fail instead
    // of passing without having checked them.
    EXPECT_EQ(m_driver.Handled(), 1);
    EXPECT_EQ(Devices()->GetCount(), 0);
}

TEST_F(AutoPagesTest, RelayMasksAndTheRelayColumn)
{
    struct Case {
        int32_t type, relay, mask, shown;
    };
    // A relay from 1 to 4 becomes the bit 1 << (relay - 1), so relay 4 gives 8. Relays 0 and 5 are
    // out of range and type 4 has no relays, so these give mask 0, which is shown as 0.
    for (const Case& c :
         {Case{5, 1, 1, 1}, Case{5, 3, 4, 3}, Case{5, 4, 8, 4}, Case{5, 0, 0, 0}, Case{5, 5, 0, 0}, Case{4, 3, 0, 0}}) {
        EXPECT_EQ(MakeRelayMask(c.type, c.relay), c.mask) << c.type << " " << c.relay;
        EXPECT_EQ(RelayOfMask(c.mask), c.shown);
    }
    // 6 has the bits of relays 2 and 3, and the lower one is shown. 16 is the bit after relay 4
    // and counts as none; -1 has every bit set but still gives 0, so a negative mask is not read
    // bit by bit.
    EXPECT_EQ(RelayOfMask(6), 2) << "the lowest relay bit";
    EXPECT_EQ(RelayOfMask(16), 0);
    EXPECT_EQ(RelayOfMask(-1), 0);
}

TEST_F(AutoPagesTest, EditingADeviceNeedsAChangeAndANewNameMovesIt)
{
    Open(2, kPagePorts, Lines({kGate, kShutter}));
    auto* page = PageOf<CAutoDeviceConfig>();
    std::vector<bool> ok;
    Then<CAutoDeviceConfigPopup>([&](CAutoDeviceConfigPopup* dialog) {
        EXPECT_EQ(dialog->PortCombo()->currentText(), "Dock");
        EXPECT_EQ(dialog->TypeCombo()->currentText(), "Rolay");
        EXPECT_EQ(dialog->RelayCombo()->currentText(), "Relay 2");
        ok.push_back(dialog->OkButton()->isEnabled());
        dialog->NameEdit()->SetData("Wicket");
        ok.push_back(dialog->OkButton()->isEnabled());
        dialog->OkButton()->click();
    });
    page->OnListPopupMenuItem(page->EditOption(), 0);
    EXPECT_EQ(ok, (std::vector<bool>{false, true}));
    // The list stays in name order, so the renamed gate moves below Shutter and row 0 is now the
    // Rollette that the next dialog edits.
    EXPECT_EQ(page->List()->GetItemText(0, 0), "Shutter");
    EXPECT_EQ(page->List()->GetItemText(1, 0), "Wicket");

    // A Rollette has no relay, and unchanged it cannot be confirmed either.
    Then<CAutoDeviceConfigPopup>([&](CAutoDeviceConfigPopup* dialog) {
        EXPECT_EQ(dialog->TypeCombo()->currentText(), "Rollette");
        EXPECT_FALSE(dialog->OkButton()->isEnabled());
    });
    page->OnListPopupMenuItem(page->EditOption(), 0);
    EXPECT_EQ(m_driver.Handled(), 2);

    // A device whose port is gone shows that in its row.
    Ports()->RemovePort(0);
    page->FillList();
    EXPECT_EQ(page->List()->GetItemText(1, 1), "?????");
}

TEST_F(AutoPagesTest, ADeviceDeletedOrMovedOffersToTakeItsScheduledCommands)
{
    const CDateTime morning(2006, 3, 1, 7, 30, 0);
    // Each device gets one command at the same time, so only the device fields can tell whose
    // command is whose.
    Open(2, kPagePorts, Lines({kGate, kShutter, Entry(kGate, 1, morning), Entry(kShutter, 3, morning, 45)}));
    auto* page = PageOf<CAutoDeviceConfig>();

    // Moved to another address: the answer Yes moves its command along.
    m_boxes.Answer(IDYES);
    Then<CAutoDeviceConfigPopup>([&](CAutoDeviceConfigPopup* dialog) {
        // Only the device address changes, from 1 to 9. That is enough to make it another device
        // for CommandsFor, so without the move its command would no longer be found under it.
        dialog->DeviceAddressEdit()->SetData("9");
        dialog->OkButton()->click();
    });
    page->OnListPopupMenuItem(page->EditOption(), 0);
    EXPECT_EQ(LastBox(), "The device has 1 scheduled command(s).\r\nMove them to the changed device?");
    SAutoDeviceData moved = kGate;
    moved.deviceAddress = 9;
    EXPECT_EQ(Devices()->CommandsFor(moved).size(), 1u);
    EXPECT_TRUE(Devices()->CommandsFor(kGate).empty());

    // Deleted: No keeps the command, Yes deletes it.
    m_boxes.Answer(IDNO);
    // Row 1 is Shutter. After the answer No its command stays in the list without a device, which
    // is why one record is left at the end.
    page->OnListPopupMenuItem(page->DeleteOption(), 1);
    EXPECT_EQ(LastBox(), "The device has 1 scheduled command(s).\r\nDelete them too?");
    EXPECT_EQ(Devices()->CommandsFor(kShutter).size(), 1u);
    // The next question has the same text as the last one, so only the number of boxes proves that
    // it was asked again.
    const size_t boxes = m_boxes.Shown().size();
    m_boxes.Answer(IDYES);
    page->OnListPopupMenuItem(page->DeleteOption(), 0);
    EXPECT_EQ(m_boxes.Shown().size(), boxes + 1);
    // Four records at the start, less the two devices and the gate's command. The page shows
    // devices only, so its list is empty while this record remains.
    EXPECT_EQ(Devices()->GetCount(), 1) << "only the shutter's command is left";
    EXPECT_EQ(page->List()->GetItemCount(), 0);
    EXPECT_TRUE(m_view->SaveButton()->isEnabled());
}

// ---- Immediate Command ---------------------------------------------------

TEST_F(AutoPagesTest, AnImmediateCommandGoesToItsDevicesUnitAndTheResultIsShown)
{
    // Only the first unit refuses uploads. The shutter's command goes to the second and succeeds;
    // the gate's goes to the first and fails.
    Open(2, kPagePorts, Lines({kGate, kOdd, kShutter}), {0});
    auto* page = PageOf<CAutoImmediateCmd>();
    // The device list holds every device; an unknown type offers no command.
    ASSERT_EQ(page->DeviceCombo()->count(), 3);
    // Entry 1 is Odd, between Gate and Shutter. The command box is enabled but empty, so there is
    // nothing to send.
    page->DeviceCombo()->setCurrentIndex(1);
    EXPECT_EQ(page->CommandCombo()->count(), 0);
    EXPECT_TRUE(page->CommandCombo()->isEnabled());
    EXPECT_FALSE(page->SendButton()->isEnabled());

    page->DeviceCombo()->setCurrentIndex(page->DeviceCombo()->findText("Shutter"));
    ASSERT_EQ(page->CommandCombo()->count(), 4);
    page->CommandCombo()->setCurrentIndex(page->CommandCombo()->findText("Force Off"));
    EXPECT_TRUE(page->DurationEdit()->isEnabled());
    // A minute; its text is in the locale's digits.
    EXPECT_EQ(page->DurationEdit()->time(), QTime(0, 1));
    EXPECT_TRUE(page->SendButton()->isEnabled());
    page->SendButton()->click();
    EXPECT_EQ(LastBox(), "The command has been sent to Unit 2.");
    // What is sent is the device's own record with command, duration in minutes and name replaced;
    // its zero date stays, as the command is not scheduled.
    SAutoDeviceData sent = kShutter;
    sent.command = SAutoDeviceData::kForceOff;
    sent.duration = 1;
    sent.name = "Immediate Command";
    // Index 1 is Unit 2. The file goes to the unit at the device's address alone, unlike Save,
    // which writes to every unit.
    EXPECT_EQ(m_units[1].Read(kImmediateFile), FormatDeviceLine(sent));
    EXPECT_FALSE(m_units[0].Exists(kImmediateFile));

    // Another device keeps the command of the same text; Turn On has no duration.
    page->DeviceCombo()->setCurrentIndex(page->DeviceCombo()->findText("Gate"));
    EXPECT_EQ(page->CommandCombo()->currentText(), "Force Off");
    page->CommandCombo()->setCurrentIndex(page->CommandCombo()->findText("Turn On"));
    EXPECT_FALSE(page->DurationEdit()->isEnabled());
    page->SendButton()->click();
    EXPECT_EQ(LastBox(), "The command could not be sent:\r\nthe upload of /home/tolvo/QZDIMM.CMD failed");
    EXPECT_EQ(m_boxes.Shown().back().icon, MessageIcon::Warning);
    EXPECT_FALSE(m_view->SaveButton()->isEnabled()) << "a command sent at once changes no list";
}

// ---- Schedule ------------------------------------------------------------

class AutoScheduleTest : public AutoPagesTest {
protected:
    void OpenSchedule(const std::vector<SAutoDeviceData>& records)
    {
        Open(1, kPagePorts, Lines(records));
        // A failed ASSERT inside Open returns from Open only, so the failure is checked here
        // before the page is looked up.
        ASSERT_FALSE(HasFatalFailure());
        m_page = PageOf<CAutoSchedule>();
        ASSERT_NE(m_page, nullptr);
    }

    // The form filled as the operator would; a date or time of null stays empty.
    void Fill(int deviceEntry, const char* command, QDate date, QTime time, QTime duration = QTime(0, 1))
    {
        m_page->DeviceCombo()->setCurrentIndex(deviceEntry);
        // Setting the index from code does not send activated, which Qt keeps for a choice made by
        // the user. The page acts on that choice, so the signal is sent by hand.
        emit m_page->DeviceCombo()->activated(deviceEntry);
        if (command)
            Choose(m_page->CommandCombo(), command);
        if (date.isValid())
            m_page->DateEdit()->SetValue(QDateTime(date, QTime(0, 0)));
        // The field takes a full date and time, but only the time matters here; the day is a
        // filler.
        if (time.isValid())
            m_page->TimeEdit()->SetValue(QDateTime(QDate(2000, 1, 1), time));
        m_page->DurationEdit()->setTime(duration);
    }

    std::vector<QString> Cells(int column) const
    {
        std::vector<QString> cells;
        for (int row = 0; row < m_page->List()->GetItemCount(); ++row)
            cells.push_back(m_page->List()->GetItemText(row, column));
        return cells;
    }

    CAutoSchedule* m_page = nullptr;
};

TEST_F(AutoScheduleTest, TheFormsEnableRulesFollowItsChoices)
{
    OpenSchedule({kGate});
    // The order of the flags is device, command, date, duration, Save, Delete, New, Delete All;
    // the rows of the table below follow it.
    auto enabled = [&] {
        return std::vector<bool>{m_page->DeviceCombo()->isEnabled(), m_page->CommandCombo()->isEnabled(),
                                 m_page->DateEdit()->isEnabled(),    m_page->DurationEdit()->isEnabled(),
                                 m_page->SaveButton()->isEnabled(),  m_page->DeleteButton()->isEnabled(),
                                 m_page->NewButton()->isEnabled(),   m_page->DeleteAllButton()->isEnabled()};
    };
    std::vector<std::vector<bool>> states{enabled()};
    m_page->NewButton()->click();
    states.push_back(enabled());
    Fill(0, nullptr, {}, {});
    states.push_back(enabled());
    Choose(m_page->CommandCombo(), "Turn On");
    states.push_back(enabled());
    Choose(m_page->CommandCombo(), "Force On");
    states.push_back(enabled());
    m_page->DeleteButton()->click();
    states.push_back(enabled());
    // A device alone enables the command, Save and Delete; the date waits for a command, and the
    // duration for one of the Force commands. New and Delete All stay on in all six states.
    EXPECT_EQ(states, (std::vector<std::vector<bool>>{
                          {false, false, false, false, false, false, true, true}, // idle
                          {true, false, false, false, false, false, true, true},  // New
                          {true, true, false, false, true, true, true, true},     // a device
                          {true, true, true, false, true, true, true, true},      // Turn On
                          {true, true, true, true, true, true, true, true},       // Force On
                          {false, false, false, false, false, false, true, true}, // Delete
                      }));
}

TEST_F(AutoScheduleTest, EntriesAreCheckedStoredInOrderAndShownWithTheirDuration)
{
    OpenSchedule({kGate});
    m_page->NewButton()->click();
    Fill(0, "Turn On", QDate(2006, 3, 1), {});
    m_page->SaveButton()->click();
    EXPECT_EQ(LastBox(), "Please enter a Time.");
    EXPECT_EQ(m_boxes.Shown().back().caption, "Enter Time");
    // The one record is the gate itself.
    EXPECT_EQ(Devices()->GetCount(), 1) << "nothing stored";
    // New keeps an entry that cannot be stored, and says why.
    m_page->NewButton()->click();
    EXPECT_EQ(LastBox(), "Please enter a Time.");
    EXPECT_EQ(m_page->CommandCombo()->currentText(), "Turn On");

    struct Case {
        const char* command;
        QTime time;
        QTime duration;
    };
    // The times are given as 8, 7 and 9 o'clock so that the order in the list cannot come from the
    // order of entry. On the first pass New still finds the entry without a time and keeps it;
    // Fill then adds the missing time.
    for (const Case& c : {Case{"Turn On", QTime(8, 0), QTime(0, 1)}, Case{"Force On", QTime(7, 0), QTime(0, 45)},
                          Case{"Force Off", QTime(9, 0), QTime(0, 5)}}) {
        m_page->NewButton()->click();
        Fill(0, c.command, QDate(2006, 3, 1), c.time, c.duration);
        m_page->SaveButton()->click();
    }
    EXPECT_EQ(Cells(1), (std::vector<QString>{"Force On", "Turn On", "Force Off"})) << "by time";
    // Hours and minutes are not padded, so five minutes read 0:5. Turn On has no duration and its
    // cell stays empty, although a minute was set in the form.
    EXPECT_EQ(Cells(3), (std::vector<QString>{"0:45", "", "0:5"}));
    EXPECT_EQ(Cells(0), (std::vector<QString>{"Gate", "Gate", "Gate"}));
    EXPECT_TRUE(m_view->SaveButton()->isEnabled());
    EXPECT_EQ(DurationText(1), "0:1");
    EXPECT_EQ(DurationText(45), "0:45");
    SAutoDeviceData entry;
    // Record 0 is the device and the commands follow by time, so record 1 is the Force On of 7:00
    // with its 45 minutes.
    ASSERT_TRUE(Devices()->GetRecord(1, entry));
    EXPECT_EQ(entry.duration, 45);
    EXPECT_EQ(entry.when, CDateTime(2006, 3, 1, 7, 0, 0));
}

TEST_F(AutoScheduleTest, AnEntryIsForTheChosenDeviceEvenWhenTwoShareItsName)
{
    // Name, address and port are the same; only the relay differs, mask 8 being relay 4. An entry
    // that looked its device up by name could land on the wrong one.
    SAutoDeviceData second = kGate;
    second.relayMask = 8;
    OpenSchedule({kGate, second});
    m_page->NewButton()->click();
    Fill(1, "Turn Off", QDate(2006, 3, 1), QTime(6, 0));
    m_page->SaveButton()->click();
    ASSERT_EQ(Devices()->GetCount(), 3);
    EXPECT_EQ(Devices()->CommandsFor(second).size(), 1u);
    EXPECT_TRUE(Devices()->CommandsFor(kGate).empty());

    // A device removed meanwhile: the entry is not stored, and the page says so.
    Fill(0, "Turn Off", QDate(2006, 3, 2), QTime(6, 0));
    // The first gate is removed from the list after it was chosen in the form, so Save has to look
    // for the device again at that moment. Three records less this one leave two, with no entry
    // added.
    Devices()->RemoveRecord(0);
    m_page->SaveButton()->click();
    EXPECT_EQ(LastBox(), "The chosen device is no longer in the device list; the entry was not stored.");
    EXPECT_EQ(Devices()->GetCount(), 2);
}

TEST_F(AutoScheduleTest, EntriesAreDeletedOneByOneOrAllAtOnce)
{
    const CDateTime day(2006, 3, 1, 7, 30, 0);
    // Adding 1.0 to a date moves it by one day. The gate's two commands are listed before the
    // shutter's even though the second is later, so row 1 is the gate's Turn Off.
    OpenSchedule({kGate, kShutter, Entry(kGate, 1, day), Entry(kGate, 2, day + 1.0), Entry(kShutter, 2, day)});
    // Five records but three rows: the two devices are not listed here.
    ASSERT_EQ(m_page->List()->GetItemCount(), 3);
    m_page->OnListPopupMenuItem(m_page->DeleteOption(), 1);
    EXPECT_EQ(Cells(1), (std::vector<QString>{"Turn On", "Turn Off"}));
    EXPECT_EQ(Cells(0), (std::vector<QString>{"Gate", "Shutter"}));
    EXPECT_TRUE(m_view->SaveButton()->isEnabled());

    m_boxes.Answer(IDNO);
    m_page->DeleteAllButton()->click();
    EXPECT_EQ(LastBox(), "Delete all items in the list?");
    EXPECT_EQ(m_page->List()->GetItemCount(), 2);
    m_boxes.Answer(IDYES);
    m_page->DeleteAllButton()->click();
    EXPECT_EQ(m_page->List()->GetItemCount(), 0);
    EXPECT_EQ(Devices()->GetCount(), 2) << "the devices stay";
}

TEST_F(AutoScheduleTest, ShownAfterADeviceWasAddedItsDeviceListHoldsItAndKeepsTheChoice)
{
    OpenSchedule({kGate});
    // The page must be the current one first, so that leaving it and coming back really shows it
    // again and refreshes its device list.
    m_view->Tabs()->setCurrentWidget(m_page);
    m_page->NewButton()->click();
    Fill(0, nullptr, {}, {});
    m_view->Tabs()->setCurrentIndex(2);
    int position = -1;
    ASSERT_TRUE(Devices()->AddDevice(position, "Awning", (10u << 24) | 1, 4, 3, 5, 0));
    m_view->Tabs()->setCurrentWidget(m_page);
    ASSERT_EQ(m_page->DeviceCombo()->count(), 2);
    // Awning sorts before Gate and moves it from entry 0 to 1. The choice therefore has to be kept
    // by device; keeping the index would switch the form to Awning.
    EXPECT_EQ(m_page->DeviceCombo()->itemText(0), "Awning");
    EXPECT_EQ(m_page->DeviceCombo()->currentText(), "Gate");
    // Neither adding the device straight to the list nor refilling the form counts as a change to
    // save.
    EXPECT_FALSE(Devices()->IsChanged());
}

TEST_F(AutoScheduleTest, TheCalendarPutsItsDateIntoTheForm)
{
    OpenSchedule({kGate});
    m_page->NewButton()->click();
    Fill(0, "Turn On", {}, {});
    EXPECT_TRUE(m_page->DateEdit()->IsEmpty());
    m_page->CalendarButton()->click();
    ASSERT_NE(m_page->Calendar(), nullptr);
    EXPECT_EQ(m_page->Calendar()->selectedDate(), QDate::currentDate());
    // The signal stands in for a click on a day, since selecting a date from code would not send
    // it.
    emit m_page->Calendar()->clicked(QDate(2010, 6, 15));
    EXPECT_FALSE(m_page->DateEdit()->IsEmpty());
    EXPECT_EQ(m_page->DateEdit()->date(), QDate(2010, 6, 15));
    // The calendar does not disappear inside the signal but a little later, once events are
    // processed, so the test waits for it.
    EXPECT_TRUE(WaitUntil([&] { return m_page->Calendar() == nullptr; }));
}

} // namespace
