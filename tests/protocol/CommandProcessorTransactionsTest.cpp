// Register, police event and access control commands against the simulated
// unit.
#include "platform/TcpSocket.h"
#include "platform/Tick.h"
#include "protocol/CommandProcessor.h"
#include "protocol/FieldReader.h"
#include "support/FakeUnitDirectory.h"
#include "support/TempHome.h"
#include "support/TestTimes.h"
#include "support/UnitSim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using Times = std::vector<CDateTime>;

const std::string kTransactionSimHost = "127.0.0.2";
constexpr uint32_t kTransactionSimAddress = 0x7F000002;

// Register 1 and controller 2 share these transactions; the camera 1/2/3
// has police events on 4 and 5 March.
const char* kTransactions = R"([
    {"start": "2024-03-01 12:00:00", "end": "2024-03-01 12:01:00", "value": 3, "text": "Coffee and milk"},
    {"start": "2024-03-01 09:00:00", "end": "2024-03-01 09:02:00", "value": 1, "text": "coffee"},
    {"start": "2024-03-01 10:00:00", "end": "2024-03-01 10:01:00", "value": 2, "text": "tea"},
    {"start": "2024-03-01 08:00:00", "end": "2024-03-01 08:01:00", "value": 4, "text": "milk"},
    {"start": "2024-03-02 08:30:00", "end": "2024-03-02 08:31:00", "value": 5, "text": "Receipt 12\nTotal 4.50"}])";

