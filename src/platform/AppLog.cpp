#include "platform/AppLog.h"

#include "platform/TumbixLog.h"

#include <mutex>
#include <string>

namespace {

// Held while a line is written, so that a log is not replaced under a call.
std::mutex g_mutex;
CTumbixLog* g_log = nullptr;

} // namespace

void WriteAppLog(std::string_view subject, std::string_view reason) noexcept
{
    try {
        std::lock_guard lock(g_mutex);
        if (!g_log)
            return;
        std::string line;
        line.reserve(subject.size() + reason.size() + 2);
        line.append(subject).append(": ").append(reason);
        g_log->WriteLine(line);
    } catch (...) {
        // Out of memory: the line is lost, the caller goes on.
    }
}

void WriteAppLog(std::string_view message) noexcept
{
    std::lock_guard lock(g_mutex);
    if (g_log)
        g_log->WriteLine(message);
}

CTumbixLog* InstallAppLog(CTumbixLog* log) noexcept
{
    std::lock_guard lock(g_mutex);
    CTumbixLog* previous = g_log;
    g_log = log;
    return previous;
}
