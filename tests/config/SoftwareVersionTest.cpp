// The system version dialog: the unit's versions, the packages of the
// update folder that suit it, and an update of a simulated unit with its
// progress, cancel and refusals.
#include "ConfigSite.h"

#include "config/SoftwareVersion.h"
#include "config/UpdatePackages.h"
#include "protocol/FieldCodec.h"
#include "site/settings/Registry.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>

#include <cstring>
#include <set>

namespace {

// A package file: the magic, five BCD4 fields, then the image.
void WritePackage(const std::string& path, int type, int major, int minor, int build, size_t imageBytes = 20000,
                  const char* magic = "KELMNKBI")
{
    // The filler is not zero, so header bytes that none of the fields cover, and the image itself,
    // hold data other than blanks.
    std::vector<uint8_t> bytes(kPackageHeaderSize + imageBytes, 0x5A);
    // Copies exactly eight bytes without the terminator, so a magic passed in by a test must have
    // at least eight characters.
    std::memcpy(bytes.data(), magic, 8);
    // Each field is four BCD digits in two bytes, so the five of them start at offsets 8, 10, 12,
    // 14 and 16. A minor version of 10 is stored as the bytes 00 10.
    const int fields[] = {0, type, major, minor, build};
    for (int i = 0; i < 5; ++i)
        IntToBcd(static_cast<uint64_t>(fields[i]), bytes.data() + 8 + 2 * i, 4);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when the next line reads it. An existing file is replaced, which the tests use to change a
    // package after it was listed.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Turns the updates into texts and keeps their order, so that one comparison checks content and
// sorting together.
std::vector<std::string> SoftwareVersions(const std::vector<SUpdate>& updates)
{
    std::vector<std::string> texts;
    for (const SUpdate& update : updates)
        texts.push_back(std::to_string(update.major) + "." + std::to_string(update.minor) + "." +
                        std::to_string(update.build));
    return texts;
}

// A Windows CE unit of type 4 ("CEPC Embedded") on a car system, version
// 3.1.4, whose installation goes step by step.
std::string CEUnit(const std::string& extra = "")
{
    // The text starts with a comma because it continues the members begun by CompleteUnit; a text
    // passed as extra must do the same. The software numbers become V3.1.4 in the dialog, and the
    // os numbers V5.0 and build 1400. The step time of 150 ms keeps the installation running long
    // enough for a test to catch it in the middle.
    return SimSite::CompleteUnit("North") + R"(,
        "versions": {"05": 1, "06": 1, "08": 1, "09": 1, "35": 1, "86": 1, "87": 1, "88": 6,
                     "10": 2, "11": 2, "12": 2, "13": 2, "5B": 1},
        "systemInfo": {"systemType": 4, "subSystemType": 3, "mode": 3, "registers": 2, "controllers": 1,
                       "os": [2, 5, 0, 1400, 0], "software": [3, 1, 4]},
        "installStepMs": 150)" +
           extra;
}

// Gives each test an update folder of its own and the means to run an update from start to end.
// The folder is handed over through the registry setting, so the dialog finds the packages the way
// it does in the program.
class SoftwareVersionTest : public ConfigSite {
protected:
    void SetUp() override
    {
        ConfigSite::SetUp();
        m_folder = m_home.File("updates");
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_folder)));
        ASSERT_TRUE(CRegistry().WriteSoftwareUpdateDir(m_folder));
    }

    std::string Package(const std::string& name) const { return m_folder + "/" + name; }

    // The dialog is shown without a modal loop, so the test keeps control and can press its
    // buttons. It refers to the frame of the fixture, so the pointer must be released before the
    // fixture is torn down; a local in the test body does that.
    std::unique_ptr<CSoftwareVersion> Open()
    {
        auto dialog = std::make_unique<CSoftwareVersion>(*m_frame);
        dialog->show();
        return dialog;
    }

    // Starts the update and collects every status text shown until it ends.
    std::vector<std::string> RunUpdate(CSoftwareVersion& dialog, const std::function<void()>& during = {})
    {
        std::vector<std::string> statuses;
        // The slot writes into a local vector by reference, so the connection must be cut before
        // this function returns. Without that, a later status text would write to a vector that is
        // gone.
        const QMetaObject::Connection watch =
            QObject::connect(dialog.StatusBox(), &QLineEdit::textChanged, &dialog,
                             [&](const QString& text) { statuses.push_back(text.toStdString()); });
        dialog.UpdateButton()->click();
        // Checked right after the click, with no waiting: the update counts as running and the
        // buttons are locked before the handler returns, so a second start is impossible.
        EXPECT_TRUE(dialog.IsUpdating());
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        EXPECT_FALSE(dialog.UpdateButton()->isEnabled());
        // Runs in the test's own thread while the update goes on. An ASSERT inside the callback
        // leaves just the callback; the wait below still follows.
        if (during)
            during();
        // Waits for the end even when the callback failed, since the dialog must not be destroyed
        // by a test that left its worker running. The limit is 20 seconds.
        EXPECT_TRUE(WaitUntil([&] { return !dialog.IsUpdating(); }, 20000));
        QObject::disconnect(watch);
        return statuses;
    }

    // Looks in the event log of the first unit for an entry that begins with the given text.
    bool Logged(const std::string& prefix) const { return !Events(0, prefix).empty(); }

    std::string m_folder;
};

} // namespace

