#include "site/model/WorkerPool.h"

#include <chrono>
#include <iterator>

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

CWorkerPool::CWorkerPool(uint32_t idleEndMs)
    : m_idleEndMs(idleEndMs)
{
}

CWorkerPool::~CWorkerPool()
{
    std::list<SThread> threads;
    {
        std::lock_guard guard(m_lock);
        m_closing = true;
        threads.splice(threads.end(), m_threads);
    }
    m_handed.notify_all();
    // No batch runs: every thread was started and has its id.
    for (SThread& thread : threads)
        pthread_join(thread.id, nullptr);
}

size_t CWorkerPool::Threads() const
{
    std::lock_guard guard(m_lock);
    return m_live;
}

void CWorkerPool::JoinEnded()
{
    std::list<SThread> ended;
    {
        std::lock_guard guard(m_lock);
        for (auto entry = m_threads.begin(); entry != m_threads.end();) {
            const auto next = std::next(entry);
            if (entry->started && entry->ended)
                ended.splice(ended.end(), m_threads, entry);
            entry = next;
        }
    }
    for (SThread& thread : ended)
        pthread_join(thread.id, nullptr);
}

size_t CWorkerPool::Hand(CShare& share, size_t count)
{
    if (count == 0)
        return 0;
    JoinEnded();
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
        m_live += missing;
    }
    // One waking per entry: a batch of one does not wake every idle thread.
    for (size_t i = 0; i < count; ++i)
        m_handed.notify_one();

    size_t failed = 0;
    for (size_t i = 0; i < missing; ++i) {
        SThread* entry = nullptr;
        {
            std::lock_guard guard(m_lock);
            entry = &m_threads.emplace_back();
            entry->pool = this;
        }
        pthread_t id{};
        pthread_attr_t attributes;
        bool started = pthread_attr_init(&attributes) == 0;
        if (started) {
            pthread_attr_setstacksize(&attributes, kStack);
            started = pthread_create(&id, &attributes, &CWorkerPool::Body, entry) == 0;
            pthread_attr_destroy(&attributes);
        }
        std::lock_guard guard(m_lock);
        if (!started) {
            for (auto it = m_threads.begin(); it != m_threads.end(); ++it)
                if (&*it == entry) {
                    m_threads.erase(it);
                    break;
                }
            failed = missing - i;
            break;
        }
        entry->id = id;
        entry->started = true;
    }
    if (failed == 0)
        return count;

    // Take back the entries no thread will take, newest first; a thread that
    // became idle meanwhile may have taken some of them already.
    size_t takenBack = 0;
    {
        std::lock_guard guard(m_lock);
        m_starting -= failed;
        m_live -= failed;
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

void* CWorkerPool::Body(void* entry)
{
    auto* self = static_cast<SThread*>(entry);
    self->pool->Serve(*self);
    return nullptr;
}

void CWorkerPool::Serve(SThread& self)
{
    const auto idleEnd = std::chrono::milliseconds(m_idleEndMs);
    std::unique_lock guard(m_lock);
    --m_starting;
    for (;;) {
        ++m_idle;
        const bool woken = m_handed.wait_for(guard, idleEnd, [this] { return !m_queue.empty() || m_closing; });
        --m_idle;
        if (!m_queue.empty()) {
            CShare* share = m_queue.front();
            m_queue.pop_front();
            guard.unlock();
            share->Run();
            guard.lock();
            continue;
        }
        // Idle for the idle time while enough others wait: this one goes.
        if (m_closing || (!woken && m_idle >= kKeptIdle))
            break;
    }
    self.ended = true;
    --m_live;
}
