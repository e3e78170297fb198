// Access-controller records against the simulated unit: settings, cards
// with their reader prefixes, days and the newest transactions.
#include "RecordUnit.h"

#include "site/records/AccessControlData.h"

namespace {

using Positions = std::vector<uint32_t>;
using Cards = std::vector<CIndividualAccContData::SCard>;

// Controller 1 has two cards and one transaction on each of two days, the first with equal start
// and end times. Controller 2 is disabled, and numbers 3 to 6 are left out so that loading six
// meets refusals.
const char* kControllers = R"("accessControllers": [
    {"number": 1, "settings": {"enabled": true, "camera": 213, "name": "Gate", "readerType": 1, "preStore": 30},
     "cards": [{"number": "W1000123", "description": "Al"}, {"number": "W1012345678", "description": "Bo"}],
     "transactions": [
        {"start": "2024-03-01 10:00:00", "end": "2024-03-01 10:00:00", "value": 1, "text": "Card 123\nGate"},
        {"start": "2024-03-02 10:00:00", "end": "2024-03-02 10:00:02", "value": 2, "text": "Card 9"}]},
    {"number": 2, "settings": {"enabled": false, "name": "Door"}}])";

class Controllers : public RecordUnit {
protected:
    void SetUp() override
    {
        // The unit is started first, as SetComms takes the raw pointer that m_processor holds by
        // then. A failed assertion in SetUp keeps the test body from running, so the tests use
        // m_gate without checking it.
        Start(kControllers);
        m_controllers.SetComms(&m_comms, m_processor.get());
        ASSERT_TRUE(m_controllers.LoadAll(6));
        m_gate = m_controllers.GetController(1);
        ASSERT_NE(m_gate, nullptr);
    }

    CAccessControlData m_controllers{0};
    std::shared_ptr<CIndividualAccContData> m_gate;
};

} // namespace

TEST_F(Controllers, SixEntriesWithNullsForControllersTheUnitRefuses)
{
    EXPECT_EQ(m_controllers.GetCount(), 6);
    ASSERT_NE(m_controllers.GetController(2), nullptr);
    // Refused numbers keep their place as null entries, so a controller is still found by its own
    // number.
    for (int n = 3; n <= 6; ++n)
        EXPECT_EQ(m_controllers.GetController(n), nullptr) << n;
    EXPECT_EQ(m_controllers.GetController(7), nullptr);
    // A disabled controller has a record with its settings, but no days.
    EXPECT_EQ(m_controllers.GetController(2)->GetDayCount(), 0);

    SAccessControlSettings settings;
    m_gate->GetSettings(settings);
    EXPECT_EQ(settings.name, "Gate");
    EXPECT_EQ(settings.camera, 213);
}

TEST_F(Controllers, CardNumbersCarryTheReaderPrefix)
{
    ASSERT_EQ(m_gate->GetCardCount(), 2);
    // The second argument is the reader type. Type 1 drops the leading "W10" of "W1000123" and
    // leaves "00123"; with the last argument true the stored text comes back whole.
    EXPECT_EQ(m_gate->GetCardNumber(0, 1, false), "00123");
    EXPECT_EQ(m_gate->GetCardNumber(0, 1, true), "W1000123");
    EXPECT_EQ(m_gate->GetCardNumber(0, 2, false), "W1000123");
    // Type 3 gives the eight digits after "W10".
    EXPECT_EQ(m_gate->GetCardNumber(1, 3, false), "12345678");
    EXPECT_EQ(m_gate->GetCardDescription(1), "Bo");
    EXPECT_EQ(m_gate->GetCardNumber(2, 1, false), "");
    EXPECT_EQ(m_gate->GetCardDescription(2), "");
    EXPECT_EQ(m_gate->GetCardDescription(-1), "");

    // AddCard returns the new card's index. Type 3 pads to eight digits after a W, so "123456" is
    // stored as "W00123456"; type 2 stores the number as given.
    EXPECT_EQ(m_gate->AddCard("123456", "Cy", 3, false), 2);
    EXPECT_EQ(m_gate->AddCard("123", "Di", 2, false), 3);
    // With the last argument true the number is stored as it is, although type 1 would otherwise
    // add its prefix.
    EXPECT_EQ(m_gate->AddCard("77", "Ed", 1, true), 4);
    // Type 1 pads to five digits after "W10": "42" becomes "W1000042".
    EXPECT_EQ(m_gate->SetCard(1, "42", "Bob", 1, false), 1);
    EXPECT_EQ(m_gate->SetCard(5, "1", "x", 1, false), -1);
    EXPECT_EQ(m_gate->SetCard(-1, "1", "x", 1, false), -1);
    EXPECT_TRUE(m_gate->RemoveCard(0));
    // Removing card 0 moved the others down, so the five cards are now indexes 0 to 3 and 4 is out
    // of range.
    EXPECT_FALSE(m_gate->RemoveCard(4));
    const Cards expected = {{"W1000042", "Bob"}, {"W00123456", "Cy"}, {"123", "Di"}, {"77", "Ed"}};
    EXPECT_EQ(m_gate->GetCards(), expected);

    // Sent and read back whole, numbers and descriptions together.
    ASSERT_TRUE(m_gate->SendCards());
    ASSERT_TRUE(m_gate->LoadSettings());
    EXPECT_EQ(m_gate->GetCards(), expected);
}

