/*
 * Keeps one process-wide reader under a mutex; the lookup copies it and calls the copy unlocked,
 * so a reader may install another.
 */
#include "protocol/LogOnDefaults.h"

#include <mutex>

namespace {
std::mutex g_mutex;
LogOnDefaultsReader g_reader;
} // namespace

void InstallLogOnDefaultsReader(LogOnDefaultsReader reader)
{
    std::lock_guard lock(g_mutex);
    g_reader = std::move(reader);
}

LogOnDefaults CurrentLogOnDefaults()
{
    LogOnDefaultsReader reader;
    {
        std::lock_guard lock(g_mutex);
        reader = g_reader;
    }
    return reader ? reader() : LogOnDefaults{};
}
