/*
 * Holds the process-wide provider pointer, atomic so threads may read it during an Install. The
 * pointer is not owned.
 */
#include "site/comms/UnitProcessorProvider.h"

#include <atomic>

namespace {
std::atomic<IUnitProcessorProvider*> g_provider{nullptr};
}

IUnitProcessorProvider* IUnitProcessorProvider::Current()
{
    return g_provider.load();
}

void IUnitProcessorProvider::Install(IUnitProcessorProvider* provider)
{
    g_provider.store(provider);
}
