// Input, output, trigger, clock and drive commands against the simulated unit.
#include "platform/ManualResetEvent.h"

#include "UnitFixture.h"

#include <thread>

namespace {

using UnitInputs = UnitFixture;

} // namespace

TEST_F(UnitInputs, StatesAndSwitchedOutputsReadBack)
{
    StartUnit(R"("io": {"count": 8, "inputStates": {"1": [1, 3], "2": [8]}, "outputStates": {"1": [2]}})");
    CNumberTable2 inputs;
    ASSERT_TRUE(m_processor.GetInputStates(inputs));
    // The card number is the index, so two cards need three slots and slot 0 belongs to no card.
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(*inputs[1], (CNumberList{1, 3}));
    EXPECT_EQ(*inputs[2], (CNumberList{8}));

    // Outputs 1 and 8 are to go on and output 2 off. Each list travels as a bit mask with output 1
    // in the lowest bit: 1 and 8 give 81, and 2 gives 02.
    ASSERT_TRUE(m_processor.SetOutputStates(1, 8, {1, 8}, {2}));
    EXPECT_EQ(RequestBytes("52"), "5200010008810008"
                                  "02");
    CNumberTable2 outputs;
    ASSERT_TRUE(m_processor.GetOutputStates(outputs));
    EXPECT_EQ(*outputs[1], (CNumberList{1, 8}));
}

TEST_F(UnitInputs, MalformedStatesFailWithTheListsEmpty)
{
    // Two cards announced, one sent; then a frame cut in half.
    StartUnit(R"("rawReplies": {"50": ["5000000200080001FF"]}, "io": {"inputStates": {"1": [1]}})",
              {"--fault", "truncate=5", "--fault", "truncate=6", "--fault", "truncate=7"});
    CNumberTable2 lists;
    // An old entry that has to disappear when the read fails.
    lists.push_back(std::make_unique<CNumberList>(CNumberList{9}));
    EXPECT_FALSE(m_processor.GetInputStates(lists));
    EXPECT_TRUE(lists.empty());
    // The three attempts use reply frames 2 to 4, so the cuts at 5, 6 and 7 meet the three
    // attempts of the output request that follows.
    EXPECT_EQ(Requests("50").size(), 3u);
    EXPECT_FALSE(m_processor.GetOutputStates(lists));
    EXPECT_TRUE(lists.empty());
}

TEST_F(UnitInputs, WaitForTriggerReportsTheTriggeredInputs)
{
    StartUnit(R"("io": {"triggered": [2, 7]})");
    std::vector<uint32_t> inputs = {1, 2, 3, 4, 5};
    ASSERT_TRUE(m_processor.WaitForTrigger(60000, nullptr, 5, inputs));
    // Input 7 is triggered as well but was not among those waited for. The list passed in is cut
    // down to the inputs that fired.
    EXPECT_EQ(inputs, (std::vector<uint32_t>{2}));
    // The time-out of 60000 as six decimal digits, then the number of inputs, then their mask.
    // Here input 1 is the highest bit, so 1 to 5 give F8, the reverse of the order used for
    // switching outputs.
    EXPECT_EQ(RequestBytes("55"), "55060000"
                                  "0005F8");
}

TEST_F(UnitInputs, WaitForTriggerStopsWhenTheRunEventIsReset)
{
    // Nothing will trigger, so only the stop or the minute's time-out can end the wait.
    StartUnit(R"("io": {"triggered": []})");
    CManualResetEvent run(true);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run.Reset();
    });
    std::vector<uint32_t> inputs = {1, 2};
    // The result is kept and checked only after the join. A fatal assertion here would leave the
    // test with the thread still joinable, and destroying such a thread ends the whole program.
    const bool ok = m_processor.WaitForTrigger(60000, &run, 2, inputs);
    stopper.join();
    // The unit answers the stop with no input triggered.
    EXPECT_TRUE(ok);
    EXPECT_TRUE(inputs.empty());
    // The second request is the stop: the bare code with nothing after it.
    EXPECT_EQ(RequestBytes("55", 1), "55");
}

TEST_F(UnitInputs, InputHistoryOverSeveralFrames)
{
    StartUnit(R"("replyFrames": 3, "inputHistory": [
        {"card": 1, "input": 2, "state": true, "time": "2024-03-01 10:00:00.50"},
        {"card": 1, "input": 2, "state": false, "time": "2024-03-01 10:05:00"},
        {"card": 1, "input": 2, "state": true, "time": "2024-03-02 09:00:00"},
        {"card": 1, "input": 3, "state": true, "time": "2024-03-02 09:00:00"}])");
    std::vector<SInputHistory> records;
    // Four records are described, but the one for input 3 must not be returned. The .50 of the
    // first is hundredths and becomes 500 milliseconds.
    ASSERT_TRUE(m_processor.GetInputHistory(1, 2, CDateTime(2024, 3, 1, 0, 0, 0), 0, records));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].milliseconds, 500);
    EXPECT_FALSE(records[1].state);
    EXPECT_EQ(records[2].time, CDateTime(2024, 3, 2, 9, 0, 0));
}

TEST_F(UnitInputs, IOConfigByVersion)
{
    StartUnit(R"("versions": {"5B": 1}, "io": {"first": 2, "second": 5,
        "inputs": [{"name": "Door", "state": true, "value": 42}, {"name": "", "enabled": false}],
        "outputs": [{"name": "Siren", "state": true}]})");
    uint32_t first = 0, second = 0;
    CInputList inputs;
    COutputList outputs;
    ASSERT_TRUE(m_processor.GetIOConfig(1, first, second, inputs, outputs));
    EXPECT_EQ(first, 2u);
    EXPECT_EQ(second, 5u);
    // Inputs are numbered from 1, so two of them take three slots, and the outputs follow the same
    // rule.
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[1]->name, "Door");
    EXPECT_EQ(inputs[1]->value, 42u);
    EXPECT_FALSE(inputs[2]->enabled);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_TRUE(outputs[1]->state);
}

