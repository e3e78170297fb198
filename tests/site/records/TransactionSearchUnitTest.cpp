// Transaction searches against the simulated unit: progress, Cancel, the
// cache with its expiry, and a last frame that does not decode.
#include "RecordUnit.h"

#include "site/records/AccessControlData.h"
#include "site/records/RegisterData.h"

namespace {

using UnitWords = std::vector<std::string>;

// With one record per frame, a search with two hits needs more than one result frame. The
// register's transactions are not in order of time, so the order of the results shows the sorting,
// and the 09:00 one lasts 2 seconds, less than the minimum of 15.
const char* kSearchUnit = R"("transactionOptions": {"recordsPerFrame": 1, "searchSteps": 6, "searchStepMs": 20},
    "registers": [{"number": 1, "settings": {"enabled": true, "minimumDuration": 15}, "transactions": [
        {"start": "2024-03-01 12:00:00", "end": "2024-03-01 12:01:00", "value": 3, "text": "Coffee and milk"},
        {"start": "2024-03-01 09:00:00", "end": "2024-03-01 09:00:02", "value": 1, "text": "coffee"},
        {"start": "2024-03-02 10:00:00", "end": "2024-03-02 10:01:00", "value": 2, "text": "tea"}]}],
    "accessControllers": [{"number": 1, "settings": {"enabled": true}, "transactions": [
        {"start": "2024-03-01 08:00:00", "end": "2024-03-01 08:00:00", "value": 4, "text": "Card 12 milk"}]}])";

class Searches : public RecordUnit {
protected:
    // The simulated unit has to be started first, since the registers are then given its processor
    // and load from it.
    void SetUp() override
    {
        Start(kSearchUnit);
        m_registers.SetComms(&m_comms, m_processor.get());
        ASSERT_TRUE(m_registers.LoadAll(1));
        m_till = m_registers.GetRegister(1);
        ASSERT_NE(m_till, nullptr);
        // The cache takes its time from m_now, so a test can let a search expire by moving that
        // on.
        m_till->SetClock([this] { return m_now; });
    }
    // Counts the search commands the unit received. A search answered from the cache leaves this
    // number as it was.
    size_t Searched() const { return Log("RX 1 34").size(); }

    CRegisterData m_registers{0};
    std::shared_ptr<CIndividualRegData> m_till;
    CDateTime m_now = At(5, 12);
};

} // namespace

TEST_F(Searches, ProgressStreamsAndResultsComeWithTheMinimumDuration)
{
    // The third argument true ignores case: "Coffee and milk" and "coffee" are both found, where
    // false finds the second alone.
    ASSERT_TRUE(m_till->SearchTransactions({"coffee"}, {}, true, At(1, 0), At(1, 23), SomeWindow()));
    EXPECT_EQ(m_screens.searches, 1);
    EXPECT_EQ(m_screens.totals, (std::vector<int>{3})); // shown once, as it does not change
    // One call for each of the six search steps set in the unit's options.
    ASSERT_EQ(m_screens.progress.size(), 6u);
    // Three transactions searched, two found.
    EXPECT_EQ(m_screens.progress.back(), (std::pair<int, int>{3, 2}));
    EXPECT_FALSE(m_processor->HoldsLock());
    EXPECT_EQ(m_till->GetSearchCount(), 1);
    const int current = m_till->GetCurrentSearch();
    ASSERT_EQ(current, 0);
    ASSERT_EQ(m_till->GetSearchResultCount(current), 2);
    CDateTime start, end;
    // Result 0 is the 09:00 one although the unit lists it second. Its end 09:00:02 is widened to
    // 09:00:15, while the next result lasts a full minute and keeps its end.
    ASSERT_TRUE(m_till->GetSearchResultTimes(current, 0, start, end));
    EXPECT_EQ(start, At(1, 9));
    EXPECT_EQ(end.Format("%H:%M:%S"), "09:00:15");
    ASSERT_TRUE(m_till->GetSearchResultTimes(current, 1, start, end));
    EXPECT_EQ(end, At(1, 12, 1));
    EXPECT_FALSE(m_till->GetSearchResultTimes(current, 2, start, end));
    // The unit still answers on the same connection after the stream of progress and result
    // frames.
    EXPECT_TRUE(m_processor->Ping());
}

