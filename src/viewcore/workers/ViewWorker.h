#pragma once

#include <atomic>
#include <functional>
#include <thread>

// One worker thread of the main view, owned and joined like every thread of
// the program: the view cancels its workers through their run events and
// joins them before it frees anything they use. The thread starts with the
// object; Finished turns true once the work has returned, after which Join
// does not block.
class CViewWorker {
public:
    explicit CViewWorker(std::function<void()> work);
    // Joins the thread: whoever drops a worker waits for it.
    ~CViewWorker();
    CViewWorker(const CViewWorker&) = delete;
    CViewWorker& operator=(const CViewWorker&) = delete;

    bool Finished() const { return m_finished.load(); }
    void Join();

private:
    std::atomic<bool> m_finished{false};
    std::jthread m_thread;
};
