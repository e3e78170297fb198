/*
 * Runs a CCommandProcessor against a simulated unit on a loopback address and checks both what the
 * caller gets back and what crossed the link. The fixture writes a unit description, starts
 * UnitSim with a frame log, points the fake directory at the port the simulator was given and
 * connects; tests then send commands and count the requests and events in the log. Connecting
 * already sends a version query, so numbered faults aimed at a test's first own command start at
 * reply 2. Tests with several version tables build a simulator and processor per case, because
 * versions are cached.
 */
#include "platform/ManualResetEvent.h"
#include "platform/TcpSocket.h"
#include "platform/Tick.h"
#include "protocol/BuildFile.h"
#include "protocol/CommandProcessor.h"
#include "protocol/SoftwareUpdate.h"
#include "protocol/UserWarning.h"
#include "support/FakeUnitDirectory.h"
#include "support/PollUntil.h"
#include "support/RandomBytes.h"
#include "support/TempHome.h"
#include "support/UnitSim.h"

#include "UnitFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>
#include <utility>

namespace {

const std::string kSimHost = "127.0.0.2";
// The same address as kSimHost with the first octet in the top byte. The two have to change
// together: the simulator listens on the text, the directory hands out the number.
constexpr uint32_t kSimAddress = 0x7F000002;

// The versions a unit needs beyond the connect-time list to pass the
// compatibility check.
const char* kCompatibleExtras = R"("05": 1, "06": 1, "08": 1, "09": 1, "35": 1)";

class CommandProcessorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A fifth of every time-out: failures stay quick, the 2 s slow-link
        // threshold still lies below the slow-link ping's time-out.
        setenv("KELMVIEW_TIMEOUT_PERCENT", "20", 1);
        setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    }

    // Starts the unit from a description body (without braces) and connects.
    void StartUnit(const std::string& body, std::vector<std::string> extra = {}, bool connect = true)
    {
        const std::string file = WriteUnitFile(m_home.Path(), "{\"user\": \"op\", \"password\": \"pw\"" +
                                                                  (body.empty() ? "" : ", " + body) + "}");
        // Port 0 lets the system pick a free port; the directory entry below takes the real number
        // from m_sim.Port() once the simulator is up.
        std::vector<std::string> args = {"--listen", kSimHost + ":0", "--unit", file, "--frame-log", LogPath()};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(m_sim.Start(args));
        m_directory.units = {IUnitDirectory::Endpoint{kSimAddress, m_sim.Port(), true, false}};
        m_processor.SetServerIndex(0);
        if (connect) {
            ASSERT_TRUE(m_processor.Connect(false, false, false, nullptr));
        }
    }

    std::string LogPath() const { return m_home.File("frames.log"); }
    // Reads the log from the beginning on each call, so it can be polled while the simulator is
    // still writing. A file that cannot be opened gives an empty list; the empty default prefix
    // matches every line.
    std::vector<std::string> LogLines(const std::string& prefix = "") const
    {
        std::ifstream in(LogPath());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }
    // Counts the logged requests of one command code, given as two hex digits such as "7A".
    // Directions are the unit's: RX is a request it received, TX a reply it sent.
    size_t Requests(const std::string& code) const { return LogLines("RX 1 " + code).size(); }

    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = m_home.File(name);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }

    // Members are destroyed in reverse order: the processor goes first, then the simulator, and
    // the temporary home with the frame log goes last. Keep m_home at the top.
    TempHome m_home;
    FakeUnitDirectory m_directory;
    UnitSim m_sim;
    CCommandProcessor m_processor;
};

} // namespace

TEST_F(CommandProcessorTest, ConnectFillsTheVersionCache)
{
    StartUnit(R"("versions": {"7A": 2})");
    EXPECT_TRUE(m_processor.IsConnected());
    EXPECT_EQ(m_processor.GetCommandVersion(0x7A), 2);
    EXPECT_EQ(Requests("03"), 1u);
    // A code outside the connect-time list is asked for once, then cached.
    EXPECT_EQ(m_processor.GetCommandVersion(0x07), 0);
    EXPECT_EQ(m_processor.GetCommandVersion(0x07), 0);
    // One query from Connect and one for 0x07. Its version is 0, and a cached 0 has to count as
    // known: taken for a missing entry, it would be asked for again and make this 3.
    EXPECT_EQ(Requests("03"), 2u);
}

