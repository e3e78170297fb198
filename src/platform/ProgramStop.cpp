/*
 * Keeps a pointer to the caller's flag, not a copy, so the flag must outlive every query.
 */
#include "platform/ProgramStop.h"

namespace {
std::atomic<const std::atomic<bool>*> g_programStop{nullptr};
}

void InstallProgramStop(const std::atomic<bool>* requested)
{
    g_programStop.store(requested);
}

bool ProgramStopRequested()
{
    const std::atomic<bool>* requested = g_programStop.load();
    return requested && requested->load(std::memory_order_relaxed);
}