// Returns the unit description without the outer braces, for Start to wrap. options lands inside
// "transactionOptions", so an empty string gives an empty object there. Transactions and police
// events are listed out of time order, so a test that expects sorted lists also checks the
// sorting.
std::string UnitBody(const std::string& options)
{
    return std::string(R"("transactionOptions": {)") + options + R"(},
        "registers": [{"number": 1, "settings": {"enabled": true, "name": "Till", "preStore": 4,
                        "outputTrigger": 12, "outputTriggerDuration": 6}, "transactions": )" +
           kTransactions + R"(}],
        "accessControllers": [{"number": 2, "settings": {"enabled": true, "camera": 213, "name": "Gate",
                                "readerType": 31, "comPort": 2, "speed": 9600, "setting": 1, "preStore": 30,
                                "postStore": 45, "showNumber": false},
            "cards": [{"number": "1001", "description": "Al"}, {"number": "1002", "description": "Bo"},
                      {"number": "1003", "description": "Cy"}, {"number": "1004", "description": ""},
                      {"number": "1005", "description": "Ed"}],
            "transactions": )" +
           kTransactions + R"(}],
        "police": [{"card": 1, "channel": 2, "camera": 3, "events": [
            {"start": "2024-03-04 15:00:00", "end": "2024-03-04 15:10:00", "triggers": [7, 2]},
            {"start": "2024-03-04 09:00:00", "end": "2024-03-04 09:05:00", "triggers": [3],
             "downloaded": "2024-03-06 10:00:00"},
            {"start": "2024-03-05 01:00:00", "end": "2024-03-05 01:01:00"}]}])";
}

// Fixture for the commands that read and write lists and settings. Start can be called again after
// m_sim.Stop(); it makes a new processor, so versions cached from the unit before do not carry
// over.
class TransactionCommands : public ::testing::Test {
protected:
    // The environment is shared by the whole process, and the final 1 overwrites.
    // CommandProcessorTest sets the same time-out variable to 20, which would otherwise stay in
    // force here if both suites ran in one program.
    static void SetUpTestSuite()
    {
        // Replies are waited for a twentieth of their time-outs, so the
        // failing cases stay quick.
        setenv("KELMVIEW_TIMEOUT_PERCENT", "5", 1);
        setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    }

    // Starts a unit with the transactions above and connects to it.
    void Start(const std::string& options = R"("recordsPerFrame": 2)", const std::string& versions = "",
               std::vector<std::string> extra = {})
    {
        const std::string file = WriteUnitFile(m_home.Path(), R"({"user": "op", "password": "pw", "versions": {)" +
                                                                  versions + "}, " + UnitBody(options) + "}");
        std::vector<std::string> args = {"--listen", kTransactionSimHost + ":0", "--unit", file, "--frame-log",
                                         LogPath()};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(m_sim.Start(args));
        m_directory.units = {IUnitDirectory::Endpoint{kTransactionSimAddress, m_sim.Port(), true, false}};
        m_processor = std::make_unique<CCommandProcessor>();
        m_processor->SetServerIndex(0);
        ASSERT_TRUE(m_processor->Connect(false, false, false, nullptr));
    }

    std::string LogPath() const { return m_home.File("frames.log"); }
    // The log lines that begin with prefix ("RX 1 33", "EV 1 search").
    std::vector<std::string> Log(const std::string& prefix) const
    {
        std::ifstream in(LogPath());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    TempHome m_home;
    FakeUnitDirectory m_directory;
    UnitSim m_sim;
    std::unique_ptr<CCommandProcessor> m_processor;
};

// last stays false when reading ended by a silence, a foreign frame or the caller's stop, so a
// test can tell a complete search from a broken one.
struct SSearchFrames {
    int progress = 0;
    std::vector<uint32_t> found; // values of the result records
    bool last = false;
};

// Reads search frames until the last result frame, a silence, or until
// stopAfterProgress progress frames have come.
SSearchFrames ReadSearch(CCommandProcessor& processor, uint8_t code, int stopAfterProgress = -1)
{
    SSearchFrames frames;
    std::vector<uint8_t> buffer(8192);
    // The default of -1 is a count that progress cannot reach, so reading then goes on to the last
    // result frame.
    while (!frames.last && frames.progress != stopAfterProgress) {
        const int n = processor.ReceiveReply(buffer.data(), static_cast<int>(buffer.size()), 1000, code);
        if (n < 2 || buffer[0] != code)
            break;
        // Byte 1 tells the frames apart: 3 is progress and carries no records, 0 is the last
        // result frame, and other values are results with more to come.
        if (buffer[1] == 3) {
            EXPECT_GE(n, 15);
            ++frames.progress;
            continue;
        }
        Times starts, ends;
        std::vector<uint32_t> values;
        EXPECT_TRUE(CCommandProcessor::ReadTransFrame(buffer.data(), static_cast<size_t>(n), starts, ends, values));
        frames.found.insert(frames.found.end(), values.begin(), values.end());
        frames.last = buffer[1] == 0;
    }
    return frames;
}

} // namespace

TEST_F(TransactionCommands, RegisterDaysTransactionsAndTexts)
{
    Start();
    Times dates;
    std::vector<uint32_t> counts;
    ASSERT_TRUE(m_processor->GetRegisterDays(1, dates, counts));
    EXPECT_EQ(dates, (Times{CDateTime(2024, 3, 1, 0, 0, 0), CDateTime(2024, 3, 2, 0, 0, 0)}));
    EXPECT_EQ(counts, (std::vector<uint32_t>{4, 1}));

    // Four transactions in two frames, out of order, merged into a list that
    // already holds one.
    Times starts = {At(1, 11)};
    Times ends = {At(1, 11, 1)};
    std::vector<uint32_t> values = {77};
    ASSERT_TRUE(m_processor->GetRegisterTimesForDay(1, At(1, 0), starts, ends, values));
    // Sorted by start: 4 at 08:00, 1 at 09:00, 2 at 10:00, the caller's own 77 at 11:00 and 3 at
    // 12:00. The starts and ends move along with the values.
    EXPECT_EQ(values, (std::vector<uint32_t>{4, 1, 2, 77, 3}));
    EXPECT_EQ(starts.front(), At(1, 8));
    EXPECT_EQ(ends.back(), At(1, 12, 1));
    EXPECT_GE(Log("TX 1 31").size(), 2u);

    // A time that is not valid asks from 1 January 1990.
    CDateTime none;
    none.SetStatus(CDateTime::invalid);
    starts.clear();
    ends.clear();
    values.clear();
    ASSERT_TRUE(m_processor->GetRegisterNewTransList(1, none, starts, ends, values));
    EXPECT_EQ(values.size(), 5u);
    // The request in hex: code 33, register 01, then 1990 01 01 00 00 00 with two decimal digits
    // to a byte, nine bytes altogether.
    EXPECT_EQ(Log("RX 1 33 9 330119900101000000").size(), 1u);

    std::unique_ptr<char[]> text;
    int size = 0;
    // A null pointer with size 0 leaves the allocation to the command. The size comes back as 10 +
    // 1 + 10 = 21 characters without the terminating zero, which is there all the same, as the
    // string comparison needs it.
    ASSERT_TRUE(m_processor->GetRegisterTransData(1, At(2, 8, 30), text, size));
    EXPECT_EQ(size, 21);
    EXPECT_STREQ(text.get(), "Receipt 12\nTotal 4.50");

    // A text that does not fit the caller's buffer is a failure, and the
    // buffer stays as it was.
    auto small = std::make_unique<char[]>(10);
    small[0] = 'x';
    char* const before = small.get();
    int smallSize = 10;
    EXPECT_FALSE(m_processor->GetRegisterTransData(1, At(2, 8, 30), small, smallSize));
    EXPECT_EQ(small.get(), before);
    EXPECT_EQ(smallSize, 10);
    EXPECT_EQ(small[0], 'x');
    // A transaction the unit does not have.
    std::unique_ptr<char[]> missing;
    int missingSize = 0;
    EXPECT_FALSE(m_processor->GetRegisterTransData(1, At(3, 8), missing, missingSize));
    EXPECT_FALSE(missing);
}

TEST_F(TransactionCommands, RegisterSettingsFollowTheUnitsVersion)
{
    // Version 1 lacks both groups of later fields and version 3 has both: preStore arrives from
    // version 2 on, the output trigger and its duration from version 3.
    for (int version : {1, 3}) {
        Start("", R"("35": )" + std::to_string(version));
        SRegisterSettings settings;
        settings.name = "stale";
        ASSERT_TRUE(m_processor->GetRegisterValues(1, settings)) << version;
        EXPECT_TRUE(settings.enabled);
        EXPECT_EQ(settings.name, "Till");
        EXPECT_EQ(settings.baudRate, 9600u);
        EXPECT_EQ(settings.preStore, version >= 2 ? 4u : 0u);
        EXPECT_EQ(settings.outputTriggerDuration, version >= 3 ? 6u : 0u);

        // All fourteen fields go to every unit; what a unit of the version
        // gives back is what was sent.
        SRegisterSettings changed = settings;
        changed.name = "Front till";
        changed.startMarker = "*** START";
        changed.maximumDuration = 120;
        changed.outputTrigger = 21;
        ASSERT_TRUE(m_processor->SetRegisterValues(1, changed)) << version;
        SRegisterSettings read;
        ASSERT_TRUE(m_processor->GetRegisterValues(1, read));
        // The expected value loses the fields that the unit's version cannot hold: at version 1
        // the trigger 21 reads back as 0, and so does preStore; at version 3 both survive.
        if (version < 3)
            changed.outputTrigger = 0;
        if (version < 2)
            changed.preStore = 0;
        EXPECT_EQ(read, changed) << version;
        EXPECT_FALSE(m_processor->GetRegisterValues(5, read));
        m_sim.Stop();
    }
}

TEST_F(TransactionCommands, MalformedListRepliesAreRetriedAndNeverDoubled)
{
    // Reply 1 answers the version query; replies 2 and 3 are the first
    // attempt's two frames of the day.
    for (const char* fault : {"wrong-code=3", "truncate=3", "garbage=3", "bad-length=2"}) {
        Start(R"("recordsPerFrame": 2)", "", {"--fault", fault});
        Times starts, ends;
        std::vector<uint32_t> values;
        ASSERT_TRUE(m_processor->GetRegisterTimesForDay(1, At(1, 0), starts, ends, values)) << fault;
        // With two records per frame, an attempt may have read two before it failed. Had they gone
        // straight into the caller's lists, the retry would leave six values here, so records
        // count only once the whole reply was sound.
        EXPECT_EQ(values, (std::vector<uint32_t>{4, 1, 2, 3})) << fault;
        m_sim.Stop();
    }
    // Three bad answers: the days come out empty, the caller's event list
    // unchanged. A truncated frame is the last of its reply, so the
    // second frame of the day's next attempt is reply 7.
    Start(R"("recordsPerFrame": 2)", "",
          {"--fault", "wrong-code=2", "--fault", "wrong-code=3", "--fault", "wrong-code=4", "--fault", "truncate=5",
           "--fault", "truncate=7", "--fault", "truncate=9"});
    Times dates = {At(9, 0)};
    std::vector<uint32_t> counts = {1};
    // Replies 2 to 4 use up the three attempts at the days. The lists are emptied on failure, so
    // the old entry of 9 March is gone too.
    EXPECT_FALSE(m_processor->GetRegisterDays(1, dates, counts));
    EXPECT_TRUE(dates.empty());
    EXPECT_TRUE(counts.empty());
    Times starts = {At(9, 0)};
    Times ends = {At(9, 1)};
    std::vector<uint32_t> values = {9};
    // Replies 5 to 9 serve three attempts: 5 is cut, 6 is sound and 7 cut, 8 is sound and 9 cut.
    // Unlike the days, this command merges into the caller's lists, so a failure must leave them
    // as they were.
    EXPECT_FALSE(m_processor->GetRegisterTimesForDay(1, At(1, 0), starts, ends, values));
    EXPECT_EQ(values, (std::vector<uint32_t>{9}));
    EXPECT_EQ(starts.size(), 1u);
}

TEST_F(TransactionCommands, SearchStreamsProgressAndAnAbortLeavesTheProcessorUsable)
{
    Start(R"("recordsPerFrame": 1, "searchSteps": 12, "searchStepMs": 40)", R"("34": 2)");
    const std::vector<std::string> words = {"coffee", "MILK", "tea"};
    ASSERT_TRUE(m_processor->StartRegisterSearch(1, At(1, 0), At(3, 0), words, {1, 2}, true));
    // The start returns with the lock still held, because the result frames are read by the
    // caller. Other threads stay out until FinishCommand gives it back.
    EXPECT_TRUE(m_processor->HoldsLock());
    EXPECT_TRUE(m_processor->IsBusy());
    const SSearchFrames half = ReadSearch(*m_processor, 0x34, 3);
    EXPECT_EQ(half.progress, 3);
    EXPECT_TRUE(m_processor->SendAbort());
    EXPECT_TRUE(m_processor->FinishCommand());
    EXPECT_FALSE(m_processor->HoldsLock());
    EXPECT_FALSE(m_processor->IsBusy());
    EXPECT_EQ(Log("EV 1 search aborted").size(), 1u);
    // The words went with both links (two pairs).
    const std::vector<std::string> request = Log("RX 1 34");
    ASSERT_EQ(request.size(), 1u);
    const std::string payload = request[0].substr(request[0].rfind(' ') + 1);
    // Two hex digits make a byte, so 2 * 24 skips the 24 bytes in front of the case flag.
    EXPECT_EQ(payload.substr(2 * 24, 4), "0102"); // case flag 1, then 2 pairs

    // The next command runs at once, and a whole search ends with its
    // results: (coffee and milk) or tea, ignoring case.
    Times dates;
    std::vector<uint32_t> counts;
    EXPECT_TRUE(m_processor->GetRegisterDays(1, dates, counts));
    EXPECT_EQ(dates.size(), 2u);
    ASSERT_TRUE(m_processor->StartRegisterSearch(1, At(1, 0), At(3, 0), words, {1, 2}, true));
    const SSearchFrames whole = ReadSearch(*m_processor, 0x34);
    m_processor->FinishCommand();
    EXPECT_EQ(whole.progress, 12);
    EXPECT_TRUE(whole.last);
    // The links are taken from the left, 1 as "and", 2 as "or". Value 3 has coffee and milk, value
    // 2 has tea; 1 lacks milk, 4 lacks coffee and 5 has none of the words.
    EXPECT_EQ(whole.found, (std::vector<uint32_t>{3, 2}));
    EXPECT_TRUE(m_processor->Ping());
}

TEST_F(TransactionCommands, SearchToAVersionOneUnitSendsTheFirstWordOnly)
{
    // recordsPerFrame is not set here, and the hits come back sorted by start: 4 at 08:00 before 3
    // at 12:00. With one record to a frame the order is the unit's, 3 then 4, as in the controller
    // search below.
    Start(R"("searchSteps": 1, "searchStepMs": 1)", R"("34": 1)");
    ASSERT_TRUE(m_processor->StartRegisterSearch(1, At(1, 0), At(3, 0), {"milk", "tea"}, {2}, false));
    const SSearchFrames frames = ReadSearch(*m_processor, 0x34);
    m_processor->FinishCommand();
    // milk alone; with tea joined by "or" value 2 would be found as well.
    EXPECT_EQ(frames.found, (std::vector<uint32_t>{4, 3}));
}

TEST_F(TransactionCommands, ASearchStartThatFailsReleasesOnlyWhatItHolds)
{
    // Without a unit the start takes the lock and fails; the finish gives it back.
    CCommandProcessor unconnected;
    // A failed start may or may not hold the lock, and its return value does not say which.
    // FinishCommand therefore has to follow a failed start as well.
    EXPECT_FALSE(unconnected.StartRegisterSearch(1, At(1, 0), At(2, 0), {"a"}, {}, false));
    EXPECT_TRUE(unconnected.HoldsLock());
    unconnected.FinishCommand();
    EXPECT_FALSE(unconnected.HoldsLock());

    // While another thread holds the lock the start fails holding nothing,
    // and its finish leaves the other thread's lock alone.
    Start();
    std::atomic<bool> taken{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> stillHeld{false};
    // The flags set the order: the start is tried after taken is set, and the holder looks at its
    // lock after finished is set, when FinishCommand has already run on the other thread.
    std::thread holder([&] {
        taken = m_processor->AcquireLock(1000);
        while (!finished)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // HoldsLock answers for the calling thread, so the holder has to ask for itself.
        stillHeld = m_processor->HoldsLock();
        m_processor->ReleaseLock();
    });
    while (!taken)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(m_processor->StartRegisterSearch(1, At(1, 0), At(2, 0), {"a"}, {}, false));
    EXPECT_FALSE(m_processor->HoldsLock());
    m_processor->FinishCommand();
    finished = true;
    holder.join();
    EXPECT_TRUE(stillHeld);
    EXPECT_TRUE(m_processor->Ping());
}

TEST_F(TransactionCommands, PoliceDaysEventsAndDownloadMarks)
{
    // One day per frame: the days command takes the first frame only.
    Start(R"("recordsPerFrame": 1)");
    Times dates;
    std::vector<uint32_t> counts;
    ASSERT_TRUE(m_processor->GetPoliceDays(1, 2, 3, dates, counts));
    EXPECT_EQ(dates, (Times{CDateTime(2024, 3, 4, 0, 0, 0)}));
    EXPECT_EQ(counts, (std::vector<uint32_t>{2}));
    EXPECT_EQ(Log("RX 1 90 4 90010203").size(), 1u);
    EXPECT_FALSE(m_processor->GetPoliceDays(1, 2, 4, dates, counts));
    EXPECT_TRUE(dates.empty());

    Times starts, ends, downloaded;
    std::vector<std::vector<uint32_t>> codes;
    ASSERT_TRUE(m_processor->GetPoliceEvents(1, 2, 3, At(4, 0), starts, ends, codes, downloaded));
    // The description lists 15:00 first; the lists come back sorted by start, so index 0 is the
    // 09:00 event in the ends, codes and marks too.
    ASSERT_EQ(starts, (Times{At(4, 9), At(4, 15)}));
    EXPECT_EQ(ends[0], At(4, 9, 5));
    EXPECT_EQ(codes[0], (std::vector<uint32_t>{3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(codes[1], (std::vector<uint32_t>{7, 2, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(downloaded[0], CDateTime(2024, 3, 6, 10, 0, 0));
    EXPECT_FALSE(downloaded[1].IsValid());

    const CDateTime now(2024, 3, 7, 11, 30, 0);
    ASSERT_TRUE(m_processor->SetPoliceEventDownloaded(1, 2, 3, At(4, 15), now));
    // An event is found by its start time, so 16:00, where nothing starts, is refused.
    EXPECT_FALSE(m_processor->SetPoliceEventDownloaded(1, 2, 3, At(4, 16), now));
    // Read into new lists, because the command adds to what the caller's lists already hold.
    Times again, againEnds, againDownloaded;
    std::vector<std::vector<uint32_t>> againCodes;
    ASSERT_TRUE(m_processor->GetPoliceEvents(1, 2, 3, At(4, 0), again, againEnds, againCodes, againDownloaded));
    EXPECT_EQ(againDownloaded[1], now);
}

TEST_F(TransactionCommands, PoliceEventsFrameOfAnotherCommandFailsTheAttemptOnly)
{
    // Replies 2 and 3 are the first attempt's frames; 3 comes with another code.
    Start(R"("recordsPerFrame": 1)", "", {"--fault", "wrong-code=3"});
    Times starts = {At(1, 0)};
    Times ends = {At(1, 1)};
    Times downloaded = {At(1, 2)};
    std::vector<std::vector<uint32_t>> codes = {{9}};
    ASSERT_TRUE(m_processor->GetPoliceEvents(1, 2, 3, At(4, 0), starts, ends, codes, downloaded));
    // The 09:00 event in reply 2 is dropped with the failed attempt, or it would appear twice. The
    // entry of 1 March that was there before stays, and the four lists keep the same length.
    EXPECT_EQ(starts, (Times{At(1, 0), At(4, 9), At(4, 15)}));
    EXPECT_EQ(codes.size(), 3u);
    EXPECT_EQ(downloaded.size(), 3u);
}

TEST_F(TransactionCommands, ControllerSettingsFollowTheUnitsVersions)
{
    for (int version : {1, 2}) {
        const std::string v = std::to_string(version);
        Start("", R"("68": )" + v + R"(, "6F": )" + v);
        SAccessControlSettings settings;
        ASSERT_TRUE(m_processor->GetAccessControlValues(2, settings));
        EXPECT_EQ(settings.name, "Gate");
        EXPECT_EQ(settings.camera, 213);
        EXPECT_EQ(settings.readerType, 31u);
        EXPECT_EQ(settings.postStore, 45);
        // The description says false, but a version 1 reply leaves the setting at true.
        EXPECT_EQ(settings.showNumber, version == 1);

        settings.name = "Back gate";
        // Set to what a version 1 unit gives back, or the comparison after writing would fail
        // there.
        settings.showNumber = version == 1;
        settings.preStore = 90;
        ASSERT_TRUE(m_processor->SetAccessControlValues(2, settings));
        SAccessControlSettings read;
        ASSERT_TRUE(m_processor->GetAccessControlValues(2, read));
        EXPECT_EQ(read, settings);
        EXPECT_FALSE(m_processor->GetAccessControlValues(3, read));
        EXPECT_EQ(read, settings);
        m_sim.Stop();
    }
}

TEST_F(TransactionCommands, CardListsOfSeveralFramesReadAndWriteBackEqual)
{
    Start(R"("recordsPerFrame": 2)");
    std::vector<std::string> numbers = {"stale"};
    std::vector<std::string> holders = {"Stale"};
    ASSERT_TRUE(m_processor->GetAccessControlCards(2, numbers, holders));
    // The stale entries must be gone: this command replaces the lists, where the transaction
    // commands add to them.
    EXPECT_EQ(numbers, (std::vector<std::string>{"1001", "1002", "1003", "1004", "1005"}));
    EXPECT_EQ(holders, (std::vector<std::string>{"Al", "Bo", "Cy", "", "Ed"}));
    EXPECT_EQ(Log("TX 1 69").size(), 3u);

    // Long descriptions need three frames of 0x67.
    for (std::string& holder : holders)
        holder = std::string(3000, holder.empty() ? '-' : holder[0]);
    // The five cards go out as 2 + 2 + 1, as a frame has room for two descriptions of 3000
    // characters but not for three. The empty description was filled with dashes above.
    ASSERT_TRUE(m_processor->SetAccessControlCards(2, numbers, holders));
    EXPECT_EQ(Log("RX 1 67").size(), 3u);
    std::vector<std::string> readNumbers, readHolders;
    ASSERT_TRUE(m_processor->GetAccessControlCards(2, readNumbers, readHolders));
    EXPECT_EQ(readNumbers, numbers);
    EXPECT_EQ(readHolders, holders);

    // An empty list empties the unit's.
    ASSERT_TRUE(m_processor->SetAccessControlCards(2, {}, {}));
    // An empty list still takes one frame: code 67, controller 0002 and the flag 01 that starts a
    // new list, with no cards behind it.
    EXPECT_EQ(Log("RX 1 67 4 67000201").size(), 1u);
    ASSERT_TRUE(m_processor->GetAccessControlCards(2, readNumbers, readHolders));
    EXPECT_TRUE(readNumbers.empty());
}

TEST_F(TransactionCommands, ALostCardAcknowledgementRestartsFromTheFirstCard)
{
    // Reply 3 acknowledges the second frame; it comes with another code.
    Start(R"("recordsPerFrame": 2)", "", {"--fault", "wrong-code=3"});
    std::vector<std::string> numbers, holders;
    for (int i = 0; i < 5; ++i) {
        numbers.push_back("C" + std::to_string(i));
        holders.push_back(std::string(3000, static_cast<char>('a' + i)));
    }
    ASSERT_TRUE(m_processor->SetAccessControlCards(2, numbers, holders));
    std::vector<std::string> flags;
    // The payload starts after the last space; + 7 steps over that space and six hex digits, the
    // code and the controller number, to the flag byte. 01 marks the first frame of a list.
    for (const std::string& line : Log("RX 1 67"))
        flags.push_back(line.substr(line.rfind(' ') + 7, 2));
    // The first 01 and 00 belong to the attempt whose second frame went unacknowledged; 01, 00, 00
    // are the whole list sent again. The unit starts over at 01, so no card is doubled.
    EXPECT_EQ(flags, (std::vector<std::string>{"01", "00", "01", "00", "00"}));
    std::vector<std::string> readNumbers, readHolders;
    ASSERT_TRUE(m_processor->GetAccessControlCards(2, readNumbers, readHolders));
    EXPECT_EQ(readNumbers, numbers);
    EXPECT_EQ(readHolders, holders);
}

TEST_F(TransactionCommands, AFailedCardReadLeavesTheCallersListsAlone)
{
    // Every attempt's second frame is cut short, and none follows it:
    // replies 3, 5 and 7.
    Start(R"("recordsPerFrame": 2)", "", {"--fault", "truncate=3", "--fault", "truncate=5", "--fault", "truncate=7"});
    std::vector<std::string> numbers = {"9"};
    std::vector<std::string> holders = {"Kept"};
    EXPECT_FALSE(m_processor->GetAccessControlCards(2, numbers, holders));
    // The first frame of each attempt was sound and held two cards, yet nothing of it reaches the
    // caller.
    EXPECT_EQ(numbers, (std::vector<std::string>{"9"}));
    EXPECT_EQ(holders, (std::vector<std::string>{"Kept"}));
    // A card too long for any frame is refused without a word to the unit.
    EXPECT_FALSE(m_processor->SetAccessControlCards(2, {std::string(9000, '1')}, {""}));
    EXPECT_TRUE(Log("RX 1 67").empty());
}

TEST_F(TransactionCommands, ControllerTransactionsUseTheSharedLayouts)
{
    Start(R"("recordsPerFrame": 1, "searchSteps": 2, "searchStepMs": 1)", R"("6E": 2)");
    Times dates;
    std::vector<uint32_t> counts;
    ASSERT_TRUE(m_processor->GetAccessControlDays(2, dates, counts));
    EXPECT_EQ(counts, (std::vector<uint32_t>{4, 1}));
    EXPECT_EQ(Log("RX 1 6A 3 6A0002").size(), 1u);
    // Two days at one per frame need two frames, and both are read here, unlike the police days.
    EXPECT_EQ(Log("TX 1 6A").size(), 2u);

    Times starts, ends;
    std::vector<uint32_t> values;
    ASSERT_TRUE(m_processor->GetAccessControlTimesForDay(2, At(2, 0), starts, ends, values));
    EXPECT_EQ(values, (std::vector<uint32_t>{5}));
    // This command sends the controller number in one byte, 02, while the days command above sends
    // 0002; the date follows as 2024 03 02.
    EXPECT_EQ(Log("RX 1 6B 6 6B0220240302").size(), 1u);
    starts.clear();
    ends.clear();
    values.clear();
    ASSERT_TRUE(m_processor->GetAccessControlNewTransList(2, At(1, 9, 30), starts, ends, values));
    // From 09:30 on 1 March these are 2 at 10:00, 3 at 12:00 and 5 on the next day; 4 at 08:00 and
    // 1 at 09:00 lie before it.
    EXPECT_EQ(values, (std::vector<uint32_t>{2, 3, 5}));

    std::unique_ptr<char[]> text;
    int size = 0;
    ASSERT_TRUE(m_processor->GetAccessControlTransData(2, At(1, 10), text, size));
    EXPECT_STREQ(text.get(), "tea");

    ASSERT_TRUE(m_processor->StartAccessControlSearch(2, At(1, 0), At(1, 23), {"milk"}, {}, false));
    const SSearchFrames frames = ReadSearch(*m_processor, 0x6E);
    m_processor->FinishCommand();
    EXPECT_EQ(frames.progress, 2);
    // One result per frame, in the unit's order.
    EXPECT_EQ(frames.found, (std::vector<uint32_t>{3, 4}));
}