TEST_F(CommandProcessorTest, CompatibilityFollowsTheVersionTable)
{
    struct Case {
        const char* versions;
        bool compatible;
    };
    // Each text is appended inside the "versions" object, hence the leading comma. The pairs sit
    // around the limits: 0x7A passes at 2 and fails at 4, 0x88 passes at 6 and fails at 7, while 0
    // is refused for 0x10 but accepted for 0x59.
    for (const Case& c :
         {Case{"", true}, Case{R"(, "10": 0)", false}, Case{R"(, "59": 0)", true}, Case{R"(, "7A": 2)", true},
          Case{R"(, "7A": 4)", false}, Case{R"(, "88": 6)", true}, Case{R"(, "88": 7)", false},
          Case{R"(, "35": 3, "36": 0)", true}, Case{R"(, "04": null)", false}}) {
        UnitSim sim;
        const std::string file =
            WriteUnitFile(m_home.Path(), std::string(R"({"user": "op", "password": "pw", "versions": {)") +
                                             kCompatibleExtras + c.versions + "}}");
        ASSERT_TRUE(sim.Start({"--listen", kSimHost + ":0", "--unit", file}));
        m_directory.units = {IUnitDirectory::Endpoint{kSimAddress, sim.Port(), true, false}};
        CCommandProcessor processor;
        processor.SetServerIndex(0);
        ASSERT_TRUE(processor.Connect(false, false, false, nullptr));
        EXPECT_EQ(processor.IsCompatible(), c.compatible) << c.versions;
    }
}

TEST_F(CommandProcessorTest, UnitThatDoesNotAnswerTheVersionQueryStillConnects)
{
    // Replies 1 to 3 carry another command's code, so the connect-time query ends without a usable
    // answer. The link still stands, but versions read as 0, which makes the unit incompatible and
    // bars the log-off below.
    StartUnit("", {"--fault", "wrong-code=1", "--fault", "wrong-code=2", "--fault", "wrong-code=3"});
    EXPECT_EQ(m_processor.GetCommandVersion(0x01), 0);
    EXPECT_FALSE(m_processor.IsCompatible());
    // Log-off is not offered at version 0: nothing is sent.
    EXPECT_FALSE(m_processor.LogOff());
    EXPECT_EQ(Requests("04"), 0u);
}

TEST_F(CommandProcessorTest, MissingUnitOrEndpointFailsWithAReason)
{
    m_processor.SetServerIndex(3);
    EXPECT_FALSE(m_processor.Connect(false, false, false, nullptr));
    EXPECT_FALSE(m_processor.LastConnectError().empty());
    IUnitDirectory::Install(nullptr);
    EXPECT_FALSE(m_processor.Connect(false, false, false, nullptr));
    IUnitDirectory::Install(&m_directory);
    // Without a socket every command fails after taking and giving back the lock.
    double volts = 1;
    // volts starts at 1 to show that a failing call sets it to 0 and does not leave the old value.
    EXPECT_FALSE(m_processor.GetBatteryLevel(volts));
    EXPECT_EQ(volts, 0);
    EXPECT_FALSE(m_processor.Ping());
}

TEST_F(CommandProcessorTest, ReplyFaultsAreRetriedUntilASoundAnswer)
{
    // Reply 1 answers the connect-time version query; reply 2 is the first
    // battery reading.
    for (const char* fault : {"garbage=2", "wrong-code=2", "truncate=2", "bad-length=2", "split=3"}) {
        // Reply numbers count from the start of the simulator, so each fault gets its own; in a
        // shared one reply 2 would be long past.
        UnitSim sim;
        const std::string file =
            WriteUnitFile(m_home.Path(), R"({"user": "op", "password": "pw", "battery": [12, 5000]})");
        ASSERT_TRUE(sim.Start({"--listen", kSimHost + ":0", "--unit", file, "--fault", fault}));
        m_directory.units = {IUnitDirectory::Endpoint{kSimAddress, sim.Port(), true, false}};
        CCommandProcessor processor;
        processor.SetServerIndex(0);
        ASSERT_TRUE(processor.Connect(false, false, false, nullptr)) << fault;
        double volts = 0;
        EXPECT_TRUE(processor.GetBatteryLevel(volts)) << fault;
        // The description gives whole volts and ten-thousandths: 12 + 5000 / 10000 = 12.5.
        EXPECT_DOUBLE_EQ(volts, 12.5) << fault;
    }
}

