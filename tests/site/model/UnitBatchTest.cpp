// The batch that works on a site's units side by side: every unit's job
// runs once, no more than the bound at a time, and the warnings the jobs
// show reach the operator on the calling thread in unit order, whatever
// order the jobs end in. The pool of its threads: idle threads beyond a few
// end after a while, and the pool's end joins them all.
#include "protocol/UserWarning.h"
#include "site/model/UnitBatch.h"
#include "site/model/WorkerPool.h"
#include "support/PollUntil.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct SShown {
    std::mutex lock;
    std::vector<std::string> texts;
    std::vector<std::thread::id> threads;
};

class UnitBatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallWarningSink([this](const std::string& text) {
            std::lock_guard guard(m_shown.lock);
            m_shown.texts.push_back(text);
            m_shown.threads.push_back(std::this_thread::get_id());
        });
    }
    void TearDown() override { InstallWarningSink({}); }

    SShown m_shown;
    CWorkerPool m_pool;
};

// The threads of this process, as the system lists them.
size_t ProcessThreads()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// Whether the process comes to count threads: a thread is joined as soon as
// it has left its code, and the kernel lists it for a moment after that.
bool ThreadsSettleAt(size_t count)
{
    return PollUntil([count] { return ProcessThreads() == count; });
}

TEST_F(UnitBatch, RunsEveryUnitBoundedAndShowsTheirWarningsInUnitOrder)
{
    struct SCase {
        int units;
        int threads;
    };
    for (const SCase& test : {SCase{40, CUnitBatch::kMostAtOnce}, SCase{5, 1}, SCase{3, 8}}) {
        SCOPED_TRACE(test.units);
        m_shown.texts.clear();
        m_shown.threads.clear();
        std::vector<int> runs(static_cast<size_t>(test.units), 0);
        std::atomic<int> running{0};
        std::atomic<int> most{0};
        CUnitBatch::Run(m_pool, test.units, test.threads, [&](int unit) {
            const int now = ++running;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            ++runs[static_cast<size_t>(unit)];
            // The later units end first.
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * (test.units - unit)));
            ShowWarning("unit " + std::to_string(unit));
            if (unit % 2 == 0)
                ShowWarning("again " + std::to_string(unit));
            --running;
        });
        EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), test.units);
        EXPECT_LE(most.load(), std::min(test.units, test.threads));
        if (test.threads == 1)
            EXPECT_EQ(most.load(), 1);
        else
            EXPECT_GT(most.load(), 1);
        std::vector<std::string> expected;
        for (int unit = 0; unit < test.units; ++unit) {
            expected.push_back("unit " + std::to_string(unit));
            if (unit % 2 == 0)
                expected.push_back("again " + std::to_string(unit));
        }
        EXPECT_EQ(m_shown.texts, expected);
        EXPECT_EQ(std::count(m_shown.threads.begin(), m_shown.threads.end(), std::this_thread::get_id()),
                  static_cast<long>(expected.size()));
    }
}

// The calling thread sleeps until the unit it waits for ends (or its next
// pump), not woken by each unit that ends before: here the first unit ends
// last, after the others have ended one by one.
TEST_F(UnitBatch, TheCallingThreadWakesForTheUnitItAwaitsOnly)
{
    constexpr int kUnits = CUnitBatch::kMostAtOnce;
    const auto sleeps = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_nvcsw;
    };
    std::atomic<int> runs{0};
    // The pool's threads are made first: making one may wait for it.
    CUnitBatch::Run(m_pool, kUnits, kUnits, [&](int) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
    const long before = sleeps();
    CUnitBatch::Run(m_pool, kUnits, kUnits, [&](int unit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(unit == 0 ? 40 : 2 * unit));
        ++runs;
    });
    const long slept = sleeps() - before;
    EXPECT_EQ(runs.load(), kUnits);
    // A pump every 10 ms for the first unit's 40 ms and its end (about 4): a
    // waking for each of the other units would add up to 15 more.
    EXPECT_LE(slept, 8);
}

// The threads outlive a batch and serve the next: batches run at the same
// time from several threads, and a job that runs a batch of its own, still
// each finish every job of theirs, none waiting for threads the others hold.
TEST_F(UnitBatch, BatchesAtOnceAndWithinAJobAllFinish)
{
    constexpr int kUnits = 24;
    std::atomic<int> inner{0};
    const auto batch = [&](std::atomic<int>& runs) {
        CUnitBatch::Run(m_pool, kUnits, CUnitBatch::kMostAtOnce, [&](int unit) {
            if (unit % 8 == 0)
                CUnitBatch::Run(m_pool, kUnits, CUnitBatch::kMostAtOnce, [&](int) { ++inner; });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++runs;
        });
    };
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    {
        std::jthread other([&] { batch(second); });
        batch(first);
    }
    EXPECT_EQ(first.load(), kUnits);
    EXPECT_EQ(second.load(), kUnits);
    EXPECT_EQ(inner.load(), 2 * 3 * kUnits);
    // Once the batches are over, a new one still gets threads of its own.
    std::mutex lock;
    std::vector<std::thread::id> threads;
    CUnitBatch::Run(m_pool, kUnits, CUnitBatch::kMostAtOnce, [&](int) {
        std::lock_guard guard(lock);
        threads.push_back(std::this_thread::get_id());
    });
    ASSERT_EQ(threads.size(), static_cast<size_t>(kUnits));
    EXPECT_EQ(std::count(threads.begin(), threads.end(), std::this_thread::get_id()), 0);
}

// A pool's threads are its own: beyond a few, idle ones end after the idle
// time, and the pool's end joins every one, so none outlives it.
TEST_F(UnitBatch, IdleThreadsBeyondAFewEndAndThePoolJoinsTheRest)
{
    // ThreadSanitizer starts a thread of its own once the program makes its
    // first: one is made and joined first, so that the count holds it, and
    // counted once the kernel no longer lists that one.
    pid_t first = 0;
    std::thread([&first] { first = gettid(); }).join();
    ASSERT_TRUE(PollUntil([first] { return !std::filesystem::exists("/proc/self/task/" + std::to_string(first)); }));
    const size_t before = ProcessThreads();
    {
        CWorkerPool pool(50);
        std::atomic<int> runs{0};
        CUnitBatch::Run(pool, CUnitBatch::kMostAtOnce, CUnitBatch::kMostAtOnce, [&](int) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++runs;
        });
        EXPECT_EQ(runs.load(), CUnitBatch::kMostAtOnce);
        EXPECT_GT(pool.Threads(), CWorkerPool::kKeptIdle);
        EXPECT_TRUE(PollUntil([&] { return pool.Threads() == CWorkerPool::kKeptIdle; }, 5000));
        // The threads that ended are joined by the next batch.
        CUnitBatch::Run(pool, 2, 2, [&](int) { ++runs; });
        EXPECT_EQ(runs.load(), CUnitBatch::kMostAtOnce + 2);
        EXPECT_TRUE(ThreadsSettleAt(before + CWorkerPool::kKeptIdle)) << ProcessThreads() << " threads";
    }
    EXPECT_TRUE(ThreadsSettleAt(before)) << ProcessThreads() << " threads";
}

} // namespace
