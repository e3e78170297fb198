/*
 * Checks a counting semaphore: how its count is bounded at construction and on release, how a wait
 * times out, and how a release on one thread ends a wait on another.
 */
#include "platform/Semaphore.h"
#include "platform/Tick.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Semaphore, CountsUpToItsMaximum)
{
    CSemaphore semaphore(2, 3);
    EXPECT_EQ(semaphore.Available(), 2);
    EXPECT_TRUE(semaphore.Lock(0));
    EXPECT_TRUE(semaphore.Lock(0));
    EXPECT_FALSE(semaphore.Lock(0));
    EXPECT_EQ(semaphore.Available(), 0);
    // Ten releases on a count of 0 stop at the maximum of 3, and one more leaves it there.
    semaphore.Unlock(10);
    EXPECT_EQ(semaphore.Available(), 3);
    semaphore.Unlock();
    EXPECT_EQ(semaphore.Available(), 3);
}

TEST(Semaphore, InitialCountIsKeptWithinRange)
{
    struct Case {
        int initial, maximum, available;
    };
    for (const Case c : {Case{5, 2, 2}, Case{-3, 2, 0}, Case{1, 0, 1}, Case{0, 1, 0}})
        EXPECT_EQ(CSemaphore(c.initial, c.maximum).Available(), c.available) << c.initial << "/" << c.maximum;
}

TEST(Semaphore, LockTimesOut)
{
    CSemaphore semaphore(0, 1);
    const uint32_t start = GetTickCount();
    EXPECT_FALSE(semaphore.Lock(40));
    // The bound sits 5 ms below the requested wait, so coarse tick rounding does not fail the
    // test.
    EXPECT_GE(TicksSince(start), 35u);
}

TEST(Semaphore, UnlockOnAnotherThreadWakesAWaiter)
{
    CSemaphore semaphore(0, 1);
    std::thread releaser([&] {
        Sleep(20);
        semaphore.Unlock();
    });
    const uint32_t start = GetTickCount();
    EXPECT_TRUE(semaphore.Lock(10000));
    EXPECT_LT(TicksSince(start), 5000u);
    releaser.join();
    EXPECT_EQ(semaphore.Available(), 0);
}