TEST_F(CommandProcessorTest, BatteryWithoutBatteryReadsMinusOne)
{
    StartUnit("");
    double volts = 0;
    // A unit without a battery is a valid answer, not a failure: the call returns true and -1
    // marks the missing battery, whereas a failed call returns false with 0.
    ASSERT_TRUE(m_processor.GetBatteryLevel(volts));
    EXPECT_EQ(volts, -1.0);
}

TEST_F(CommandProcessorTest, DroppedLinkFailsQuicklyAndReleasesTheLock)
{
    StartUnit(R"("files": {"/a": "abc"})", {"--fault", "drop-after=1"});
    uint64_t size = 0;
    uint32_t start = GetTickCount();
    EXPECT_FALSE(m_processor.GetFileSize("/a", size));
    // A full command time-out is 1000 ms here, 5000 ms at a fifth, so a smaller figure means that
    // the closed link ended the wait and not the clock.
    EXPECT_LT(TicksSince(start), 1000u);
    start = GetTickCount();
    EXPECT_FALSE(m_processor.GetFileSize("/a", size));
    EXPECT_LT(TicksSince(start), 100u);
    // The lock is free again: another thread takes it at once.
    std::thread([&] {
        EXPECT_TRUE(m_processor.AcquireLock(100));
        m_processor.ReleaseLock();
    }).join();
}

TEST_F(CommandProcessorTest, CommandsFromTwoThreadsNeverInterleave)
{
    StartUnit(R"("files": {"/a": "abc", "/b": "defg"})");
    // The two files differ in size, 3 and 4 bytes, so a reply handed to the wrong thread shows up
    // as a wrong size.
    auto worker = [&](const char* path, uint64_t expected) {
        for (int i = 0; i < 40; ++i) {
            uint64_t size = 0;
            EXPECT_TRUE(m_processor.GetFileSize(path, size));
            EXPECT_EQ(size, expected);
        }
    };
    std::thread a(worker, "/a", 3);
    std::thread b(worker, "/b", 4);
    a.join();
    b.join();
    // Every request is followed by its own reply before the next request.
    std::vector<std::string> frames;
    for (const std::string& line : LogLines())
        if (line.rfind("RX", 0) == 0 || line.rfind("TX", 0) == 0)
            frames.push_back(line.substr(0, 2));
    // One version query and 2 * 40 size requests make 81 exchanges of two frames, 162 lines. A
    // retried request would add to that, so the count also shows that no exchange was repeated.
    ASSERT_EQ(frames.size(), 2u * (1 + 80));
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i], i % 2 == 0 ? "RX" : "TX") << i;
}

TEST_F(CommandProcessorTest, PingIsSkippedWhileAStreamHoldsTheLock)
{
    StartUnit(R"("versions": {"41": 2}, "files": {"/big": {"hex": "00112233445566778899"}}, "blockSize": 2)");
    const uint32_t before = m_processor.LastPingTime();
    CBuildFile buffer;
    ASSERT_TRUE(m_processor.StartGetFile("/big", buffer, 0, false));
    uint32_t elapsed = 99;
    // The ping comes from the very thread that holds the lock, so busy has to follow from the
    // stream under way. Sending here would put a ping into the middle of the file's blocks.
    EXPECT_EQ(m_processor.TryPing(false, elapsed), CCommandProcessor::PingOutcome::busy);
    EXPECT_EQ(elapsed, 0u);
    EXPECT_EQ(m_processor.LastPingTime(), before);
    // Abort inside the stream: the unit answers, the lock comes back.
    bool done = false;
    // The third argument asks for an abort. The call sends one 0x02, reports done and gives the
    // lock back, so the next ping goes through.
    EXPECT_TRUE(m_processor.ReceiveFileBlock(buffer, done, true, false));
    EXPECT_TRUE(done);
    EXPECT_EQ(Requests("02"), 1u);
    EXPECT_EQ(m_processor.TryPing(false, elapsed), CCommandProcessor::PingOutcome::answered);
}

TEST_F(CommandProcessorTest, ALateReplyIsNeverTakenForALaterRequest)
{
    // Every reply comes 600 ms late, past the 400 ms of a version query: the
    // first attempt gives up, the second takes the first one's reply, and
    // the second one's reply reaches the link after its exchange has ended.
    StartUnit(R"("versions": {"05": 3, "06": 2})", {"--fault", "delay=600"});
    for (const auto& [code, version] : {std::pair{0x05, 3}, std::pair{0x06, 2}}) {
        // Gives the leftover reply time to arrive before the next query goes out. The versions
        // differ so that a mix-up shows: if the late answer for 0x05 were taken for 0x06, the
        // result would be 3 and not 2.
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        EXPECT_EQ(m_processor.GetCommandVersion(code), version) << code;
    }
}