TEST_F(Searches, ACachedSearchAnswersUntilItExpires)
{
    // Up to the newest day: open-ended, asked again after 900 seconds.
    ASSERT_TRUE(m_till->SearchTransactions({"tea"}, {}, false, At(1, 0), At(2, 23), nullptr));
    m_now = m_now + 900 * CDateTime::kSecond;
    ASSERT_TRUE(m_till->SearchTransactions({"tea"}, {}, false, At(1, 0), At(2, 23), nullptr));
    // Two questions but one command: at 900 seconds the cache still answers.
    EXPECT_EQ(Searched(), 1u);
    m_now = m_now + CDateTime::kSecond;
    ASSERT_TRUE(m_till->SearchTransactions({"tea"}, {}, false, At(1, 0), At(2, 23), nullptr));
    EXPECT_EQ(Searched(), 2u);
    // The expired search was dropped before the new one was added, so there is one and not two.
    EXPECT_EQ(m_till->GetSearchCount(), 1);

    // Ending before the newest day: kept for good; a link more is a new search.
    ASSERT_TRUE(m_till->SearchTransactions({"coffee", "milk"}, {1}, true, At(1, 0), At(1, 23), nullptr));
    m_now = m_now + 86400 * CDateTime::kSecond;
    ASSERT_TRUE(m_till->SearchTransactions({"coffee", "milk"}, {1}, true, At(1, 0), At(1, 23), nullptr));
    EXPECT_EQ(Searched(), 3u);
    // The tea search holds index 0, this one index 1.
    EXPECT_EQ(m_till->GetCurrentSearch(), 1);
    ASSERT_TRUE(m_till->SearchTransactions({"coffee", "milk"}, {2}, true, At(1, 0), At(1, 23), nullptr));
    EXPECT_EQ(Searched(), 4u);
    // Link 2 finds both transactions of day 1, though "coffee" has no milk in it, so either word
    // is enough.
    EXPECT_EQ(m_till->GetSearchResultCount(m_till->GetCurrentSearch()), 2);
}

TEST_F(Searches, CancelSendsOneAbortAndTheSearchIsNotKept)
{
    // The screen asks to stop during the progress, before the search is through.
    m_screens.cancelAfter = 2;
    EXPECT_FALSE(m_till->SearchTransactions({"coffee"}, {}, false, At(1, 0), At(1, 23), nullptr));
    EXPECT_EQ(Log("RX 1 02").size(), 1u);
    EXPECT_EQ(Log("EV 1 search aborted").size(), 1u);
    // Nothing of a cancelled search goes into the cache, so asking again would go to the unit.
    EXPECT_EQ(m_till->GetSearchCount(), 0);
    EXPECT_EQ(m_till->GetCurrentSearch(), -1);
    EXPECT_FALSE(m_processor->HoldsLock());
    EXPECT_TRUE(m_processor->Ping());
}

TEST_F(Searches, ALastFrameThatDoesNotDecodeIsNotKept)
{
    // Cuts one search only, so the second question below gets its full answer.
    ASSERT_TRUE(m_processor->CutNextSearch());
    EXPECT_FALSE(m_till->SearchTransactions({"coffee"}, {}, false, At(1, 0), At(1, 23), nullptr));
    EXPECT_EQ(Log("EV 1 search result cut short").size(), 1u);
    EXPECT_EQ(m_till->GetSearchCount(), 0);
    // Asked again, the unit answers in full.
    ASSERT_TRUE(m_till->SearchTransactions({"coffee"}, {}, false, At(1, 0), At(1, 23), nullptr));
    // The failed search was not cached, hence a second command.
    EXPECT_EQ(Searched(), 2u);
    EXPECT_EQ(m_till->GetSearchResultCount(0), 1); // case-sensitive: "coffee" only
}

TEST_F(Searches, AControllerSearchesThroughTheSiteModelsClient)
{
    CAccessControlData controllers(0);
    controllers.SetComms(&m_comms, m_processor.get());
    ASSERT_TRUE(controllers.LoadAll(1));
    const auto gate = controllers.GetController(1);
    ASSERT_NE(gate, nullptr);
    // The controller's unit settings name no minimum duration, yet the result, which ends when it
    // starts, is shown with 1 second.
    ASSERT_TRUE(gate->SearchTransactions({"milk"}, {}, false, At(1, 0), At(1, 23), nullptr));
    ASSERT_EQ(gate->GetSearchResultCount(0), 1);
    CDateTime start, end;
    ASSERT_TRUE(gate->GetSearchResultTimes(0, 0, start, end));
    EXPECT_EQ(end.Format("%H:%M:%S"), "08:00:01");

    // The processor handed to SetComms still exists, but the search asks the provider for one.
    // Another word is searched for, as "milk" would be answered from the cache.
    m_provider.processor = nullptr;
    EXPECT_FALSE(gate->SearchTransactions({"card"}, {}, false, At(1, 0), At(1, 23), nullptr));
    // Still the one command from the first search: the second failed before anything was sent.
    EXPECT_EQ(Log("RX 1 6E").size(), 1u);
}
