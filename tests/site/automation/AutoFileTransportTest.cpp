// The automation files going to and from units whose FTP and cgi servers
// run on loopback: every step to every unit, reads from the first unit only,
// and a unit that refuses named in the failures.
#include "site/automation/AutoDeviceData.h"
#include "site/automation/AutoPortData.h"
#include "site/comms/Comms.h"
#include "site/sitelist/SiteListData.h"
#include "support/TempHome.h"
#include "support/UnitFileServers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

// Two tab-separated port lines, used as the file that the first unit already holds. Tests put text
// before or after it to build the expected or damaged file.
const std::string kPortText = "Dock\t10.0.0.1\t3\t12800\t4\nGate\t10.0.0.2\t1\t12800\t10\n";

// Members are destroyed in reverse order, so the servers stop before the connection manager goes,
// and the list it points to and the home folder outlive both.
class AutoFileTransportTest : public ::testing::Test {
protected:
    // Set once for the suite, before the first test constructs its connection manager.
    static void SetUpTestSuite() { setenv("KELMVIEW_TIMEOUT_PERCENT", "10", 1); }

    // A site of units 10.0.0.1 to 10.0.0.n, each with its own servers; the
    // units listed as read-only refuse uploads.
    void StartSite(size_t count, const std::vector<size_t>& readOnly = {})
    {
        ASSERT_TRUE(m_list.AddSite());
        std::vector<uint32_t> addresses;
        // The first number of an address sits in the top byte: unit 0 becomes 10 << 24 | 1, which
        // is 10.0.0.1. Unit indexes therefore run one below the last number of the address.
        for (size_t unit = 0; unit < count; ++unit)
            addresses.push_back((10u << 24) | static_cast<uint32_t>(unit + 1));
        // The addresses, ports and flags are parallel lists and need the same length, one entry
        // per unit.
        m_list.SetUnits(addresses, std::vector<uint32_t>(count, 5200), std::vector<bool>(count, true), "op", "pw");
        for (size_t unit = 0; unit < count; ++unit) {
            const bool writable = std::find(readOnly.begin(), readOnly.end(), unit) == readOnly.end();
            ASSERT_TRUE(m_units[unit].Start(m_home.File("unit" + std::to_string(unit)), writable))
                << m_units[unit].Errors();
            ASSERT_TRUE(m_units[unit].Attach(m_comms, static_cast<int>(unit)));
        }
    }

    // Takes the current site at the time of the call, so StartSite has to run first.
    CAutoFileTransport Transport() { return CAutoFileTransport(&m_comms, &m_list, m_list.GetCurrentSite()); }

    // The cgi requests one unit should see for a write: copy the uploaded file into place, then
    // delete the upload. The upload itself goes over FTP and so is not among them.
    static std::vector<std::string> WriteSteps(const char* file)
    {
        return {std::string("copyfile from=/home/tolvo/") + file + " to=/home/qzdauto/" + file,
                std::string("delfile filename=/home/tolvo/") + file};
    }

    TempHome m_home;
    CSiteListData m_list;
    CComms m_comms{&m_list};
    std::array<UnitFileServers, 3> m_units;
};

TEST_F(AutoFileTransportTest, SaveGoesToEveryUnitAndReadingTouchesTheFirstOnly)
{
    StartSite(3);
    m_units[0].Write("/home/qzdauto/AUTOPORT.CFG", kPortText);
    CAutoPortData ports(Transport());
    ASSERT_TRUE(ports.ReadFile()) << ports.LastError();
    EXPECT_EQ(ports.GetCount(), 2);
    // A read runs the other way round: the file is copied to the working folder, downloaded from
    // there, and the working copy is deleted.
    EXPECT_EQ(m_units[0].Requests(),
              (std::vector<std::string>{"copyfile from=/home/qzdauto/AUTOPORT.CFG to=/home/tolvo/AUTOPORT.CFG",
                                        "delfile filename=/home/tolvo/AUTOPORT.CFG"}));
    EXPECT_FALSE(m_units[0].Exists("/home/tolvo/AUTOPORT.CFG"));
    EXPECT_TRUE(m_units[1].Requests().empty());

    int position = -1;
    ASSERT_TRUE(ports.AddPort(position, {"Bay", (10u << 24) | 3, 2, 12800, 4}));
    std::vector<SAutoTransferFailure> failures;
    ASSERT_TRUE(ports.WriteFile(failures));
    EXPECT_TRUE(failures.empty());
    for (size_t unit = 0; unit < 3; ++unit) {
        // The new port comes out ahead of Dock and Gate, and the whole list is written, not just
        // the added line.
        EXPECT_EQ(m_units[unit].Read("/home/qzdauto/AUTOPORT.CFG"), "Bay\t10.0.0.3\t2\t12800\t4\n" + kPortText);
        EXPECT_FALSE(m_units[unit].Exists("/home/tolvo/AUTOPORT.CFG")) << "the working copy is deleted";
        std::vector<std::string> requests = m_units[unit].Requests();
        if (unit == 0)
            requests.erase(requests.begin(), requests.begin() + 2);
        EXPECT_EQ(requests, WriteSteps("AUTOPORT.CFG")) << unit;
    }

    ASSERT_TRUE(ports.Commit(failures));
    // The commit is a separate request after the write, so it has to be the last one each unit
    // received.
    for (size_t unit = 0; unit < 3; ++unit)
        EXPECT_EQ(m_units[unit].Requests().back(), "commitau") << unit;
}