TEST_F(CommandProcessorTest, SlowLinkCheckRefusesASlowUnit)
{
    StartUnit("", {"--fault", "delay=2200"}, false);
    std::string shown;
    InstallWarningSink([&](const std::string& text) { shown = text; });
    EXPECT_FALSE(m_processor.Connect(true, false, false, nullptr));
    // The sink holds a reference to shown, so it is removed before the test ends and the string
    // goes away.
    InstallWarningSink({});
    EXPECT_NE(shown.find("Response time from system is too long.\r\nIt is 2."), std::string::npos) << shown;
    EXPECT_NE(shown.find(" seconds.\r\nDisconnecting, please try again later."), std::string::npos);
}

TEST_F(CommandProcessorTest, GetFileFetchesSmallAndLargeFilesWhole)
{
    const std::vector<uint8_t> big = RandomBytes(3 * 1024 * 1024 + 17, 1);
    const std::string local = WriteFile("big.bin", big);
    // The raw string ends with the quote that opens the path; the plain literal after the path
    // closes that quote and both braces.
    StartUnit(R"("versions": {"41": 2}, "files": {"/live": "one block", "/big": {"localFile": ")" + local + "\"}}");
    CBuildFile buffer;
    bool lost = true;
    ASSERT_TRUE(m_processor.GetFile("/live", buffer, nullptr, true, &lost));
    EXPECT_FALSE(lost);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Length()), "one block");
    EXPECT_EQ(Requests("41"), 0u); // a single block needs no acknowledgement

    ASSERT_TRUE(m_processor.GetFile("/big", buffer, nullptr, false, nullptr));
    ASSERT_EQ(buffer.Length(), big.size());
    EXPECT_TRUE(std::equal(big.begin(), big.end(), buffer.Data()));
}

TEST_F(CommandProcessorTest, GetFileStopsWithOneAbortWhenItsRunEventIsReset)
{
    // The unit stops sending after a few blocks, so the run event is reset
    // while the transfer is surely under way, however fast the link.
    const std::string local = WriteFile("big.bin", RandomBytes(1024 * 1024, 2));
    StartUnit(R"("versions": {"41": 2}, "streamStallAfter": 8, "files": {"/big": {"localFile": ")" + local + "\"}}");
    CManualResetEvent run(true);
    // GetFile blocks this thread, so the reset comes from a second one, which waits for the stall
    // to show in the log. By then the unit has stopped sending and the transfer cannot complete by
    // itself.
    std::thread stopper([&] {
        PollUntil([&] { return !LogLines("EV 1 stream stalls").empty(); });
        run.Reset();
    });
    CBuildFile buffer;
    const size_t pings = Requests("01");
    bool lost = true;
    EXPECT_FALSE(m_processor.GetFile("/big", buffer, &run, false, &lost));
    stopper.join();
    EXPECT_EQ(Requests("02"), 1u);
    // Stopped, not failed: the link is not checked with a ping.
    EXPECT_FALSE(lost);
    EXPECT_EQ(Requests("01"), pings);
    // Eight blocks of at most 8000 bytes were sent before the stall, so at most 64000 of the
    // 1048576 bytes can have arrived.
    EXPECT_LE(buffer.Length(), 8u * 8000);
    uint64_t size = 0;
    EXPECT_TRUE(m_processor.GetFileSize("/big", size));
}

TEST_F(CommandProcessorTest, StalledStreamFailsAtTheIdleLimit)
{
    StartUnit(R"("versions": {"41": 2}, "files": {"/a": "0123456789"}, "blockSize": 2, "streamStallAfter": 2)");
    CBuildFile buffer;
    const uint32_t start = GetTickCount();
    EXPECT_FALSE(m_processor.GetFile("/a", buffer, nullptr, false, nullptr));
    const uint32_t took = TicksSince(start);
    EXPECT_GE(took, 900u); // the 5000 ms limit at a fifth
    EXPECT_LT(took, 3000u);
    // Two blocks of 2 bytes came before the stall and are still in the buffer, whereas a stream
    // past its bound frees it.
    EXPECT_EQ(buffer.Length(), 4u);
}

