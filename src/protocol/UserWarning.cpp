#include "protocol/UserWarning.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_sinkMutex;
WarningSink g_sink;
} // namespace

void InstallWarningSink(WarningSink sink)
{
    std::lock_guard lock(g_sinkMutex);
    g_sink = std::move(sink);
}

void ShowWarning(const std::string& text)
{
    WarningSink sink;
    {
        std::lock_guard lock(g_sinkMutex);
        sink = g_sink;
    }
    if (sink)
        sink(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}
