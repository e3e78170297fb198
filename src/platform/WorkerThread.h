#pragma once

#include <functional>
#include <thread>

// Starts a worker thread. Workers are detached: the code that starts one
// waits for it through the worker's own idle or busy event, with a time-out,
// the way every stopper in the program does.
void StartWorkerThread(std::function<void()> work);

// The calling thread's identity, for the lock-holder checks.
std::thread::id CurrentThreadId();
