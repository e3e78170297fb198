// Register records against the simulated unit: settings, days, one day's
// transactions on demand, receipt texts and the newest transactions.
#include "RecordUnit.h"

#include "site/RegisterData.h"

namespace {

using Times = std::vector<CDateTime>;
using Positions = std::vector<uint32_t>;
using Lines = std::vector<std::string>;

// Register 1 spreads four transactions over two days and holds the edge cases: an end 5 seconds
// after its start, one before its start, an empty text, and texts with trailing line ends or a
// carriage return. Register 2 is disabled and has no transactions entry.
const char* kRegisters = R"("registers": [
    {"number": 1, "settings": {"enabled": true, "name": "Till", "minimumDuration": 15}, "transactions": [
        {"start": "2024-03-01 10:00:00", "end": "2024-03-01 10:00:05", "value": 1, "text": "a\nb\n\n"},
        {"start": "2024-03-01 11:00:00", "end": "2024-03-01 11:00:20", "value": 2, "text": "one line"},
        {"start": "2024-03-02 09:00:00", "end": "2024-03-02 08:59:00", "value": 3, "text": ""},
        {"start": "2024-03-02 12:00:00", "end": "2024-03-02 12:01:00", "value": 4, "text": "Total\r\n4.50"}]},
    {"number": 2, "settings": {"enabled": false, "name": "Spare"}}])";

class Registers : public RecordUnit {
protected:
    void SetUp() override { Start(kRegisters); }
    // Counts the logged requests with this code for register 1, so a test can show that a repeated
    // call was answered without asking the unit again.
    size_t Asked(const std::string& code) const { return Log("RX 1 " + code).size(); }

    // Loads three registers although the unit has two, so the third always fails while LoadAll
    // still returns true. The result may be null, so callers assert on it before use.
    std::shared_ptr<CIndividualRegData> LoadedRegister(int number)
    {
        // The client has to be set first, because LoadAll without one leaves null records.
        m_registers.SetComms(m_processor.get());
        EXPECT_TRUE(m_registers.LoadAll(3));
        return m_registers.GetRegister(number);
    }

    CRegisterData m_registers{0};
};

} // namespace

TEST_F(Registers, LoadAllKeepsARecordPerRegisterAndDropsOnesThatFail)
{
    CRegisterData registers(0);
    EXPECT_FALSE(registers.SetComms(nullptr));
    EXPECT_TRUE(registers.LoadAll(0));
    EXPECT_EQ(registers.GetCount(), 0);
    // Without a client every register fails to load.
    EXPECT_TRUE(registers.LoadAll(2));
    // The count is the number of registers asked for, failed ones included, so a valid number can
    // still give a null record.
    EXPECT_EQ(registers.GetCount(), 2);
    EXPECT_EQ(registers.GetRegister(1), nullptr);

    const auto till = LoadedRegister(1);
    ASSERT_NE(till, nullptr);
    EXPECT_EQ(m_registers.GetCount(), 3);
    EXPECT_EQ(m_registers.GetRegister(3), nullptr); // the unit has no register 3
    // Register numbers start at 1. Both 0 and 4, just outside the three loaded, give null instead
    // of a neighbour.
    EXPECT_EQ(m_registers.GetRegister(0), nullptr);
    EXPECT_EQ(m_registers.GetRegister(4), nullptr);
    EXPECT_EQ(till->Number(), 1);
    EXPECT_TRUE(till->IsSearchSupported());

    // A disabled register keeps its settings, no days and no search.
    const auto spare = m_registers.GetRegister(2);
    ASSERT_NE(spare, nullptr);
    SRegisterSettings settings;
    spare->GetSettings(settings);
    EXPECT_EQ(settings.name, "Spare");
    EXPECT_EQ(spare->GetDayCount(), 0);
    EXPECT_FALSE(spare->IsSearchSupported());

    // A record handed out outlives the reload that replaces it.
    EXPECT_TRUE(m_registers.LoadAll(1));
    EXPECT_EQ(m_registers.GetRegister(2), nullptr);
    EXPECT_EQ(spare->GetDayCount(), 0);
    // The old record is still held by till, so its address cannot be reused and the comparison
    // proves that a new record was made.
    EXPECT_NE(m_registers.GetRegister(1), till);
}

