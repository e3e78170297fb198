/*
 * Checks that a scoped lock keeps other threads out of its critical section, reports its state to
 * them, and lets go on Unlock or destruction.
 */
#include "platform/SingleLock.h"
#include "platform/Tick.h"

#include <gtest/gtest.h>

#include <thread>

TEST(SingleLock, AnotherThreadSeesTheLockHeldAndWaitsBounded)
{
    CCriticalSection section;
    CSingleLock lock(section);
    ASSERT_TRUE(lock.Lock(0));
    EXPECT_TRUE(lock.IsLocked());

    bool seenLocked = false;
    bool gotIt = true;
    uint32_t waited = 0;
    std::thread other([&] {
        seenLocked = lock.IsLocked();
        const uint32_t start = GetTickCount();
        gotIt = section.TryLock(40);
        waited = TicksSince(start);
    });
    // The results are plain variables written by the other thread, so they may be read only after
    // this join.
    other.join();
    EXPECT_TRUE(seenLocked);
    EXPECT_FALSE(gotIt);
    EXPECT_GE(waited, 35u);

    lock.Unlock();
    EXPECT_FALSE(lock.IsLocked());
    std::thread after([&] {
        seenLocked = lock.IsLocked();
        gotIt = lock.Lock(1000);
        if (gotIt)
            lock.Unlock();
    });
    after.join();
    EXPECT_FALSE(seenLocked);
    EXPECT_TRUE(gotIt);
}

TEST(SingleLock, ReleasesOnDestruction)
{
    CCriticalSection section;
    {
        // No Unlock follows: leaving the block has to free the section for the other thread.
        CSingleLock lock(section);
        ASSERT_TRUE(lock.Lock(0));
    }
    bool free = false;
    std::thread other([&] {
        free = section.TryLock(0);
        if (free)
            section.Unlock();
    });
    other.join();
    EXPECT_TRUE(free);
}
