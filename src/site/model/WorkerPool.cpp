#include "site/model/WorkerPool.h"

#include <algorithm>
#include <pthread.h>

namespace {

// The stack of each thread: eight times what a unit's connect and load were
// seen to need, as a margin for the other unit operations the batches run;
// the sanitizers' frames are larger. Stacks below 2 MB share their page
// tables, where one of 2 MB takes tables of its own: that made each
// thread's start cost twice as much.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kStack = 8u << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr size_t kStack = 8u << 20;
#else
constexpr size_t kStack = 512u << 10;
#endif
#else
constexpr size_t kStack = 512u << 10;
#endif

} // namespace

void CWorkerPool::CShare::Wait()
{
    std::unique_lock guard(m_lock);
    m_ended.wait(guard, [this] { return m_running == 0; });
}

void CWorkerPool::CShare::Run()
{
    m_work();
    // The last touch of the share: its owner may end it once Wait sees none
    // running, so the notice is given under the lock.
    std::lock_guard guard(m_lock);
    if (--m_running == 0)
        m_ended.notify_all();
}

CWorkerPool& CWorkerPool::Get()
{
    // Never destroyed: its idle threads wait on it until the process ends.
    static CWorkerPool* const pool = new CWorkerPool;
    return *pool;
}

size_t CWorkerPool::Hand(CShare& share, size_t count)
{
    if (count == 0)
        return 0;
    {
        std::lock_guard guard(share.m_lock);
        share.m_running += count;
    }
    size_t missing = 0;
    {
        std::lock_guard guard(m_lock);
        for (size_t i = 0; i < count; ++i)
            m_queue.push_back(&share);
        // Entries beyond the threads idle or on their way need threads of
        // their own.
        const size_t serving = m_idle + m_starting;
        missing = m_queue.size() > serving ? m_queue.size() - serving : 0;
        m_starting += missing;
    }
    // One waking per entry: a batch of one does not wake every idle thread.
    for (size_t i = 0; i < count; ++i)
        m_handed.notify_one();

    size_t failed = 0;
    for (size_t i = 0; i < missing; ++i) {
        pthread_attr_t attributes;
        bool started = pthread_attr_init(&attributes) == 0;
        if (started) {
            pthread_attr_setstacksize(&attributes, kStack);
            pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
            pthread_t thread;
            started = pthread_create(&thread, &attributes, &CWorkerPool::Body, this) == 0;
            pthread_attr_destroy(&attributes);
        }
        if (!started) {
            failed = missing - i;
            break;
        }
    }
    if (failed == 0)
        return count;

    // Take back the entries no thread will take, newest first; a thread that
    // became idle meanwhile may have taken some of them already.
    size_t takenBack = 0;
    {
        std::lock_guard guard(m_lock);
        m_starting -= failed;
        for (auto entry = m_queue.end(); entry != m_queue.begin() && takenBack < failed;) {
            --entry;
            if (*entry == &share) {
                entry = m_queue.erase(entry);
                ++takenBack;
            }
        }
    }
    {
        std::lock_guard guard(share.m_lock);
        share.m_running -= takenBack;
        if (share.m_running == 0)
            share.m_ended.notify_all();
    }
    return count - takenBack;
}

void* CWorkerPool::Body(void* pool)
{
    static_cast<CWorkerPool*>(pool)->Serve();
    return nullptr;
}

void CWorkerPool::Serve()
{
    for (bool first = true;;) {
        CShare* share = nullptr;
        {
            std::unique_lock guard(m_lock);
            if (first) {
                --m_starting;
                first = false;
            }
            ++m_idle;
            m_handed.wait(guard, [this] { return !m_queue.empty(); });
            --m_idle;
            share = m_queue.front();
            m_queue.pop_front();
        }
        share->Run();
    }
}
