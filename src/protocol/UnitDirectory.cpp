/*
 * Keeps one process-wide pointer to the directory in force and words a unit's description from it.
 * The pointer is atomic, so threads may read it while another installs a directory.
 */
#include "protocol/UnitDirectory.h"

#include "protocol/IPv4Address.h"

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

std::string IUnitDirectory::DescribeUnit(int unitIndex)
{
    std::string text = "Unit " + std::to_string(unitIndex + 1);
    Endpoint endpoint;
    std::string reason;
    IUnitDirectory* directory = Current();
    // Without a directory or an endpoint the bare number remains: index 0 gives "Unit 1".
    if (!directory || !directory->GetUnitEndpoint(unitIndex, endpoint, reason))
        return text;
    if (endpoint.viaRelay)
        return text + " (through the relay service)";
    return text + " (" + IPv4ToText(endpoint.address) + ":" + std::to_string(endpoint.port) + ")";
}
