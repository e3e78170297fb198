/*
 * Holds the installed window in one atomic pointer and never deletes it.
 */
#include "protocol/AutoTestStatus.h"

#include <atomic>

namespace {
std::atomic<CAutoTestStatus*> g_open{nullptr};
}

CAutoTestStatus* CAutoTestStatus::Open()
{
    return g_open.load();
}

void CAutoTestStatus::Install(CAutoTestStatus* window)
{
    g_open.store(window);
}
