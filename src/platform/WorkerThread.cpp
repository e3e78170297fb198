/*
 * Starts detached threads and tells callers which thread they run on.
 */
#include "platform/WorkerThread.h"

void StartWorkerThread(std::function<void()> work)
{
    std::thread(std::move(work)).detach();
}

std::thread::id CurrentThreadId()
{
    return std::this_thread::get_id();
}
