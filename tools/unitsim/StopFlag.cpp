#include "StopFlag.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free);
pid_t g_parent = 0;

void OnStopSignal(int)
{
    g_stop = true;
}

} // namespace

void InstallStopHandlers()
{
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    g_parent = ::getppid();
}

bool StopRequested()
{
    // A parent that ended without stopping it (a test that a sanitizer
    // aborted) leaves it to init: it ends as on SIGTERM, or it would keep the
    // ended test's output open and its runner waiting.
    if (!g_stop && g_parent != 0 && ::getppid() != g_parent)
        g_stop = true;
    return g_stop;
}

bool SleepUnlessStopped(uint32_t milliseconds)
{
    while (milliseconds > 0 && !StopRequested()) {
        const uint32_t slice = std::min(milliseconds, kWaitSliceMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(slice));
        milliseconds -= slice;
    }
    return !StopRequested();
}