TEST_F(UnitInputs, IOConfigOfAUnitWithoutItSendsNothing)
{
    StartUnit(R"("versions": {"5B": 0})");
    uint32_t first = 1, second = 1;
    CInputList inputs;
    COutputList outputs;
    // Not having the command counts as success with empty results, unlike the time zone list,
    // which fails at version 0. The two numbers start at 1 to show that they are reset.
    EXPECT_TRUE(m_processor.GetIOConfig(1, first, second, inputs, outputs));
    EXPECT_TRUE(inputs.empty());
    EXPECT_EQ(first, 0u);
    EXPECT_TRUE(Requests("5B").empty());
}

TEST_F(UnitInputs, ClockReadsLocalAndUniversalAndTakesANewTime)
{
    StartUnit(R"("clock": "2024-06-01 12:00:00", "utcOffset": 600)");
    CDateTime local, universal;
    ASSERT_TRUE(m_processor.GetUnitTime(true, local));
    ASSERT_TRUE(m_processor.GetUnitTime(false, universal));
    EXPECT_EQ(local, CDateTime(2024, 6, 1, 12, 0, 0));
    // The offset is in minutes: 600 before 12:00 is 02:00.
    EXPECT_EQ(universal.Format("%H:%M"), "02:00");
    ASSERT_TRUE(m_processor.SetUnitTime(CDateTime(2025, 1, 2, 3, 4, 5)));
    ASSERT_TRUE(m_processor.GetUnitTime(true, local));
    EXPECT_EQ(local, CDateTime(2025, 1, 2, 3, 4, 5));
    // A time marked invalid is refused.
    CDateTime invalid;
    invalid.SetStatus(CDateTime::invalid);
    EXPECT_FALSE(m_processor.SetUnitTime(invalid));
}

TEST_F(UnitInputs, DrivesOverSeveralFramesAndALyingCount)
{
    // The first size does not fit in 32 bits, so a reader that narrows it would fail here. The
    // second drive has no entry count, which reads as 0.
    StartUnit(R"("replyFrames": 2, "drives": [{"number": 1, "size": 9876543210, "free": 5, "entries": 7},
                                              {"number": 2, "size": 100, "free": 50}])");
    std::vector<uint32_t> drives;
    std::vector<uint64_t> sizes, frees, fourths, entries;
    ASSERT_TRUE(m_processor.GetDriveInfo(drives, sizes, frees, fourths, entries));
    EXPECT_EQ(drives, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(sizes, (std::vector<uint64_t>{9876543210ull, 100}));
    EXPECT_EQ(entries, (std::vector<uint64_t>{7, 0}));

    // A second unit and a second processor run beside the first pair, which stays connected. The
    // separate file name keeps the two descriptions apart.
    UnitSim lying;
    const std::string file = WriteUnitFile(m_home.Path(), R"({"user": "op", "password": "pw",
        "rawReplies": {"38": ["380000050001"]}})",
                                           "lying.json");
    ASSERT_TRUE(lying.Start({"--listen", "127.0.0.2:0", "--unit", file, "--frame-log", LogPath()}));
    // The directory has to point at the new port before the second processor connects.
    m_directory.units[0].port = lying.Port();
    CCommandProcessor processor;
    processor.SetServerIndex(0);
    ASSERT_TRUE(processor.Connect(false, false, false, nullptr));
    // The lists still hold the two drives read above, so this also shows that a failed read
    // empties them.
    EXPECT_FALSE(processor.GetDriveInfo(drives, sizes, frees, fourths, entries));
    EXPECT_TRUE(drives.empty());
    EXPECT_TRUE(sizes.empty());
}

TEST_F(UnitInputs, TriggerRecordsPassOverARecordWithoutValues)
{
    // first, second, third value, four spans, a further value, the values.
    auto record = [](const std::string& second, const std::string& values) {
        // The spans are digits without separators: 0130 is 1:30 and 000200 is two minutes. The
        // values start with their own count, so 000200060007 is two values, 6 and 7, and 0000 is
        // none.
        return "\"01" + second + "01" + "0130" + "000200" + "010000" + "0015" + "09" + values + "\"";
    };
    StartUnit(R"("replyFrames": 2, "alarmTriggers": [)" + record("02", "00010005") + ", " + record("01", "0000") +
              ", " + record("01", "000200060007") + "]");
    std::vector<SAlarmTrigger> triggers;
    ASSERT_TRUE(m_processor.GetTriggerRecords(triggers));
    // The middle record has no values and is passed over. The other two come back ordered by their
    // second value, so the record sent last, with 01, is now first.
    ASSERT_EQ(triggers.size(), 2u);
    EXPECT_EQ(triggers[0].values, (std::vector<uint32_t>{6, 7}));
    EXPECT_EQ(triggers[1].values, (std::vector<uint32_t>{5}));
    EXPECT_EQ(triggers[0].secondSpan, CDateTimeSpan(0, 0, 2, 0));
}

TEST_F(UnitInputs, TriggerRecordsWithALyingCountFail)
{
    StartUnit(R"("rawReplies": {"59": ["59000003"]})");
    std::vector<SAlarmTrigger> triggers(2);
    EXPECT_FALSE(m_processor.GetTriggerRecords(triggers));
    EXPECT_TRUE(triggers.empty());
    // A reply whose count does not match is asked for again, three requests in all, before the
    // call fails.
    EXPECT_EQ(Requests("59").size(), 3u);
}
