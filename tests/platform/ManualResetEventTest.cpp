/*
 * Checks an event that stays set until it is reset, first on one thread with zero and short
 * timeouts, then with waiters on other threads. The threaded tests sleep briefly so that the
 * waiters are likely to be blocked, change the event, then join. A missed wake-up cannot hang the
 * join, as the waiters give up after 10 s.
 */
#include "platform/ManualResetEvent.h"
#include "platform/Tick.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(ManualResetEvent, StaysSetUntilReset)
{
    CManualResetEvent event;
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    EXPECT_TRUE(event.IsSet());
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0)); // a wait does not consume it
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0));

    CManualResetEvent initiallySet(true);
    EXPECT_TRUE(initiallySet.Wait(0));
}

TEST(ManualResetEvent, WaitTimesOut)
{
    CManualResetEvent event;
    const uint32_t start = GetTickCount();
    EXPECT_FALSE(event.Wait(40));
    // The bound is 5 ms below the 40 ms asked for, which leaves room for tick rounding.
    EXPECT_GE(TicksSince(start), 35u);
}

TEST(ManualResetEvent, SetWakesEveryWaiterOnOtherThreads)
{
    CManualResetEvent event;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    const uint32_t start = GetTickCount();
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (event.Wait(10000))
                ++woken;
        });
    Sleep(20);
    event.Set();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken.load(), 3);
    EXPECT_LT(TicksSince(start), 5000u);
}

// A worker pauses on its run event and must wake at its stop, not at the end
// of the pause.
TEST(ManualResetEvent, ResetWakesAWaiterForTheReset)
{
    CManualResetEvent run(true);
    // WaitReset mirrors Wait: it fails while the event is set.
    EXPECT_FALSE(run.WaitReset(0));
    const uint32_t start = GetTickCount();
    EXPECT_FALSE(run.WaitReset(40));
    EXPECT_GE(TicksSince(start), 35u);

    std::atomic<bool> woken{false};
    std::thread waiter([&] { woken = run.WaitReset(10000); });
    Sleep(20);
    const uint32_t reset = GetTickCount();
    run.Reset();
    waiter.join();
    EXPECT_TRUE(woken.load());
    // Well under the 10 s timeout, so the reset itself ended the wait.
    EXPECT_LT(TicksSince(reset), 5000u);
    EXPECT_TRUE(run.WaitReset(0));
}
