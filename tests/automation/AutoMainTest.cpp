// The automation view over units whose files are served on loopback: what
// it shows on opening, Save writing the files to every unit (and naming a
// unit that refuses), Commit to Flash on every unit, and leaving it.
#include "AutoSite.h"

#include "automation/AutoImmediateCmd.h"
#include "automation/AutoPortConfig.h"
#include "controls/TumbixListCtrl.h"

#include <QComboBox>
#include <QDir>

namespace {

// One port a line, tab between fields: name, address, port number, speed, usage. Gate comes
// second, so deleting index 1 leaves exactly the Dock line that the saved files are compared with.
const std::string kPorts = "Dock\t10.0.0.1\t3\t12800\t4\nGate\t10.0.0.2\t1\t12800\t10\n";

// Gives one device and one scheduled command for it. Save is expected to write this same text
// back, so the order of the two records matters as much as their fields.
std::string DeviceText()
{
    SAutoDeviceData gate;
    gate.name = "Gate";
    gate.address = (10u << 24) | 1;
    gate.type = SAutoDeviceData::kTypeRolay;
    gate.comPort = 3;
    gate.deviceAddress = 1;
    gate.relayMask = 2;
    gate.when = CDateTime(0.0);
    // The copy keeps the address, port, device address and relay mask of the gate, which tie a
    // command to its device; the name may differ, as it does here.
    SAutoDeviceData entry = gate;
    entry.command = SAutoDeviceData::kForceOn;
    entry.when = CDateTime(2006, 3, 1, 7, 30, 0);
    entry.duration = 45;
    entry.name = "morning";
    return FormatDeviceLine(gate) + FormatDeviceLine(entry);
}

class AutoMainTest : public AutoSite {
protected:
    // A change the operator makes: the second port deleted on Port Config.
    void DeletePort()
    {
        auto* page = PageOf<CAutoPortConfig>();
        ASSERT_NE(page, nullptr);
        // Row 1 is Gate. The ASSERT above leaves only this helper when the page is missing, and
        // the calling test runs on.
        page->OnListPopupMenuItem(page->DeleteOption(), 1);
    }
};

TEST_F(AutoMainTest, OpensOnImmediateCommandWithTheListsReadAndNothingToSave)
{
    Open(2, kPorts, DeviceText());
    EXPECT_EQ(m_view->Tabs()->count(), 5);
    EXPECT_EQ(m_view->Tabs()->tabText(m_view->Tabs()->currentIndex()), "Immediate Command");
    EXPECT_FALSE(m_view->SaveButton()->isEnabled());
    EXPECT_FALSE(m_view->CommitButton()->isEnabled());
    EXPECT_EQ(m_view->CancelButton()->text(), "OK");
    EXPECT_TRUE(m_boxes.Shown().empty()) << LastBox();
    EXPECT_TRUE(Ports()->IsRead());
    EXPECT_EQ(Ports()->GetCount(), 2);
    EXPECT_EQ(Devices()->GetCount(), 2);
    EXPECT_TRUE(m_units[1].Requests().empty()) << "reading asks the first unit only";

    auto* immediate = PageOf<CAutoImmediateCmd>();
    ASSERT_NE(immediate, nullptr);
    // Two records but one entry: the scheduled command is not offered as a device. With no device
    // chosen yet, the command and Send stay disabled.
    EXPECT_EQ(immediate->DeviceCombo()->count(), 1);
    EXPECT_EQ(immediate->DeviceCombo()->currentIndex(), -1);
    EXPECT_TRUE(immediate->DeviceCombo()->isEnabled());
    EXPECT_FALSE(immediate->CommandCombo()->isEnabled());
    EXPECT_FALSE(immediate->SendButton()->isEnabled());
    EXPECT_FALSE(m_view->CanPrint());
    EXPECT_FALSE(m_view->CanSave());

    // Each page as it looks, in the temporary folder.
    for (int tab = 0; tab < m_view->Tabs()->count(); ++tab) {
        m_view->Tabs()->setCurrentIndex(tab);
        m_frame->grab(); // the first paint spreads a list's columns afterwards
        QCoreApplication::processEvents();
        EXPECT_TRUE(m_frame->grab().save(QDir::temp().filePath(QStringLiteral("kelmview-automation-%1.png").arg(tab))));
    }
}

TEST_F(AutoMainTest, SaveWritesBothFilesToEveryUnitAndCommitAsksEveryUnit)
{
    Open(2, kPorts, DeviceText());
    // Save is disabled until something changes, and click() does nothing on a disabled button, so
    // the deletion has to come first.
    DeletePort();
    EXPECT_TRUE(m_view->SaveButton()->isEnabled());
    EXPECT_EQ(m_view->CancelButton()->text(), "Cancel");

    m_view->SaveButton()->click();
    EXPECT_EQ(LastBox(), "All data has beed saved to the system successfully.\r\nCommit the data to flash?");
    EXPECT_FALSE(m_view->SaveButton()->isEnabled());
    EXPECT_EQ(m_view->CancelButton()->text(), "OK");
    EXPECT_TRUE(m_view->CommitButton()->isEnabled());
    // The second unit starts without these files, so what is read there came from the save. The
    // device file is expected too, although only a port was changed.
    for (size_t unit = 0; unit < 2; ++unit) {
        EXPECT_EQ(m_units[unit].Read(kPortFile), "Dock\t10.0.0.1\t3\t12800\t4\n") << unit;
        EXPECT_EQ(m_units[unit].Read(kDeviceFile), DeviceText()) << unit;
    }

    m_view->CommitButton()->click();
    EXPECT_EQ(LastBox(), "All Automation data has beed committed to Flash on the system successfully.");
    for (size_t unit = 0; unit < 2; ++unit)
        EXPECT_EQ(m_units[unit].Requests().back(), "commitau") << unit;
}

TEST_F(AutoMainTest, AUnitThatRefusesFailsTheSaveAndIsNamed)
{
    // The last argument lists the refusing units counted from 0, while the boxes count from 1:
    // index 1 here is "Unit 2" in the message.
    Open(3, kPorts, DeviceText(), {1});
    DeletePort();
    m_view->SaveButton()->click();
    EXPECT_EQ(LastBox(), "The saving of the data failed!\r\n\r\nGeneral Config:\r\n"
                         "Unit 2: the upload of /home/tolvo/AUTOPORT.CFG failed");
    EXPECT_EQ(m_boxes.Shown().back().icon, MessageIcon::Warning);
    EXPECT_TRUE(m_view->SaveButton()->isEnabled()) << "the changes are still to be saved";
    EXPECT_TRUE(m_view->CommitButton()->isEnabled());
    EXPECT_EQ(m_units[2].Read(kPortFile), "Dock\t10.0.0.1\t3\t12800\t4\n") << "the other units still took it";

    // The commit names the unit whose cgi server is gone.
    m_units[2].StopHttp();
    m_view->CommitButton()->click();
    EXPECT_EQ(LastBox(), "The Automation commit process failed!\r\nUnit 3: the commit was not answered");
}

TEST_F(AutoMainTest, ADamagedFileIsNamedAtOpeningAndNeverWrittenOver)
{
    // The third line has 300 in its address, above the limit of 255. The two good lines before it
    // are dropped as well: the list stays empty rather than half read.
    Open(2, kPorts + "Bad\t10.1.2.300\t1\t12800\t4\n", DeviceText());
    EXPECT_EQ(LastBox(), "The automation data could not be read from the system:\r\n"
                         "AUTOPORT.CFG is damaged: line 3: the address is not four numbers 0 to 255 joined by dots"
                         "\r\n\r\nWhat was not read cannot be saved.");
    EXPECT_EQ(Ports()->GetCount(), 0);
    auto* page = PageOf<CAutoPortConfig>();
    page->OnListPopupMenuItem(page->DeleteOption(), 0);
    // Marks the view as changed directly, so that Save is tried even though the list was empty and
    // had no row to delete.
    m_view->SetModified(true);
    m_view->SaveButton()->click();
    // rfind with position 0 matches only at the very start, so this checks how the message begins
    // and leaves its end open.
    EXPECT_EQ(LastBox().rfind("The saving of the data failed!", 0), 0u) << LastBox();
    EXPECT_NE(LastBox().find("not read"), std::string::npos) << LastBox();
    // The second unit never had the file and must not receive an empty one; the first must keep
    // its damaged text unaltered.
    EXPECT_EQ(m_units[1].Read(kPortFile), "");
    EXPECT_EQ(m_units[0].Read(kPortFile), kPorts + "Bad\t10.1.2.300\t1\t12800\t4\n");
}

TEST_F(AutoMainTest, CancelAsksAboutChangesAndDropsThemFromTheLists)
{
    Open(2, kPorts, DeviceText());
    DeletePort();
    EXPECT_EQ(Ports()->GetCount(), 1);
    // The answer is set before the click because the question is asked and answered while click()
    // is still running.
    m_boxes.Answer(IDNO);
    m_view->CancelButton()->click();
    EXPECT_EQ(LastBox(), "The site's configuration has changed.\r\nExit without saving the configuration?");
    EXPECT_EQ(m_frame->ActiveView(), m_view);
    EXPECT_TRUE(m_view->SaveButton()->isEnabled());
    EXPECT_TRUE(m_view->CancelButton()->isEnabled());
    EXPECT_FALSE(m_view->CommitButton()->isEnabled());

    m_boxes.Answer(IDYES);
    m_view->CancelButton()->click();
    EXPECT_NE(m_frame->ActiveView(), m_view);
    // The deletion had left one port. Two again means the lists, which outlive the view, no longer
    // hold the dropped change.
    EXPECT_EQ(Ports()->GetCount(), 2) << "read back from the unit";
    EXPECT_EQ(m_units[1].Read(kPortFile), "") << "nothing was written";
}

TEST_F(AutoMainTest, TheFrameOffersTheViewOnlyForAUnitWithAutomation)
{
    Connect(1);
    EXPECT_FALSE(m_frame->Router().State(ID_AUTOMATION).enabled);
    // An empty device list is enough: the command becomes available once the unit has the
    // automation files, not only when they hold devices.
    InstallLists(kPorts, "");
    EXPECT_TRUE(m_frame->Router().State(ID_AUTOMATION).enabled);
    ASSERT_TRUE(m_frame->Router().Execute(ID_AUTOMATION));
    EXPECT_NE(qobject_cast<CAutoMain*>(m_frame->ActiveView()), nullptr);
}

} // namespace
