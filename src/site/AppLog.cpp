/*
 * Hands messages to one replaceable sink, called after the lock is released so that it may log or
 * be replaced without deadlock.
 */
#include "site/AppLog.h"

#include <mutex>

namespace {
std::mutex g_sinkMutex;
AppLogSink g_sink;
} // namespace

void InstallAppLogSink(AppLogSink sink)
{
    std::lock_guard lock(g_sinkMutex);
    g_sink = std::move(sink);
}

void WriteAppLog(const std::string& message)
{
    AppLogSink sink;
    {
        std::lock_guard lock(g_sinkMutex);
        sink = g_sink;
    }
    if (sink)
        sink(message);
}
