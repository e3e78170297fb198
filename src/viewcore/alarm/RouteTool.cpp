#include "viewcore/alarm/RouteTool.h"

#include "platform/ChildProcess.h"
#include "platform/Timeouts.h"
#include "site/common/IPv4Text.h"
#include "viewcore/alarm/AlarmCall.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <fstream>
#include <sstream>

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

std::vector<uint32_t> DefaultGateways(const std::string& routeTable)
{
    // Each line after the heading: interface, destination, gateway, flags ...
    // with the addresses in hexadecimal, in the kernel's byte order.
    std::vector<uint32_t> gateways;
    std::ifstream table(routeTable);
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string interface;
        std::string destination;
        std::string gateway;
        if (!(fields >> interface >> destination >> gateway) || std::strtoul(destination.c_str(), nullptr, 16) != 0)
            continue;
        const uint32_t stored = static_cast<uint32_t>(std::strtoul(gateway.c_str(), nullptr, 16));
        if (stored != 0)
            gateways.push_back(ntohl(stored));
    }
    return gateways;
}

bool ChangeAlarmRoute(IRouteTool& tool, const SAlarmRoute& route, std::string& error, const std::string& routeTable)
{
    if (route.prefixLength < kMinAlarmRoutePrefix) {
        error = "a mask shorter than /" + std::to_string(kMinAlarmRoutePrefix) + " is refused";
        return false;
    }
    const uint32_t mask = ~0u << (32 - route.prefixLength);
    const uint32_t network = ConvertAddressText(route.network) & mask;
    for (const uint32_t gateway : DefaultGateways(routeTable)) {
        if ((gateway & mask) == network) {
            error = "the network holds this machine's default gateway " + FormatIPv4(gateway);
            return false;
        }
    }
    if (!tool.MayChangeRoutes()) {
        error = "changing routes needs administrator rights";
        return false;
    }
    const std::string destination = route.network + "/" + std::to_string(route.prefixLength);
    std::string ignored;
    tool.Run({"route", "del", destination}, ignored);
    return tool.Run({"route", "add", destination, "via", route.gateway}, error);
}
