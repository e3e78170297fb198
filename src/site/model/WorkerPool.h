#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

// Threads kept for the batches of the program's life: a batch hands its work
// to idle ones and starts more only when none is idle, so that connecting
// and loading a site does not make and end a thread per unit each time.
// Making and ending a thread (its stack mapped, guarded, and released on
// exit) costs more processor time than a unit's whole load. The threads
// wait idle until the process ends.
class CWorkerPool {
public:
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

    static CWorkerPool& Get();

    // Hands the share's work to up to count threads, each running it once:
    // how many took it (0 when no thread could be had).
    size_t Hand(CShare& share, size_t count);

private:
    CWorkerPool() = default;
    static void* Body(void* pool);
    void Serve();

    std::mutex m_lock;
    std::condition_variable m_handed;
    std::deque<CShare*> m_queue; // under m_lock: one entry per thread to take it
    size_t m_idle = 0;           // under m_lock: threads waiting for work
    size_t m_starting = 0;       // under m_lock: threads started, not yet waiting
};
