// The worker slot every job of the main view keeps its thread in: one start
// at a time, the idle event set before the end is told, no start while the
// view closes, and a bounded stop that leaves a worker that does not stop
// to be joined later.
#include "platform/Tick.h"
#include "support/PollUntil.h"
#include "viewcore/workers/WorkerSlot.h"

#include <gtest/gtest.h>

#include <atomic>

TEST(WorkerSlotTest, StartsOnceAndTellsTheEndAfterItIsIdle)
{
    std::atomic<int> ended{0};
    std::atomic<bool> idleWhenTold{false};
    CWorkerSlot* seen = nullptr;
    CWorkerSlot slot([&] {
        idleWhenTold = !seen->IsRunning();
        ++ended;
    });
    seen = &slot;
    CManualResetEvent release(false);
    EXPECT_FALSE(slot.Start(nullptr));
    slot.Stop();
    ASSERT_TRUE(slot.Start([&] {
        EXPECT_TRUE(slot.RunEvent().IsSet()); // set again by the start
        release.Wait(10000);
    }));
    EXPECT_TRUE(slot.IsRunning());
    EXPECT_TRUE(slot.Exists());
    EXPECT_FALSE(slot.Start([] {}));
    release.Set();
    ASSERT_TRUE(PollUntil([&] { return ended.load() == 1 && !slot.Exists(); }));
    EXPECT_TRUE(idleWhenTold.load());
    EXPECT_FALSE(slot.IsRunning());
    // An ended thread is joined by the next start.
    EXPECT_TRUE(slot.Start([] {}));
    slot.Join();
    EXPECT_EQ(ended.load(), 2);
}

TEST(WorkerSlotTest, NothingStartsWhileClosing)
{
    std::atomic<bool> closing{true};
    CWorkerSlot slot({}, &closing);
    EXPECT_TRUE(slot.IsClosing());
    EXPECT_FALSE(slot.Start([] {}));
    EXPECT_FALSE(slot.Exists());
    closing = false;
    EXPECT_TRUE(slot.Start([] {}));
    slot.Join();
}

TEST(WorkerSlotTest, AStopThatIsNotHeededEndsAtItsBoundAndIsJoinedLater)
{
    CWorkerSlot slot;
    CManualResetEvent release(false);
    std::atomic<bool> sawStop{false};
    ASSERT_TRUE(slot.Start([&] {
        sawStop = slot.RunEvent().WaitReset(10000);
        release.Wait(30000);
    }));
    const uint32_t start = GetTickCount();
    EXPECT_FALSE(slot.StopAndWait(100));
    EXPECT_GE(TicksSince(start), 100u);
    EXPECT_LT(TicksSince(start), 5000u);
    EXPECT_TRUE(slot.Exists());
    EXPECT_TRUE(sawStop.load() || PollUntil([&] { return sawStop.load(); }));
    release.Set();
    EXPECT_TRUE(slot.StopAndWait());
    ASSERT_TRUE(PollUntil([&] {
        slot.Reap();
        return !slot.Exists();
    }));
}
