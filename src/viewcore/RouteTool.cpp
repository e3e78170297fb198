/*
 * Replaces the route to an alarm call's network by one through the caller, with the ip program as
 * a child process: a rights check first, then a delete, then the add, whose outcome alone is
 * reported.
 */
#include "viewcore/RouteTool.h"

#include "platform/ChildProcess.h"
#include "platform/Timeouts.h"
#include "viewcore/AlarmCall.h"

#include <cstdlib>
#include <fstream>

namespace {

constexpr unsigned kCapNetAdmin = 12;
constexpr uint32_t kRouteToolWait = 5000;

} // namespace

bool CIpRouteTool::MayChangeRoutes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("CapEff:", 0) != 0)
            continue;
        // The 7 skips "CapEff:", and strtoull passes over the blank before the hexadecimal mask. A
        // mask of 0x1000 has bit 12 set and gives true.
        const unsigned long long capabilities = std::strtoull(line.c_str() + 7, nullptr, 16);
        return (capabilities >> kCapNetAdmin) & 1u;
    }
    return false;
}

bool CIpRouteTool::Run(const std::vector<std::string>& arguments, std::string& error)
{
    CChildProcess tool;
    if (!tool.Start("ip", arguments, {}, error))
        return false;
    if (!tool.Wait(ScaledTimeout(kRouteToolWait))) {
        tool.Stop();
        error = "the route tool did not finish";
        return false;
    }
    if (tool.ExitCode() != 0) {
        error = tool.Errors().empty() ? "the route tool failed" : tool.Errors();
        while (!error.empty() && (error.back() == '\n' || error.back() == '\r'))
            error.pop_back();
        return false;
    }
    return true;
}

bool ChangeAlarmRoute(IRouteTool& tool, const SAlarmRoute& route, std::string& error)
{
    if (!tool.MayChangeRoutes()) {
        error = "changing routes needs administrator rights";
        return false;
    }
    const std::string destination = route.network + "/" + std::to_string(route.prefixLength);
    std::string ignored;
    // Deleting fails when no such route exists, which must not keep the new one from being added.
    tool.Run({"route", "del", destination}, ignored);
    return tool.Run({"route", "add", destination, "via", route.gateway}, error);
}
