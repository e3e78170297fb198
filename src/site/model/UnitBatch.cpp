#include "site/model/UnitBatch.h"

#include "platform/MessagePump.h"
#include "protocol/UserWarning.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>

namespace {

// How long the calling thread waits between pumps of its messages.
constexpr auto kPumpSlice = std::chrono::milliseconds(10);

// The stack of each worker. A unit's connect and load need a small part of
// it; the default of 8 MB made a batch of 16 overflow the C library's cache
// of stacks, so that every batch mapped and unmapped them afresh, which cost
// more processor time than the units' exchanges. The sanitizers' frames are
// larger.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kWorkerStack = 8u << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr size_t kWorkerStack = 8u << 20;
#else
constexpr size_t kWorkerStack = 2u << 20;
#endif
#else
constexpr size_t kWorkerStack = 2u << 20;
#endif

// Up to a number of threads running one piece of work, started with
// kWorkerStack and joined when the set ends.
class CWorkers {
public:
    CWorkers(const std::function<void()>& work, size_t most)
        : m_work(work)
    {
        m_threads.reserve(most);
    }
    ~CWorkers()
    {
        for (pthread_t thread : m_threads)
            pthread_join(thread, nullptr);
    }
    CWorkers(const CWorkers&) = delete;
    CWorkers& operator=(const CWorkers&) = delete;

    // False when no more thread could be started.
    bool Start()
    {
        if (m_threads.size() == m_threads.capacity())
            return false;
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0)
            return false;
        pthread_attr_setstacksize(&attributes, kWorkerStack);
        pthread_t thread;
        const bool started = pthread_create(&thread, &attributes, &CWorkers::Body, this) == 0;
        pthread_attr_destroy(&attributes);
        if (started)
            m_threads.push_back(thread);
        return started;
    }
    size_t Count() const { return m_threads.size(); }

private:
    static void* Body(void* workers)
    {
        static_cast<CWorkers*>(workers)->m_work();
        return nullptr;
    }

    const std::function<void()>& m_work;
    std::vector<pthread_t> m_threads;
};

// What the workers hand to the calling thread, under the lock.
struct SBatchState {
    std::mutex lock;
    std::condition_variable finished;
    std::vector<bool> done;
    std::vector<std::vector<std::string>> warnings;
};

} // namespace

void CUnitBatch::Run(int count, int threads, const std::function<void(int unit)>& job)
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
            {
                std::lock_guard guard(state.lock);
                state.warnings[static_cast<size_t>(unit)] = std::move(held);
                state.done[static_cast<size_t>(unit)] = true;
            }
            state.finished.notify_one();
        }
    };

    const std::function<void()> run = work;
    CWorkers workers(run, static_cast<size_t>(std::clamp(threads, 1, count)));
    // Fewer threads than wanted do the same work, only later; none at all
    // leaves it to this thread.
    while (workers.Start()) {
    }
    if (workers.Count() == 0)
        run();

    for (size_t shown = 0; shown < state.done.size();) {
        std::vector<std::string> warnings;
        {
            std::unique_lock guard(state.lock);
            if (!state.done[shown])
                state.finished.wait_for(guard, kPumpSlice, [&] { return state.done[shown]; });
            if (state.done[shown])
                warnings = std::move(state.warnings[shown++]);
        }
        for (const std::string& text : warnings)
            ShowWarning(text);
        PumpMessages();
    }
    // The workers join here; every job has ended.
}
