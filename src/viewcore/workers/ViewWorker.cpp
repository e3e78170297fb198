/*
 * Runs the given work on a thread of its own and marks it finished once it returns.
 */
#include "viewcore/workers/ViewWorker.h"

CViewWorker::CViewWorker(std::function<void()> work)
    : m_thread([this, work = std::move(work)] {
        work();
        m_finished.store(true);
    })
{
}

CViewWorker::~CViewWorker()
{
    Join();
}

void CViewWorker::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}