TEST_F(CommandProcessorTest, AStreamPastItsBoundFailsFreesTheBufferAndKeepsTheLink)
{
    // A unit that never ends a stream: the live image stops at the live image
    // limit, a file at the size the unit announced for it (0x40 for GetFile,
    // the history list's size for StartGetFile).
    StartUnit(R"("versions": {"41": 2, "42": 1}, "files": {"/live": "one block", "/f": "0123456789"})",
              {"--fault", "endless-stream"});
    struct SCase {
        const char* name;
        std::function<bool(CBuildFile&)> fetch;
        const char* told;
    };
    // Builds the fetch function of a case. path and announced are captured by value, as the outer
    // call has returned when the inner lambda runs.
    const auto stream = [this](const char* path, unsigned announced) {
        return [this, path, announced](CBuildFile& buffer) { return StreamFile(m_processor, path, buffer, announced); };
    };
    const SCase cases[] = {
        {"live image at its limit",
         [this](CBuildFile& buffer) {
             m_processor.SetLiveImageLimit(100000);
             return m_processor.GetFile("/live", buffer, nullptr, true, nullptr);
         },
         "more than 100000 bytes for one live image"},
        {"live image at the default limit",
         [this](CBuildFile& buffer) {
             // 0 selects the default, 16 * 1024 * 1024 = 16777216 bytes. It has to be set, as the
             // processor is shared and still has the 100000 of the case before.
             m_processor.SetLiveImageLimit(0);
             return m_processor.GetFile("/live", buffer, nullptr, true, nullptr);
         },
         "more than 16777216 bytes for one live image"},
        {"file fetched whole",
         [this](CBuildFile& buffer) { return m_processor.GetFile("/f", buffer, nullptr, false, nullptr); },
         "more than 10 bytes for a file"},
        {"history file announced smaller", stream("/f", 4), "more than 4 bytes for a file"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBuildFile buffer;
        EXPECT_FALSE(c.fetch(buffer));
        const std::string unit = "Unit 1 (127.0.0.2:" + std::to_string(m_sim.Port()) + ") sent ";
        EXPECT_NE(m_processor.LastStreamError().find(unit + c.told), std::string::npos)
            << m_processor.LastStreamError();
        EXPECT_EQ(buffer.Length(), 0u);
        EXPECT_EQ(buffer.Capacity(), 0u) << "the buffer is freed";
        // The abort ended the stream on the unit: the link answers at once.
        EXPECT_TRUE(m_processor.Ping());
    }
    EXPECT_EQ(Requests("02"), 4u);
    // Within its bound a stream still ends well, and leaves no error behind.
    m_sim.Stop();
    StartUnit(R"("versions": {"41": 2}, "files": {"/f": "0123456789"})");
    CBuildFile buffer;
    // The bound is inclusive: exactly the 10 announced bytes pass. The good stream also clears the
    // error that the cases above left.
    EXPECT_TRUE(stream("/f", 10)(buffer));
    EXPECT_EQ(buffer.Length(), 10u);
    EXPECT_EQ(m_processor.LastStreamError(), "");
}

TEST_F(CommandProcessorTest, BytesThatMakeNoFrameDoNotHoldAReplyPastItsTimeOut)
{
    // Reply 1 answers the connect-time version query; before reply 2 the
    // unit sends 30 s of bytes without a frame marker. A command's 5000 ms
    // are 1000 ms here, and so is a stream's idle limit, which its polls of
    // time-out 0 must reach.
    const std::function<void(CCommandProcessor&)> commands[] = {
        [](CCommandProcessor& processor) {
            double volts = 0;
            processor.GetBatteryLevel(volts);
        },
        [](CCommandProcessor& processor) {
            CBuildFile buffer;
            bool done = false;
            EXPECT_TRUE(processor.StartGetFile("/f", buffer, 10, false));
            while (!done && processor.ReceiveFileBlock(buffer, done, false, false)) {
            }
        },
    };
    for (const auto& command : commands) {
        StartUnit(R"("versions": {"41": 2}, "battery": [12, 5000], "files": {"/f": "0123456789"})",
                  {"--fault", "junk=2"});
        const uint32_t start = GetTickCount();
        command(m_processor);
        const uint32_t took = TicksSince(start);
        EXPECT_EQ(LogLines("EV 1 fault junk starts").size(), 1u);
        // Set well above three waits of 1000 ms, to leave room for a slow machine, and well below
        // the 30 s that the junk lasts.
        EXPECT_LT(took, 12000u) << "the junk held the command";
        m_processor.Disconnect();
        m_sim.Stop();
        // Gives the next command a log of its own, so that its count of junk events cannot include
        // this one.
        std::filesystem::remove(LogPath());
    }
}

TEST_F(CommandProcessorTest, UploadLandsOnTheUnitByteForByte)
{
    const std::vector<uint8_t> data = RandomBytes(50 * 1024 + 3, 3);
    const std::string local = WriteFile("up.bin", data);
    const std::string empty = WriteFile("empty.bin", {});
    StartUnit(R"("versions": {"41": 2})");
    // Belongs to the caller for the whole upload: StartSendFile opens it and SendFileBlock reads
    // on from where it stands.
    std::ifstream file;
    ASSERT_TRUE(m_processor.StartSendFile(local, "/uploaded", file));
    bool done = false;
    int steps = 0;
    while (!done) {
        ASSERT_TRUE(m_processor.SendFileBlock(file, done, false));
        ASSERT_LT(++steps, 10000);
    }
    // 51203 bytes in blocks of 1024 make (51203 + 1023) / 1024 = 51 blocks, the last with 3 bytes.
    // One further 0x43 request brings the total to 52.
    EXPECT_EQ(Requests("43"), 1u + (data.size() + 1023) / 1024);
    CBuildFile back;
    ASSERT_TRUE(m_processor.GetFile("/uploaded", back, nullptr, false, nullptr));
    ASSERT_EQ(back.Length(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.Data()));

    // An empty file sends no block and is done on the second step.
    ASSERT_TRUE(m_processor.StartSendFile(empty, "/empty", file));
    done = false;
    EXPECT_TRUE(m_processor.SendFileBlock(file, done, false));
    EXPECT_FALSE(done);
    EXPECT_TRUE(m_processor.SendFileBlock(file, done, false));
    EXPECT_TRUE(done);
}

TEST_F(CommandProcessorTest, ControlCommandsReachTheUnit)
{
    StartUnit(R"("versions": {"41": 1})");
    EXPECT_TRUE(m_processor.CommitToFlash());
    EXPECT_TRUE(m_processor.ReloadData());
    EXPECT_TRUE(m_processor.SetUpdateMode(1));
    EXPECT_EQ(LogLines("EV 1 commit to flash").size(), 1u);
    EXPECT_EQ(LogLines("EV 1 reload configuration").size(), 1u);
    // The 0x41 stream needs version 2 of the command: nothing is sent.
    CBuildFile buffer;
    EXPECT_FALSE(m_processor.StartGetFile("/any", buffer, 0, false));
    EXPECT_EQ(Requests("41"), 0u);
    EXPECT_TRUE(m_processor.ResetSystem(10));
    EXPECT_EQ(LogLines("EV 1 reset 10").size(), 1u);
}

TEST_F(CommandProcessorTest, SoftwareUpdateUploadsInstallsAndReports)
{
    const std::string package = WriteFile("NK_WinCE_1.BIN", RandomBytes(20000, 4));
    StartUnit(R"("versions": {"41": 2}, "systemType": "WinCE")");
    std::vector<CSoftwareUpdate::Progress> seen;
    std::atomic<bool> cancel{false};
    std::string message;
    ASSERT_TRUE(CSoftwareUpdate::Run(
        m_processor, true, package, [&](const CSoftwareUpdate::Progress& p) { seen.push_back(p); }, cancel, message))
        << message;
    bool copying = false;
    bool writing = false;
    for (const CSoftwareUpdate::Progress& p : seen) {
        // One report of each kind is enough: copying with a cancel still offered, and an
        // installing step where it no longer is.
        copying = copying || (p.installing && p.text == "Copying update" && p.cancellable);
        writing = writing || (p.installing && !p.cancellable);
    }
    EXPECT_TRUE(copying);
    EXPECT_TRUE(writing);
    EXPECT_EQ(LogLines("EV 1 installing \\Disk1\\tmp\\Update.BIN").size(), 1u);
    EXPECT_EQ(LogLines("EV 1 update mode off").size(), 1u);

    // A unit that does not run Windows CE is refused before anything is sent.
    const size_t before = LogLines().size();
    // An empty progress callback is accepted. The log has to keep its length, so not even a query
    // may go out before the refusal.
    EXPECT_FALSE(CSoftwareUpdate::Run(m_processor, false, package, {}, cancel, message));
    EXPECT_NE(message.find("Windows CE"), std::string::npos);
    EXPECT_EQ(LogLines().size(), before);
}

TEST_F(CommandProcessorTest, RelayCallBackConnectsTheUnitAndDisconnectCancelsIt)
{
    const std::string relayFile = WriteUnitFile(m_home.Path(), R"({"user": "acct", "password": "secret",
        "sites": [{"customer": "Acme", "site": "Depot", "units": [
            {"number": 1, "address": "127.0.0.1", "port": 5200, "viaRelay": true, "user": "op", "password": "pw",
             "callBackDelayMs": 400},
            {"number": 2, "address": "10.1.2.3", "port": 5300},
            {"number": 4, "address": "10.1.2.4", "port": 5301}]}]})",
                                                "relay.json");
    UnitSim relay;
    ASSERT_TRUE(
        relay.Start({"--listen", kSimHost + ":0", "--mode", "relay", "--unit", relayFile, "--frame-log", LogPath()}));
    CCommandProcessor relayProcessor;
    ASSERT_TRUE(relayProcessor.ConnectRelay("acct", "secret", kSimAddress, relay.Port()));
    relayProcessor.SetRelayAccount("Acme", "Depot");

    // The account's units come in two frames; every one is read.
    std::vector<uint32_t> addresses, ports;
    std::vector<uint8_t> flags;
    ASSERT_TRUE(relayProcessor.GetPellorinSystem("Acme", "Depot", addresses, ports, flags));
    // The lists are indexed by unit number minus one, so numbers 1, 2 and 4 give four entries, and
    // the gap at number 3 shows as address 0. Addresses have the first octet on top: 0x0A010203 is
    // 10.1.2.3.
    ASSERT_EQ(addresses.size(), 4u);
    EXPECT_EQ(addresses[1], 0x0A010203u);
    EXPECT_EQ(ports[3], 5301u);
    EXPECT_EQ(addresses[2], 0u);
    EXPECT_EQ(flags[0], 1);

    m_directory.callBackPort = FreePort("127.0.0.1");
    CCommandProcessor unit;
    unit.SetServerIndex(0);
    // A relay unit needs the relay, and the address the relay reported: the
    // only one its call-back is taken from.
    m_directory.units = {IUnitDirectory::Endpoint{addresses[0], 0, true, true}};
    EXPECT_FALSE(unit.Connect(false, false, false, nullptr));
    m_directory.units = {IUnitDirectory::Endpoint{0, 0, true, true}};
    EXPECT_FALSE(unit.Connect(false, false, false, &relayProcessor));
    m_directory.units = {IUnitDirectory::Endpoint{addresses[0], 0, true, true}};

    // While the unit takes its time, a stranger reaches the call-back port
    // first and is closed without a word.
    std::thread stranger([port = m_directory.callBackPort] {
        CTcpSocket socket;
        const uint32_t start = GetTickCount();
        bool connected = false;
        while (!connected && TicksSince(start) < 3000) {
            connected = socket.Create(0, "127.0.0.9") &&
                        (socket.Connect("127.0.0.1", port) == kSocketOk || socket.WaitConnected(100) == kSocketOk);
            if (!connected) {
                socket.Close();
                Sleep(5);
            }
        }
        ASSERT_TRUE(connected);
        char byte;
        int n = -1;
        // n stays -1 until the socket becomes readable. A result of 0 then means that the other
        // side closed the connection without sending a byte.
        while (n < 0 && TicksSince(start) < 6000)
            if (socket.WaitReadable(100))
                n = socket.Receive(&byte, 1);
        EXPECT_EQ(n, 0);
    });
    // The result is kept and asserted after the join: leaving the test with the thread still
    // joinable would end the whole program through std::terminate.
    const bool connected = unit.Connect(false, false, false, &relayProcessor);
    stranger.join();
    ASSERT_TRUE(connected) << unit.LastConnectError();
    EXPECT_TRUE(unit.Ping());
    EXPECT_TRUE(unit.Disconnect());
    bool cancelled = false;
    for (const std::string& line : LogLines("EV"))
        cancelled = cancelled || line.find("call-back off unit 1 to 0.0.0.0:0") != std::string::npos;
    EXPECT_TRUE(cancelled);
}
