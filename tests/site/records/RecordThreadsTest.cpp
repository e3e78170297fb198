// The records used by several threads at once, as the interface thread, the
// unit's load thread and the live-image thread use them: run under the
// sanitizer build, a race or a use after free shows here.
#include "RecordUnit.h"

#include "platform/Tick.h"
#include "site/records/RecordPoliceData.h"
#include "site/records/RegisterData.h"

#include <atomic>
#include <thread>

namespace {

// Each transaction lasts one second, below the minimum duration of 2, so the times read back must
// have been stretched. The three of them are the base of the final count.
const char* kThreadsUnit = R"("transactionOptions": {"recordsPerFrame": 3},
    "registers": [{"number": 1, "settings": {"enabled": true, "minimumDuration": 2}, "transactions": [
        {"start": "2024-03-01 09:00:00", "end": "2024-03-01 09:00:01", "value": 1, "text": "a"},
        {"start": "2024-03-01 10:00:00", "end": "2024-03-01 10:00:01", "value": 2, "text": "b"},
        {"start": "2024-03-02 09:00:00", "end": "2024-03-02 09:00:01", "value": 3, "text": "c"}]}],
    "police": [{"card": 1, "channel": 1, "camera": 1, "events": [
        {"start": "2024-03-04 09:00:00", "end": "2024-03-04 09:05:00", "triggers": [1, 2]},
        {"start": "2024-03-04 10:00:00", "end": "2024-03-04 10:05:00", "triggers": [3]}]}])";

constexpr uint32_t kRunMs = 1500;

class RecordThreads : public RecordUnit {
protected:
    void SetUp() override { Start(kThreadsUnit); }
};

} // namespace

TEST_F(RecordThreads, UpdatesReadsAndRefetchesOfOneRegisterAtOnce)
{
    CRegisterData registers(0);
    registers.SetComms(&m_comms, m_processor.get());
    ASSERT_TRUE(registers.LoadAll(1));
    // The shared pointer keeps this record alive while the load thread reloads the container it
    // came from.
    const std::shared_ptr<CIndividualRegData> till = registers.GetRegister(1);
    ASSERT_NE(till, nullptr);

    std::atomic<bool> stop{false};
    std::atomic<int> updated{0};
    std::atomic<int> reads{0};
    std::atomic<int> refetches{0};

    // Live-image thread: new transactions arrive and are merged in.
    std::thread live([&] {
        for (int i = 0; !stop; ++i) {
            // Starts are 37 seconds apart, so no two are equal: i = 2 gives 20:01:14, and i = 390
            // would pass midnight into a new day.
            const CDateTime start = At(3, 20) + i * 37 * CDateTime::kSecond;
            if (!m_processor->AddTransaction(0x30, 1, start, start + CDateTime::kSecond, static_cast<uint32_t>(i), "t"))
                break;
            std::vector<uint32_t> positions;
            if (till->UpdateTransactions(positions) > 0) {
                CDateTime first, last;
                // A position packs the day index times 65536 plus the index within the day: 131077
                // is day 2, transaction 5. The result is ignored because the load thread may have
                // rebuilt the days since.
                till->GetTransactionTimes(static_cast<int>(positions.back() / 65536),
                                          static_cast<int>(positions.back() % 65536), first, last);
                ++updated;
            }
        }
    });
    // Load thread: days rebuilt, a day fetched again, and the container reloaded.
    std::thread load([&] {
        while (!stop) {
            till->LoadDays();
            till->GetDayTimeCount(0, SomeWindow());
            registers.LoadAll(1);
            ++refetches;
        }
    });
    // Interface thread: everything read over and over.
    const uint32_t begin = GetTickCount();
    // Only EXPECT is used while the threads run: an ASSERT would return from the test and destroy
    // joinable threads, which ends the process.
    while (TicksSince(begin) < kRunMs) {
        const int days = till->GetDayCount();
        for (int d = 0; d < days; ++d) {
            CDateTime date, start, end;
            till->GetDay(d, date);
            const int count = till->GetDayTimeCount(d, nullptr);
            for (int t = 0; t < count; ++t) {
                // The count may be out of date by now, so a failed look-up is skipped and not
                // counted as an error.
                if (till->GetTransactionTimes(d, t, start, end)) {
                    // Times are fractions of a day in floating point, so the limit is 1.998
                    // seconds to absorb rounding.
                    EXPECT_GE(end - start, 2 * CDateTime::kSecond * 0.999);
                }
            }
        }
        // Fetched again on each pass, so that look-ups in the container also run against its
        // reload.
        if (const auto current = registers.GetRegister(1))
            current->GetDayCount();
        ++reads;
    }
    // Must come before the joins, as both loops run until they see it.
    stop = true;
    live.join();
    load.join();
    EXPECT_GT(updated.load(), 0);
    EXPECT_GT(refetches.load(), 0);
    EXPECT_GT(reads.load(), 0);

    // Once quiet, the record holds each of the unit's transactions once.
    ASSERT_TRUE(till->LoadDays());
    int total = 0;
    for (int d = 0; d < till->GetDayCount(); ++d)
        total += till->GetDayTimeCount(d, SomeWindow());
    // The unit's own log gives the number added: 40 such lines mean a total of 43. The updated
    // counter would not do, since it counts merges and not transactions.
    EXPECT_EQ(total, 3 + static_cast<int>(Log("EV 1 transaction added").size()));
}

TEST_F(RecordThreads, PoliceEventsReadWhileADayIsFetchedAgain)
{
    CRecordPoliceData police(0, 1, 1, 1);
    ASSERT_TRUE(police.LoadDays());
    std::atomic<bool> stop{false};
    std::thread fetch([&] {
        while (!stop) {
            police.LoadDayEvents(0, nullptr, true);
            // 09:00 is the start of the first event, so marking runs between the forced fetch and
            // the rebuild of the days.
            police.SetEventDownloaded(At(4, 9), At(6, 0));
            police.LoadDays();
        }
    });
    const uint32_t begin = GetTickCount();
    int seen = 0;
    while (TicksSince(begin) < kRunMs / 2) {
        for (int e = 0; e < police.GetEventCount(0); ++e) {
            CDateTime start, end, downloaded;
            std::vector<std::string> texts;
            // The event may have gone since the count was read, so only successful reads are
            // checked.
            if (police.GetEventTexts(0, e, start, end, texts, downloaded)) {
                EXPECT_EQ(texts.size(), 8u);
                ++seen;
            }
        }
        std::vector<CDateTime> dates;
        police.GetDays(dates);
    }
    stop = true;
    fetch.join();
    // Without this the test would pass even if the reader never met an event.
    EXPECT_GT(seen, 0);
}