TEST_F(Controllers, SettingsTakeTheMinutesAndSecondsOfTheirTimes)
{
    // The two times carry durations on the zero date, 30 December 1899. 01:00:05 gives 5 seconds,
    // as the hour does not count, and 00:01:30 gives 60 + 30 = 90.
    ASSERT_TRUE(m_gate->SetSettings(true, 3, "Back gate", 112, 2, 9600, 1, CDateTime(1899, 12, 30, 1, 0, 5),
                                    CDateTime(1899, 12, 30, 0, 1, 30), false));
    SAccessControlSettings settings;
    m_gate->GetSettings(settings);
    EXPECT_EQ(settings.preStore, 5);
    EXPECT_EQ(settings.postStore, 90);
    ASSERT_TRUE(m_gate->LoadSettings());
    SAccessControlSettings read;
    m_gate->GetSettings(read);
    EXPECT_EQ(read.name, "Back gate");
    EXPECT_EQ(read.postStore, 90);

    // With no connection set the settings are still kept in the record, although the call reports
    // failure.
    CIndividualAccContData alone(0);
    EXPECT_FALSE(alone.SetSettings(true, 1, "x", 0, 1, 9600, 1, CDateTime(), CDateTime(), true));
    alone.GetSettings(read);
    EXPECT_EQ(read.name, "x");
    EXPECT_FALSE(alone.SendCards());
    EXPECT_FALSE(alone.Load(1));
    // A failed request empties the lines as well, so a caller cannot show an earlier receipt.
    std::vector<std::string> lines = {"old"};
    EXPECT_FALSE(alone.ReqTransData(At(1, 10), lines));
    EXPECT_TRUE(lines.empty());
}

TEST_F(Controllers, DaysTransactionsAndTheNewest)
{
    ASSERT_EQ(m_gate->GetDayCount(), 2);
    EXPECT_EQ(m_gate->GetDayTimeCount(1, nullptr), 1);
    EXPECT_EQ(m_gate->GetDayTimeCount(0, SomeWindow()), 1);
    CDateTime start, end;
    ASSERT_TRUE(m_gate->GetTransactionTimes(0, 0, start, end));
    // The script has this transaction end at its start, 10:00:00; the record gives it one second.
    // The one on the next day keeps its own two seconds.
    EXPECT_EQ(end.Format("%H:%M:%S"), "10:00:01");
    ASSERT_TRUE(m_gate->GetTransactionTimes(1, 0, start, end));
    EXPECT_EQ(end, At(2, 10, 0, 2));
    std::vector<std::string> lines;
    ASSERT_TRUE(m_gate->ReqTransData(At(1, 10), lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"Card 123", "Gate"}));

    ASSERT_TRUE(m_processor->AddTransaction(0x6A, 1, At(2, 11), At(2, 11), 3, "Card 10"));
    Positions positions;
    EXPECT_EQ(m_gate->UpdateTransactions(positions), 1);
    // A position is the day index times 65536 plus the index within the day. 2 March is day 1 and
    // already held index 0, so the new transaction is 65536 + 1.
    EXPECT_EQ(positions, (Positions{65536 + 1}));

    // Without a client the update reloads the days, which empties them and fails.
    CIndividualAccContData alone(0);
    EXPECT_EQ(alone.UpdateTransactions(positions), -1);
}

namespace {

// No SetUp here: the test starts the unit itself, with a script that differs from the other
// tests'.
class UnreadCards : public RecordUnit {};

} // namespace

// Sending the cards replaces every card the unit holds: a list that was not
// read whole is never sent, or the unit's cards would be deleted.
TEST_F(UnreadCards, ACardListThatFailedToReadIsNeverSent)
{
    // The fixed reply to command 69 is what makes the card list fail, while the settings of
    // controller 1 are still read.
    Start(std::string(kControllers) + R"(, "rawReplies": {"69": ["6901"]})");
    CIndividualAccContData gate(0);
    gate.SetComms(&m_comms, m_processor.get());
    EXPECT_FALSE(gate.Load(1));
    EXPECT_FALSE(gate.CardsRead());
    EXPECT_EQ(gate.GetCardCount(), 0);
    // Adding a card puts something in the list but does not make it count as read, so sending is
    // still refused.
    gate.AddCard("77", "Ed", 2, false);
    EXPECT_FALSE(gate.SendCards());
    EXPECT_TRUE(Log("RX 1 67").empty()) << "nothing reached the unit";
    // Its settings were read and can still be sent.
    EXPECT_TRUE(gate.SetSettings(true, 1, "Gate", 213, 1, 9600, 1, CDateTime(), CDateTime(), true));
}