TEST_F(AutoFileTransportTest, AUnitThatRefusesIsNamedAndTheOthersStillTakeTheFile)
{
    StartSite(3, {1});
    // An empty file is a valid list of no devices. It has to be read before the write, since a
    // list that was never read is refused.
    m_units[0].Write("/home/qzdauto/QZD.CMD", "");
    CAutoDeviceData devices(Transport());
    ASSERT_TRUE(devices.ReadFile()) << devices.LastError();
    EXPECT_EQ(devices.GetCount(), 0);
    int position = -1;
    ASSERT_TRUE(devices.AddDevice(position, "Gate", (10u << 24) | 1, 5, 3, 1, 2));
    std::vector<SAutoTransferFailure> failures;
    EXPECT_FALSE(devices.WriteFile(failures));
    ASSERT_EQ(failures.size(), 1u);
    // Failures carry the unit's index, so 1 stands for 10.0.0.2. Unit 2, which comes after it,
    // still receives the file.
    EXPECT_EQ(failures[0].unit, 1);
    EXPECT_EQ(failures[0].what, "the upload of /home/tolvo/QZD.CMD failed");
    EXPECT_TRUE(m_units[1].Requests().empty()) << "nothing is copied after a failed upload";
    EXPECT_EQ(m_units[2].Read("/home/qzdauto/QZD.CMD"), devices.FileText());

    // Without its cgi server a unit's copy goes unanswered; the upload is
    // still cleaned up on the others.
    m_units[2].StopHttp();
    EXPECT_FALSE(devices.WriteFile(failures));
    // Two and not three: the failure left from the first write is cleared, then unit 1 refuses the
    // upload again and unit 2 fails at the copy.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[1], (SAutoTransferFailure{2, "the copy to /home/qzdauto/QZD.CMD was not answered"}));
}

TEST_F(AutoFileTransportTest, AFailedOrDamagedReadFailsAndLeavesTheListUnread)
{
    StartSite(2);
    // The file is not there: the copy answers, the download fails.
    CAutoPortData ports(Transport());
    // The copy request is answered even though its source is missing, so the error first shows at
    // the download and names the working copy.
    EXPECT_FALSE(ports.ReadFile());
    EXPECT_EQ(ports.LastError(), "AUTOPORT.CFG could not be read: the download of /home/tolvo/AUTOPORT.CFG failed");

    m_units[0].Write("/home/qzdauto/AUTOPORT.CFG", kPortText + "Bad\t300.1.2.3\t1\t12800\t4\n");
    EXPECT_FALSE(ports.ReadFile());
    EXPECT_EQ(ports.LastError(),
              "AUTOPORT.CFG is damaged: line 3: the address is not four numbers 0 to 255 joined by dots");
    // One bad line rejects the whole file: the two good ports before it are not kept.
    EXPECT_EQ(ports.GetCount(), 0);
    std::vector<SAutoTransferFailure> failures;
    EXPECT_FALSE(ports.WriteFile(failures));
    EXPECT_FALSE(m_units[1].Exists("/home/qzdauto/AUTOPORT.CFG")) << "an unread list is not written";

    // A copy that is not answered asks for no download and no deletion.
    m_units[0].StopHttp();
    // Counted after the server stops, because the earlier reads already made transfers. An
    // unchanged total shows that the failed copy ended the read before any download.
    const size_t transfers = m_units[0].FtpTransfers().size();
    EXPECT_FALSE(ports.ReadFile());
    EXPECT_EQ(ports.LastError(),
              "AUTOPORT.CFG could not be read: the copy of /home/qzdauto/AUTOPORT.CFG was not answered");
    EXPECT_EQ(m_units[0].FtpTransfers().size(), transfers);
}

TEST_F(AutoFileTransportTest, ACommitAsksEveryUnitAndFailsWhenOneDoesNotAnswer)
{
    StartSite(2);
    m_units[0].StopHttp();
    CAutoPortData ports(Transport());
    std::vector<SAutoTransferFailure> failures;
    // No read comes first here, as a commit does not depend on the list. Unit 0 fails, yet the
    // request still goes on to unit 1.
    EXPECT_FALSE(ports.Commit(failures));
    EXPECT_EQ(failures, (std::vector<SAutoTransferFailure>{{0, "the commit was not answered"}}));
    EXPECT_EQ(m_units[1].Requests(), std::vector<std::string>{"commitau"});
}

TEST_F(AutoFileTransportTest, AnImmediateCommandGoesToTheUnitOfItsAddressOnly)
{
    StartSite(2);
    SAutoDeviceData command;
    command.address = (10u << 24) | 2;
    command.type = 5;
    command.comPort = 3;
    command.deviceAddress = 1;
    command.relayMask = 2;
    command.command = SAutoDeviceData::kForceOff;
    command.duration = 1;
    command.name = "Immediate Command";
    CAutoDeviceData devices(Transport());
    std::string why;
    // Works without reading the device list first, unlike WriteFile.
    ASSERT_TRUE(devices.WriteImmediate(command, why)) << why;
    // The file holds just this one formatted command, under its own name beside the device list,
    // and takes the same copy and delete steps.
    EXPECT_EQ(m_units[1].Read("/home/qzdauto/QZDIMM.CMD"), FormatDeviceLine(command));
    EXPECT_EQ(m_units[1].Requests(), WriteSteps("QZDIMM.CMD"));
    EXPECT_TRUE(m_units[0].Requests().empty());

    command.address = (10u << 24) | 9;
    EXPECT_FALSE(devices.WriteImmediate(command, why));
    EXPECT_EQ(why, "no unit of the site has the address 10.0.0.9");
}

} // namespace