TEST_F(SoftwareVersionTest, ListsSuitablePackagesByVersionOncePerVersion)
{
    WritePackage(Package("NK_CEPC_a.BIN"), 3, 1, 2, 3);
    WritePackage(Package("NK_CEPC_b.BIN"), 3, 1, 10, 0);
    WritePackage(Package("NK_CEPC_c.bin"), 3, 1, 2, 3);                // the same version again
    WritePackage(Package("NK_CEPC_d.BIN"), 4, 2, 0, 0);                // type 4 only
    WritePackage(Package("NK_CEPC_e.BIN"), 3, 9, 9, 9, 0, "KELMNKBX"); // no package
    WritePackage(Package("NK_PC_f.BIN"), 3, 8, 0, 0);                  // another type word
    // Holds the right magic and nothing after it, so it is shorter than a header and must be
    // skipped before any field is read.
    std::ofstream(Package("NK_CEPC_short.BIN")) << "KELMNKBI";

    // Versions sort by number, not by text: 1.10.0 comes after 1.2.3. A type 4 unit also takes
    // type 3 packages, but not the other way round, so 2.0.0 is missing from the list for type 3.
    const std::vector<std::string> forType4 = {"1.2.3", "1.10.0", "2.0.0"};
    EXPECT_EQ(SoftwareVersions(FindUpdates(m_folder, 4)), forType4);
    EXPECT_EQ(SoftwareVersions(FindUpdates(m_folder, 3)), (std::vector<std::string>{"1.2.3", "1.10.0"}));
    EXPECT_TRUE(FindUpdates(m_folder, 1).empty());
    EXPECT_TRUE(FindUpdates(m_folder, 7).empty()) << "a type without a type word";
    EXPECT_TRUE(FindUpdates(m_folder + "/missing", 4).empty());

    // Sent only while it is the package it was listed as.
    std::vector<SUpdate> listed = FindUpdates(m_folder, 4);
    std::string why;
    EXPECT_TRUE(CheckPackage(listed[1], 4, why)) << why;
    // A package that is listed and unchanged is still refused when the unit's type does not suit
    // it, so the check does not rely on the list having been made for this unit.
    EXPECT_FALSE(CheckPackage(listed[1], 2, why));
    // Same path and version, but the image is one byte shorter. The size noted in the list is
    // enough to tell that the file was replaced.
    WritePackage(listed[1].path, 3, 1, 10, 0, 19999);
    EXPECT_FALSE(CheckPackage(listed[1], 4, why));
    EXPECT_NE(why.find("changed"), std::string::npos) << why;
    WritePackage(listed[1].path, 3, 1, 10, 0, 0);
    // The noted size is brought into line with the file, so the refusal can no longer come from
    // the size comparison and must come from the empty image.
    listed[1].size = kPackageHeaderSize;
    EXPECT_FALSE(CheckPackage(listed[1], 4, why)) << "a header without an image";
}