TEST_F(Registers, DaysAndTheNewestDaysTransactionsWithTheMinimumDuration)
{
    const auto till = LoadedRegister(1);
    ASSERT_NE(till, nullptr);
    ASSERT_EQ(till->GetDayCount(), 2);
    CDateTime date;
    // Days are indexed from 0, oldest first: 1 March is 0 and 2 March is 1.
    ASSERT_TRUE(till->GetDay(1, date));
    EXPECT_EQ(date, At(2, 0));
    EXPECT_FALSE(till->GetDay(2, date));
    // The time of day is ignored, so 17:30 on 1 March finds day 0. A day without transactions
    // gives -1.
    EXPECT_EQ(till->FindDay(At(1, 17, 30)), 0);
    EXPECT_EQ(till->FindDay(At(3, 0)), -1);

    // The newest day came with the load; the other answers 0 until a
    // window asks for it under the please-wait dialog.
    EXPECT_EQ(till->GetDayTimeCount(1, nullptr), 2);
    EXPECT_EQ(till->GetDayTimeCount(0, nullptr), 0);
    EXPECT_TRUE(m_screens.waits.empty());
    EXPECT_EQ(till->GetDayTimeCount(0, SomeWindow()), 2);
    ASSERT_EQ(m_screens.waits.size(), 1u);
    EXPECT_EQ(m_screens.waits[0].text, "Loading the selected days transaction times\r\nPlease wait...");
    EXPECT_EQ(m_screens.open, 0);
    EXPECT_EQ(till->GetDayTimeCount(0, SomeWindow()), 2);
    // Two stays the total after the repeated call for day 0, which shows that a loaded day is
    // kept.
    EXPECT_EQ(Asked("31"), 2u);
    // A day index past the end gives -1, which keeps it apart from the 0 of a day that is not
    // loaded yet.
    EXPECT_EQ(till->GetDayTimeCount(2, SomeWindow()), -1);

    CDateTime start, end;
    ASSERT_TRUE(till->GetTransactionTimes(0, 0, start, end));
    // The stored end is 5 seconds after the start, less than the minimum of 15, so it moves to
    // start plus 15. The next transaction lasts 20 seconds and keeps its own end.
    EXPECT_EQ(end.Format("%H:%M:%S"), "10:00:15");
    ASSERT_TRUE(till->GetTransactionTimes(0, 1, start, end));
    EXPECT_EQ(end, At(1, 11, 0, 20));
    ASSERT_TRUE(till->GetTransactionTimes(1, 0, start, end));
    // The stored end, 08:59:00, lies before the 09:00:00 start. It is also raised to start plus 15
    // seconds.
    EXPECT_EQ(end.Format("%H:%M:%S"), "09:00:15");
    EXPECT_FALSE(till->GetTransactionTimes(1, 2, start, end));
    EXPECT_FALSE(till->GetTransactionTimes(1, -1, start, end));
}

TEST_F(Registers, ReceiptTextsAsLines)
{
    const auto till = LoadedRegister(1);
    ASSERT_NE(till, nullptr);
    // The old entry shows that the call replaces the list and does not append to it.
    Lines lines = {"old"};
    ASSERT_TRUE(till->ReqTransData(At(1, 10), lines));
    // Empty lines at the end of "a\nb\n\n" are dropped.
    EXPECT_EQ(lines, (Lines{"a", "b"}));
    ASSERT_TRUE(till->ReqTransData(At(2, 9), lines));
    // A transaction with an empty text succeeds with no lines, whereas a start without a
    // transaction, as at 13:00 below, returns false. The list is emptied in both cases.
    EXPECT_TRUE(lines.empty());
    ASSERT_TRUE(till->ReqTransData(At(2, 12), lines));
    // Lines are split at the line feed alone, so the carriage return stays on the first one.
    EXPECT_EQ(lines, (Lines{"Total\r", "4.50"}));
    lines = {"old"};
    EXPECT_FALSE(till->ReqTransData(At(2, 13), lines));
    EXPECT_TRUE(lines.empty());
}

