#include "site/model/UnitBatch.h"

#include "platform/MessagePump.h"
#include "platform/ProgramStop.h"
#include "protocol/UserWarning.h"
#include "site/model/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

// How long the calling thread waits between pumps of its messages.
constexpr auto kPumpSlice = std::chrono::milliseconds(10);

// What the workers hand to the calling thread, under the lock.
struct SBatchState {
    std::mutex lock;
    std::condition_variable finished;
    std::vector<bool> done;
    std::vector<std::vector<std::string>> warnings;
    // The unit the calling thread waits for: only its end wakes that thread,
    // which then takes every unit finished meanwhile. A waking per unit cost
    // the calling thread a sleep and a waking (and the lock's) for nothing.
    size_t awaited = 0;
};

} // namespace

void CUnitBatch::Run(CWorkerPool& pool, int count, int threads, const std::function<void(int unit)>& job,
                     std::atomic<bool>* cancelOnStop)
{
    if (count <= 0)
        return;
    SBatchState state;
    state.done.assign(static_cast<size_t>(count), false);
    state.warnings.resize(static_cast<size_t>(count));
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int unit; (unit = next.fetch_add(1)) < count;) {
            CWarningHold hold;
            job(unit);
            std::vector<std::string> held = hold.Take();
            bool awaited = false;
            {
                std::lock_guard guard(state.lock);
                state.warnings[static_cast<size_t>(unit)] = std::move(held);
                state.done[static_cast<size_t>(unit)] = true;
                awaited = state.awaited == static_cast<size_t>(unit);
            }
            if (awaited)
                state.finished.notify_one();
        }
    };

    const std::function<void()> run = work;
    CWorkerPool::CShare share(run);
    // Fewer threads than wanted do the same work, only later; none at all
    // leaves it to this thread.
    if (pool.Hand(share, static_cast<size_t>(std::clamp(threads, 1, count))) == 0)
        run();

    for (size_t shown = 0; shown < state.done.size();) {
        std::vector<std::string> warnings;
        {
            std::unique_lock guard(state.lock);
            state.awaited = shown;
            if (!state.done[shown])
                state.finished.wait_for(guard, kPumpSlice, [&] { return state.done[shown]; });
            if (state.done[shown])
                warnings = std::move(state.warnings[shown++]);
        }
        for (const std::string& text : warnings)
            ShowWarning(text);
        PumpMessages();
        if (cancelOnStop && ProgramStopRequested())
            cancelOnStop->store(true);
    }
    // Every job has ended; the workers may still be on their way out of the
    // work, which refers to this call's state.
    share.Wait();
}
