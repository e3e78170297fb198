// What a hostile unit claims and sends, against the bounds of the client: a
// reply whose frames say "more follows" for ever, file sizes beyond what the
// client takes or that are no number, and a stream that does not stop where
// its announcement said it would.
#include "platform/Tick.h"
#include "protocol/BuildFile.h"

#include "UnitFixture.h"

#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace {

// A unit with something to answer for every command the cases ask.
const char* kUnit = R"("versions": {"41": 2, "7A": 3}, "files": {"/f": "0123456789"},
    "historyDays": ["2024-03-01", "2024-03-02"],
    "historyFile": {"name": "/hist/a.kvh", "images": 40, "size": 123456, "progressFrames": 2},
    "accessControllers": [{"number": 2, "settings": {"enabled": true}}],
    "police": [{"card": 1, "channel": 2, "camera": 3, "events": [
        {"start": "2024-03-04 15:00:00", "end": "2024-03-04 15:10:00", "triggers": [7]}]}])";

class UnitClaims : public UnitFixture {
protected:
    static void SetUpTestSuite()
    {
        // A fiftieth: a reply's bound of twelve 5000 ms time-outs is 1.2 s.
        setenv("KELMVIEW_TIMEOUT_PERCENT", "2", 1);
        setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    }

    std::string Unit() const { return "Unit 1 (127.0.0.2:" + std::to_string(m_sim.Port()) + ")"; }

    bool ListHistory(CCommandProcessor::SHistoryFile& file)
    {
        return m_processor.GetHistoryImageList(1, 1, 1, CDateTime(2024, 3, 1, 10, 0, 0), 0,
                                               CDateTime(2024, 3, 1, 12, 0, 0), 0, 0, file);
    }
};

// What the process holds for a buffer grown to a size, at most, in sizes:
// its last block and the blocks it outgrew while they are copied. Under the
// sanitizers also the blocks freed (AddressSanitizer keeps them a while) or
// a shadow of every byte written (ThreadSanitizer); GCC and clang name them
// differently.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr uint64_t kHeldPerByte = 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr uint64_t kHeldPerByte = 8;
#else
constexpr uint64_t kHeldPerByte = 3;
#endif
#else
constexpr uint64_t kHeldPerByte = 3;
#endif

// The most this process has held in memory since the last reset, in bytes.
uint64_t PeakResident()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace

TEST_F(UnitClaims, AReplyThatNeverEndsFailsWithinItsBoundNamingTheUnit)
{
    // Each exchange shape that reads on while frames say more follows: the
    // plain exchange (history days), the first-frame one (police days), the
    // acknowledged write (access cards) and the history file list.
    struct SCase {
        const char* code;
        uint32_t bound; // ms: twelve read time-outs, at 2 %
        std::function<bool(CCommandProcessor&)> command;
    };
    const SCase cases[] = {
        {"78", 1200,
         [](CCommandProcessor& processor) {
             std::vector<CDateTime> days;
             return processor.GetHistoryDays(0, 0, 0, days);
         }},
        {"90", 1200,
         [](CCommandProcessor& processor) {
             std::vector<CDateTime> dates;
             std::vector<uint32_t> counts;
             return processor.GetPoliceDays(1, 2, 3, dates, counts);
         }},
        {"67", 1200, [](CCommandProcessor& processor) { return processor.SetAccessControlCards(2, {"1"}, {"A"}); }},
        {"7A", 2880,
         [this](CCommandProcessor&) {
             CCommandProcessor::SHistoryFile file;
             return ListHistory(file);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.code);
        StartUnit(kUnit, {"--fault", std::string("endless-more=") + c.code});
        const uint32_t start = GetTickCount();
        EXPECT_FALSE(c.command(m_processor));
        const uint32_t took = TicksSince(start);
        EXPECT_GE(took, c.bound);
        // The bound, and the abort the unit does not take (three of 400 ms).
        EXPECT_LT(took, c.bound + 4000);
        const std::string seconds = c.bound == 1200 ? "1.2 s" : "2.9 s";
        EXPECT_EQ(m_processor.LastExchangeError(),
                  Unit() + " did not end its reply to command 0x" + c.code + " within " + seconds +
                      "; the command was stopped and, as the unit went on sending, its link closed.");
        EXPECT_EQ(FrameLogLines(LogPath(), "EV 1 fault endless-more starts").size(), 1u);
        // Nothing after it waits behind the unit's frames.
        EXPECT_FALSE(m_processor.IsConnected());
        const uint32_t after = GetTickCount();
        EXPECT_FALSE(m_processor.Ping());
        EXPECT_LT(TicksSince(after), 400u);
        m_processor.Disconnect();
        m_sim.Stop();
        std::remove(LogPath().c_str());
    }
}

TEST_F(UnitClaims, A2GBAnnouncementStreamsNoFurtherThanTheDownloadLimit)
{
    // The unit says 2,147,483,647 bytes and then sends blocks without end.
    StartUnit(kUnit, {"--fault", "announce-size=2147483647", "--fault", "endless-stream"});
    constexpr unsigned kLimit = 32u << 20;
    m_processor.SetDownloadLimit(kLimit);
    const std::function<bool(CBuildFile&)> fetches[] = {
        [this](CBuildFile& buffer) { return m_processor.GetFile("/f", buffer, nullptr, false, nullptr); },
        [this](CBuildFile& buffer) { return StreamFile(m_processor, "/f", buffer, INT_MAX); },
    };
    for (const auto& fetch : fetches) {
        CBuildFile buffer;
        ResetPeakResident();
        const uint64_t before = PeakResident();
        EXPECT_FALSE(fetch(buffer));
        const uint64_t grown = PeakResident() - before;
        EXPECT_EQ(m_processor.LastStreamError(),
                  Unit() + " sent more than 33554432 bytes for a file (the download limit; it announced 2147483647 "
                           "bytes); the transfer was stopped.");
        EXPECT_EQ(buffer.Capacity(), 0u) << "the buffer is freed";
        // The file was taken as it came, never made room for from the
        // announcement: near the limit, far from the 2 GB.
        EXPECT_GT(grown, kLimit / 2);
        EXPECT_LT(grown, kHeldPerByte * kLimit);
        EXPECT_TRUE(m_processor.Ping());
    }
}

TEST(DownloadLimit, CoversTheHistoryPassTheClientAsksForUnlessSet)
{
    CCommandProcessor processor;
    EXPECT_EQ(processor.DownloadLimit(), 256u << 20);
    // Twice a large pass (in MB), and never more than a buffer holds.
    processor.SetDownloadHistorySize(300);
    EXPECT_EQ(processor.DownloadLimit(), 600u << 20);
    processor.SetDownloadHistorySize(5000);
    EXPECT_EQ(processor.DownloadLimit(), static_cast<unsigned>(INT_MAX));
    processor.SetDownloadLimit(1000);
    EXPECT_EQ(processor.DownloadLimit(), 1000u);
    processor.SetDownloadLimit(0);
    EXPECT_EQ(processor.DownloadLimit(), static_cast<unsigned>(INT_MAX));
}

TEST_F(UnitClaims, SizesNoDownloadCanTakeAreRefusedWithTheReasonBeforeAnyBlock)
{
    struct SCase {
        const char* fault;
        std::function<bool(std::string& reason)> fetch;
        std::string told; // after the unit's name
    };
    const auto getFile = [this](std::string& reason) {
        CBuildFile buffer;
        const bool ok = m_processor.GetFile("/f", buffer, nullptr, false, nullptr);
        reason = m_processor.LastStreamError();
        return ok;
    };
    const SCase cases[] = {
        {"announce-size=3000000000", getFile,
         " announced /f with 3000000000 bytes, more than a download can hold (2147483647); the file was not "
         "fetched."},
        {"announce-size=3000000000",
         [this](std::string& reason) {
             // The history list passes the size on; the stream refuses it.
             CCommandProcessor::SHistoryFile file;
             CBuildFile buffer;
             const bool ok = ListHistory(file) && m_processor.StartGetFile(file.fileName, buffer, file.fileSize, false);
             reason = m_processor.LastStreamError();
             return ok;
         },
         " announced /hist/a.kvh with 3000000000 bytes, more than a download can hold (2147483647); the file was "
         "not fetched."},
        {"announce-size=garbled", getFile, " gave the size of /f in a field that is not a decimal number."},
        {"announce-size=garbled",
         [this](std::string& reason) {
             CCommandProcessor::SHistoryFile file;
             const bool ok = ListHistory(file);
             reason = m_processor.LastExchangeError();
             return ok;
         },
         " named its history file with a file size that is not a decimal number; the file was not fetched."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.fault + (" " + c.told));
        StartUnit(kUnit, {"--fault", c.fault});
        std::string reason;
        EXPECT_FALSE(c.fetch(reason));
        EXPECT_EQ(reason, Unit() + c.told);
        EXPECT_TRUE(Requests("41").empty());
        EXPECT_TRUE(m_processor.Ping());
        m_processor.Disconnect();
        m_sim.Stop();
        std::remove(LogPath().c_str());
    }
}

TEST_F(UnitClaims, AStreamOfEmptyOrOneByteBlocksEndsWithinItsBoundNamingTheCause)
{
    // Blocks that come in time refresh the stream's idle time: paced under
    // the read time-out (400 ms at 2 %), endless, they would hold the
    // transfer for ever. Empty ones are refused at once; one byte a block
    // falls below the rate a stream must keep once its read time-out passed.
    struct SCase {
        const char* what;
        std::string unit;
        std::vector<std::string> faults;
        bool live;
        std::string told; // after the unit's name; for the rate, up to the bytes
    };
    const std::string oneByte = std::string(kUnit) + R"(, "blockSize": 1)";
    const SCase cases[] = {
        {"empty file blocks",
         kUnit,
         {"empty-blocks", "block-pace=200"},
         false,
         " sent an empty block (block 1) before the end of /f (command 0x41); the transfer was stopped."},
        {"empty live blocks",
         kUnit,
         {"empty-blocks", "block-pace=200"},
         true,
         " sent an empty block (block 1) before the end of /f (command 0x42); the transfer was stopped."},
        {"one-byte file blocks",
         oneByte,
         {"endless-stream", "block-pace=100", "announce-size=1000000"},
         false,
         " sent "},
        {"one-byte live blocks", oneByte, {"endless-stream", "block-pace=100"}, true, " sent "},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args;
        for (const std::string& fault : c.faults)
            args.insert(args.end(), {"--fault", fault});
        StartUnit(c.unit, args);
        CBuildFile buffer;
        const uint32_t start = GetTickCount();
        EXPECT_FALSE(m_processor.GetFile("/f", buffer, nullptr, c.live, nullptr));
        const uint32_t took = TicksSince(start);
        const std::string& reason = m_processor.LastStreamError();
        if (c.told == " sent ") {
            // The read time-out, then as long as the few bytes earn at the
            // rate, and the abort the unit takes behind one paced block.
            EXPECT_GE(took, 400u);
            EXPECT_LT(took, 1500u);
            const std::string command = c.live ? "0x42" : "0x41";
            EXPECT_TRUE(reason.starts_with(Unit() + " sent ")) << reason;
            EXPECT_NE(reason.find(" bytes of /f (command " + command + ") in "), std::string::npos) << reason;
            EXPECT_TRUE(reason.ends_with(" s, less than the 1024 bytes a second a transfer must keep; the transfer "
                                         "was stopped."))
                << reason;
        } else {
            EXPECT_LT(took, 1000u);
            EXPECT_EQ(reason, Unit() + c.told);
        }
        // The unit took the abort: the link goes on.
        EXPECT_TRUE(m_processor.Ping());
        m_processor.Disconnect();
        m_sim.Stop();
        std::remove(LogPath().c_str());
    }
}

TEST_F(UnitClaims, AStreamStoppedAtItsLimitClosesTheLinkOfAUnitThatTakesNoAbort)
{
    // Before, the link stayed open and the next ping waited out its three
    // attempts behind the unit's blocks.
    StartUnit(kUnit, {"--fault", "announce-size=2147483647", "--fault", "endless-stream", "--fault", "ignore-abort"});
    m_processor.SetDownloadLimit(1u << 20);
    CBuildFile buffer;
    EXPECT_FALSE(m_processor.GetFile("/f", buffer, nullptr, false, nullptr));
    EXPECT_EQ(m_processor.LastStreamError(),
              Unit() + " sent more than 1048576 bytes for a file (the download limit; it announced 2147483647 "
                       "bytes); the transfer was stopped and, as the unit did not take the abort, its link closed.");
    EXPECT_FALSE(m_processor.IsConnected());
    const uint32_t start = GetTickCount();
    EXPECT_FALSE(m_processor.Ping());
    EXPECT_LT(TicksSince(start), 400u);
    EXPECT_EQ(FrameLogLines(LogPath(), "EV 1 fault ignore-abort").size(), 3u);
}

TEST_F(UnitClaims, EveryFailedExchangeCarriesItsReason)
{
    // Each failed before with an empty reason: a stream whose block number
    // repeats, the commands after another command's endless reply, a 0x7A
    // reply that cannot be read (its name's length is no decimal number).
    struct SCase {
        const char* what;
        std::string unit;
        std::vector<std::string> faults;
        std::function<std::string(CCommandProcessor&)> fail; // runs the command, returns its reason
        std::string told;                                    // after the unit's name
    };
    const SCase cases[] = {
        {"a repeated block number",
         std::string(kUnit) + R"(, "blockSize": 2)",
         {"--fault", "repeat-block=2"},
         [](CCommandProcessor& processor) {
             CBuildFile buffer;
             EXPECT_FALSE(processor.GetFile("/f", buffer, nullptr, false, nullptr));
             return processor.LastStreamError();
         },
         " sent block 1 of /f (command 0x41) where block 2 was due; the transfer was stopped."},
        {"after another command's endless reply",
         kUnit,
         {"--fault", "endless-more=78"},
         [](CCommandProcessor& processor) {
             std::vector<CDateTime> days;
             EXPECT_FALSE(processor.GetHistoryDays(0, 0, 0, days));
             double volts = 0;
             EXPECT_FALSE(processor.GetBatteryLevel(volts));
             return processor.LastExchangeError();
         },
         " could not be sent command 0x08: its link had closed."},
        {"an unreadable history list",
         std::string(kUnit) + R"(, "rawReplies": {"7A": ["7A00FFFF"]})",
         {},
         [this](CCommandProcessor& processor) {
             CCommandProcessor::SHistoryFile file;
             EXPECT_FALSE(ListHistory(file));
             return processor.LastExchangeError();
         },
         " sent a reply to command 0x7A that could not be read."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        StartUnit(c.unit, c.faults);
        EXPECT_EQ(c.fail(m_processor), Unit() + c.told);
        m_processor.Disconnect();
        m_sim.Stop();
        std::remove(LogPath().c_str());
    }
}