TEST_F(Registers, NewTransactionsOnTheSameDayAndOnNewDays)
{
    const auto till = LoadedRegister(1);
    ASSERT_NE(till, nullptr);
    Positions positions = {5};
    EXPECT_EQ(till->UpdateTransactions(positions), 0);
    EXPECT_TRUE(positions.empty());

    // Added out of time order, with 4 March ahead of 2 March, to show that the positions still
    // come back sorted by day and time.
    ASSERT_TRUE(m_processor->AddTransaction(0x30, 1, At(4, 8), At(4, 8, 1), 7, "x"));
    ASSERT_TRUE(m_processor->AddTransaction(0x30, 1, At(2, 15), At(2, 15, 1), 5, "y"));
    ASSERT_TRUE(m_processor->AddTransaction(0x30, 1, At(4, 9), At(4, 9, 1), 8, "z"));
    EXPECT_EQ(till->UpdateTransactions(positions), 3);
    // A position is the day index times 65536 plus the index within the day. 2 March is day 1 and
    // already had two transactions, so the new one is 1 * 65536 + 2; 4 March becomes day 2 with
    // entries 0 and 1.
    EXPECT_EQ(positions, (Positions{1 * 65536 + 2, 2 * 65536, 2 * 65536 + 1}));
    ASSERT_EQ(till->GetDayCount(), 3);
    CDateTime start, end;
    ASSERT_TRUE(till->GetTransactionTimes(2, 1, start, end));
    EXPECT_EQ(start, At(4, 9));
    Lines lines;
    ASSERT_TRUE(till->ReqTransData(start, lines));
    EXPECT_EQ(lines, (Lines{"z"}));
    // The day of 2 March holds three now.
    EXPECT_EQ(till->GetDayTimeCount(1, nullptr), 3);

    // Asked from the newest known start on.
    EXPECT_EQ(till->UpdateTransactions(positions), 0);
    // One request for each of the three update calls. The last must carry the 09:00 start on 4
    // March, the newest one after the second call; the text searched for stops before the final
    // digit of the seconds.
    const std::vector<std::string> asked = Log("RX 1 33");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_NE(asked[2].find("2024030409000"), std::string::npos) << asked[2];
}

TEST_F(Registers, SettingsAreStoredAndSent)
{
    const auto till = LoadedRegister(1);
    ASSERT_NE(till, nullptr);
    SRegisterSettings settings;
    till->GetSettings(settings);
    EXPECT_EQ(settings.name, "Till");
    EXPECT_EQ(settings.minimumDuration, 15u);
    settings.name = "Front till";
    settings.minimumDuration = 30;
    ASSERT_TRUE(till->SetSettings(settings));
    // Reading the settings back from the unit shows that the new name reached it and was not just
    // kept in the record.
    ASSERT_TRUE(till->LoadSettings());
    SRegisterSettings again;
    till->GetSettings(again);
    EXPECT_EQ(again.name, "Front till");

    // A record that was never given a client: whatever needs the unit fails.
    CIndividualRegData alone(0);
    EXPECT_FALSE(alone.SetSettings(settings));
    alone.GetSettings(again);
    EXPECT_EQ(again.name, "Front till");
    EXPECT_FALSE(alone.LoadSettings());
    EXPECT_FALSE(alone.LoadDays());
    EXPECT_FALSE(alone.CheckSearchSupport());
    Positions positions = {1};
    // Failure is -1, while 0 means nothing new. The positions are cleared either way, so no stale
    // entry is left.
    EXPECT_EQ(alone.UpdateTransactions(positions), -1);
    EXPECT_TRUE(positions.empty());
    Lines lines;
    EXPECT_FALSE(alone.ReqTransData(At(1, 10), lines));
}
