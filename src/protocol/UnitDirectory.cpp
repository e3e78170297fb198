#include "protocol/UnitDirectory.h"

#include <atomic>

namespace {
std::atomic<IUnitDirectory*> g_directory{nullptr};
}

IUnitDirectory* IUnitDirectory::Current()
{
    return g_directory.load();
}

void IUnitDirectory::Install(IUnitDirectory* directory)
{
    g_directory.store(directory);
}