TEST_F(SoftwareVersionTest, ShowsTheUnitAndUpdatesItWithProgress)
{
    WritePackage(Package("NK_CEPC_1.BIN"), 3, 3, 1, 5);
    WritePackage(Package("NK_CEPC_2.BIN"), 3, 3, 2, 0);
    // Connect reports failures through ASSERT, which leaves just that function; the wrapper stops
    // the test here instead of opening the dialog without a site.
    ASSERT_NO_FATAL_FAILURE(Connect({CEUnit()}));
    std::unique_ptr<CSoftwareVersion> dialog = Open();
    EXPECT_EQ(dialog->SystemTypeBox()->text(), "CEPC Embedded");
    EXPECT_EQ(dialog->SubSystemTypeBox()->text(), "Car System");
    EXPECT_EQ(dialog->SystemVersionBox()->text(), "V3.1.4");
    EXPECT_FALSE(dialog->PackageDateBox()->text().isEmpty());
    EXPECT_EQ(dialog->OSTypeBox()->text(), "Windows CE");
    EXPECT_EQ(dialog->OSVersionBox()->text(), "V5.0");
    EXPECT_EQ(dialog->OSBuildBox()->text(), "1400");
    // With one unit connected there is nothing to choose. The test with two units finds this list
    // enabled.
    EXPECT_FALSE(dialog->UnitList()->isEnabled());
    ASSERT_EQ(dialog->UpdateList()->count(), 2);
    EXPECT_EQ(dialog->UpdateList()->currentText(), "V3.2.0") << "the newest is chosen";
    EXPECT_TRUE(dialog->UpdateButton()->isEnabled());
    EXPECT_FALSE(dialog->CancelButton()->isEnabled());

    int highest = 0;
    // The bar is watched during the run, because its value after the end does not tell whether it
    // ever moved.
    QObject::connect(dialog->Progress(), &QProgressBar::valueChanged, dialog.get(),
                     [&](int value) { highest = std::max(highest, value); });
    const std::vector<std::string> statuses = RunUpdate(*dialog, [&] {
        // Closing is refused while the worker runs.
        dialog->reject();
        EXPECT_TRUE(dialog->isVisible());
    });
    // A status can appear more than once, and others may come between, so the test asks whether
    // each was seen and does not fix the sequence.
    const std::set<std::string> seen(statuses.begin(), statuses.end());
    EXPECT_TRUE(seen.count("Sending update"));
    EXPECT_TRUE(seen.count("Copying update"));
    EXPECT_EQ(dialog->StatusBox()->text(), "Update successful");
    EXPECT_GT(highest, 0);
    EXPECT_TRUE(Logged("upload of \\Disk1\\tmp\\Update.BIN complete"));
    EXPECT_TRUE(Logged("installed \\Disk1\\tmp\\Update.BIN"));
    // The unit must be taken out of update mode at the end; the cancelled run is checked for the
    // same.
    EXPECT_TRUE(Logged("update mode off"));
    EXPECT_TRUE(dialog->OkButton()->isEnabled());

    // OK offers the reset; No closes without it.
    m_boxes.Answer(IDCANCEL);
    // Cancel in the question returns to the dialog, which stays open, so the operator can answer
    // again.
    dialog->OkButton()->click();
    EXPECT_TRUE(dialog->isVisible());
    m_boxes.Answer(IDNO);
    dialog->OkButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(m_boxes.Shown().size(), 2u);
    EXPECT_EQ(m_boxes.Shown()[1].caption, "Reboot");
    // Both answers were given and the unit still logged no reset, so neither of them sends one.
    EXPECT_FALSE(Logged("reset"));
}

TEST_F(SoftwareVersionTest, CancelStopsTheCopyButNotTheWritingOfTheFlash)
{
    WritePackage(Package("NK_CEPC_1.BIN"), 3, 3, 2, 0);
    ASSERT_NO_FATAL_FAILURE(Connect({CEUnit()}));
    std::unique_ptr<CSoftwareVersion> dialog = Open();

    RunUpdate(*dialog, [&] {
        // Cancelling is tried in the copying phase, so the test waits for its status text first; a
        // click before that would test another phase.
        ASSERT_TRUE(WaitUntil([&] { return dialog->StatusBox()->text() == "Copying update"; }, 10000));
        ASSERT_TRUE(dialog->CancelButton()->isEnabled());
        dialog->CancelButton()->click();
        // The button is disabled within the click itself, before the worker has reacted.
        EXPECT_FALSE(dialog->CancelButton()->isEnabled()) << "asked once";
    });
    EXPECT_EQ(dialog->StatusBox()->text(), "Update cancelled");
    EXPECT_TRUE(Logged("installation aborted"));
    EXPECT_TRUE(Logged("update mode off"));
    // A cancelled update leaves the dialog ready for another attempt, which the second run below
    // makes with the same package.
    EXPECT_TRUE(dialog->UpdateButton()->isEnabled());

    // Once the unit writes its flash, Cancel is refused and the run goes on.
    RunUpdate(*dialog, [&] {
        // Cancel is disabled after an update as well, so the button alone does not show the phase;
        // the update must still be running too.
        ASSERT_TRUE(WaitUntil([&] { return dialog->IsUpdating() && !dialog->CancelButton()->isEnabled(); }, 10000));
        // Calls the handler directly, because a click on a disabled button does nothing and would
        // not show that the handler itself refuses.
        dialog->OnCancelUpdate();
    });
    EXPECT_EQ(dialog->StatusBox()->text(), "Update successful");
}

