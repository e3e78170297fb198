#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <pthread.h>

// Threads kept for the batches of their owner (the site model): a batch
// hands its work to idle ones and starts more only when none is idle, so
// that connecting and loading a site does not make and end a thread per
// unit each time. Making and ending a thread (its stack mapped, guarded, and
// released on exit) costs more processor time than a unit's whole load.
//
// Every thread is joined: one that has waited idle for the idle time ends
// when more than kKeptIdle threads are idle, and the next batch (or the
// pool's end) joins it; the pool's end makes every thread end and joins it.
// Its owner ends the pool only while no batch of its runs.
class CWorkerPool {
public:
    // Threads that stay however long they are idle.
    static constexpr size_t kKeptIdle = 4;
    // How long a thread beyond those waits for work before it ends.
    static constexpr uint32_t kIdleEnd = 30000;

    // One piece of work handed to some threads; Wait returns once none of
    // them is running it any more.
    class CShare {
    public:
        explicit CShare(const std::function<void()>& work)
            : m_work(work)
        {
        }
        CShare(const CShare&) = delete;
        CShare& operator=(const CShare&) = delete;
        void Wait();

    private:
        friend class CWorkerPool;
        void Run();

        const std::function<void()>& m_work;
        std::mutex m_lock;
        std::condition_variable m_ended;
        size_t m_running = 0; // under m_lock
    };

    // idleEndMs: how long a thread beyond kKeptIdle stays idle (tests
    // shorten it).
    explicit CWorkerPool(uint32_t idleEndMs = kIdleEnd);
    // Makes every thread end and joins it.
    ~CWorkerPool();
    CWorkerPool(const CWorkerPool&) = delete;
    CWorkerPool& operator=(const CWorkerPool&) = delete;

    // Hands the share's work to up to count threads, each running it once:
    // how many took it (0 when no thread could be had).
    size_t Hand(CShare& share, size_t count);

    // Threads that have not ended (idle, working or on their way).
    size_t Threads() const;

private:
    struct SThread {
        CWorkerPool* pool = nullptr;
        pthread_t id{};       // under m_lock once started
        bool started = false; // under m_lock: id holds the thread
        bool ended = false;   // under m_lock: it returned, and may be joined
    };

    static void* Body(void* entry);
    void Serve(SThread& self);
    // Joins the threads that have ended; called without m_lock.
    void JoinEnded();

    const uint32_t m_idleEndMs;
    mutable std::mutex m_lock;
    std::condition_variable m_handed;
    std::deque<CShare*> m_queue;  // under m_lock: one entry per thread to take it
    std::list<SThread> m_threads; // under m_lock; an entry stays until joined
    size_t m_idle = 0;            // under m_lock: threads waiting for work
    size_t m_starting = 0;        // under m_lock: threads started, not yet waiting
    size_t m_live = 0;            // under m_lock: threads that have not ended
    bool m_closing = false;       // under m_lock: the pool ends
};