// The view found the link lost while the update runs: the frame disconnects
// the units only once the worker is stopped and joined, and the update is
// reported failed, not cancelled.
TEST_F(SoftwareVersionTest, DisconnectingTheSiteStopsTheUpdateBeforeItsClientGoes)
{
    WritePackage(Package("NK_CEPC_1.BIN"), 3, 3, 2, 0);
    ASSERT_NO_FATAL_FAILURE(Connect({CEUnit()}));
    std::unique_ptr<CSoftwareVersion> dialog = Open();
    RunUpdate(*dialog, [&] {
        ASSERT_TRUE(WaitUntil([&] { return dialog->StatusBox()->text() == "Copying update"; }, 10000));
        m_frame->DisconnectSite();
        // Checked right after the call, without waiting: when DisconnectSite returns, the worker
        // is already gone. It uses the unit's client, so the order must be stop, join, then
        // disconnect.
        EXPECT_FALSE(dialog->HasWorker());
        EXPECT_EQ(System()->GetCommandProcessor(0), nullptr);
    });
    EXPECT_EQ(dialog->StatusBox()->text(), "Software update failed.");
    // The status box has a short text, and the reason for the failure is in its tooltip.
    EXPECT_TRUE(dialog->StatusBox()->toolTip().contains("connection"));
    EXPECT_TRUE(Logged("installation aborted"));
}

TEST_F(SoftwareVersionTest, RefusesAFileThatIsNoLongerThePackageAndUnitsWithoutWindowsCE)
{
    WritePackage(Package("NK_CEPC_1.BIN"), 3, 3, 2, 0);
    ASSERT_NO_FATAL_FAILURE(Connect({CEUnit(), SimSite::CompleteUnit("South")}));
    std::unique_ptr<CSoftwareVersion> dialog = Open();
    ASSERT_TRUE(dialog->UpdateButton()->isEnabled());
    // Replaces the file after the dialog has listed it. The button is still enabled, so the check
    // made on the click has to catch the change.
    std::ofstream(Package("NK_CEPC_1.BIN"), std::ios::trunc) << "MZ this is no update package at all";
    dialog->UpdateButton()->click();
    // The refusal happens within the click and before any command goes to the unit, so there is no
    // update mode to leave again.
    EXPECT_FALSE(dialog->IsUpdating());
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].icon, MessageIcon::Warning);
    EXPECT_FALSE(Requested(0, "0B")) << "no update mode";
    EXPECT_FALSE(Requested(0, "43")) << "nothing sent";

    // The second unit runs Linux: where its package would go is unknown.
    WritePackage(Package("NK_CEPC_1.BIN"), 3, 3, 2, 0);
    ASSERT_TRUE(dialog->UnitList()->isEnabled());
    Choose(dialog->UnitList(), "Unit 2");
    EXPECT_EQ(dialog->OSTypeBox()->text(), "Linux");
    EXPECT_TRUE(dialog->OSVersionBox()->text().isEmpty());
    EXPECT_EQ(dialog->SystemTypeBox()->text(), "CEPC");
    // The package suits the unit's type and stays in the list. What blocks the update is the
    // operating system, so the button is disabled and the note gives the reason.
    EXPECT_EQ(dialog->UpdateList()->count(), 1);
    EXPECT_FALSE(dialog->UpdateButton()->isEnabled());
    EXPECT_TRUE(dialog->UpdateNote()->isVisible());
    EXPECT_TRUE(dialog->UpdateNote()->text().contains("Windows CE"));
}
