/*
 * Points the route to a site's network at the unit that called, once it is checked against the
 * routes the machine already has. ChangeAlarmRoute reads the routing table through
 * ReadMachineRoutes and lets RouteConflict look for an obstacle, then asks whether routes may be
 * changed. Only after that does it run the route tool, for a delete and then an add. A refusal
 * before that point leaves the table untouched.
 */
#include "viewcore/alarm/RouteTool.h"

#include "platform/ChildProcess.h"
#include "platform/Timeouts.h"
#include "site/common/IPv4Text.h"
#include "viewcore/alarm/AlarmCall.h"

#include <algorithm>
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
        // The mask is hexadecimal without a prefix, hence the base of 16. Shifting by 12 brings
        // the wanted capability to the lowest bit.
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
        // A tool that outlasts the wait is stopped before returning, so it is not left at work
        // after the failure is reported.
        tool.Stop();
        error = "the route tool did not finish";
        return false;
    }
    if (tool.ExitCode() != 0) {
        // A tool that failed silently still gets a reason, and the line ends are cut so that the
        // text can stand inside a message.
        error = tool.Errors().empty() ? "the route tool failed" : tool.Errors();
        while (!error.empty() && (error.back() == '\n' || error.back() == '\r'))
            error.pop_back();
        return false;
    }
    return true;
}

bool ReadMachineRoutes(const std::string& routeTable, std::vector<SMachineRoute>& routes)
{
    // Each line after the heading: interface, destination, gateway, flags,
    // reference count, use, metric, mask ... with the addresses as eight
    // hexadecimal digits in the kernel's byte order.
    routes.clear();
    std::ifstream table(routeTable);
    std::string line;
    if (!std::getline(table, line) || line.rfind("Iface", 0) != 0)
        return false;
    const auto address = [](const std::string& text, uint32_t& value) {
        // strtoul alone would also take a sign, a 0x prefix or trailing text; eight plain digits
        // also keep the value within 32 bits.
        if (text.size() != 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        // On a little-endian machine the text 0005A8C0 is read as 0x0005A8C0, and ntohl makes it
        // 0xC0A80500, with the first octet on top.
        value = ntohl(static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16)));
        return true;
    };
    while (std::getline(table, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        std::istringstream fields(line);
        std::string interface, destination, gateway, flags, references, use, metric, mask;
        SMachineRoute route;
        // One bad line fails the whole table, because a route left out could be the one in
        // conflict. Columns after the mask are not read.
        if (!(fields >> interface >> destination >> gateway >> flags >> references >> use >> metric >> mask) ||
            !address(destination, route.destination) || !address(gateway, route.gateway) || !address(mask, route.mask))
            return false;
        routes.push_back(route);
    }
    // The loop also ends on a read error, which would leave the list incomplete; bad() tells that
    // from the plain end of the table.
    return !table.bad();
}

namespace {

std::string RouteText(const SMachineRoute& route)
{
    // Counts the ones from the top, so a mask of 0xFFFF0000 is shown as /16.
    int prefix = 0;
    while (prefix < 32 && (route.mask & (0x80000000u >> prefix)))
        ++prefix;
    return FormatIPv4(route.destination) + "/" + std::to_string(prefix) +
           (route.gateway != 0 ? " via " + FormatIPv4(route.gateway) : std::string());
}

// Why a route of the machine stands in the way of the call's; empty when none
// does.
std::string RouteConflict(const std::vector<SMachineRoute>& routes, const SAlarmRoute& route, uint32_t network,
                          uint32_t mask)
{
    for (const SMachineRoute& existing : routes) {
        // A default route overlaps every network, so the general test would refuse every call.
        // Only its gateway matters: if the call's network held it, traffic to the gateway would be
        // sent to the caller.
        if (existing.mask == 0) {
            if (existing.gateway != 0 && (existing.gateway & mask) == network)
                return "the network holds this machine's default gateway " + FormatIPv4(existing.gateway);
            continue;
        }
        // Two networks overlap when the shorter mask of the two finds one
        // in the other.
        const uint32_t shorter = existing.mask & mask;
        // An existing 0x0A000000 with /8 and a call's 0x0A0B1000 with /20 are compared under
        // 0xFF000000; both give 0x0A000000 and overlap.
        if ((existing.destination & shorter) != (network & shorter))
            continue;
        // A network reached directly has gateway 0 and never counts as an earlier call's, so
        // overlapping it is a conflict.
        const bool throughSite = existing.gateway != 0 && std::find(route.siteUnits.begin(), route.siteUnits.end(),
                                                                    existing.gateway) != route.siteUnits.end();
        if (!throughSite)
            return "the network overlaps this machine's route to " + RouteText(existing);
    }
    return {};
}

} // namespace

bool ChangeAlarmRoute(IRouteTool& tool, const SAlarmRoute& route, std::string& error)
{
    if (route.prefixLength < kMinAlarmRoutePrefix) {
        error = "a mask shorter than /" + std::to_string(kMinAlarmRoutePrefix) + " is refused";
        return false;
    }
    // The check above keeps the shift at 16 or less; a prefix of 0 would shift by 32, which is
    // undefined.
    const uint32_t mask = ~0u << (32 - route.prefixLength);
    const uint32_t network = ConvertAddressText(route.network) & mask;
    std::vector<SMachineRoute> routes;
    const std::string routeTable = tool.RouteTable();
    if (!ReadMachineRoutes(routeTable, routes)) {
        error = "this machine's routing table (" + routeTable + ") cannot be read";
        return false;
    }
    // The text is also the verdict: empty means that no route stands in the way.
    error = RouteConflict(routes, route, network, mask);
    if (!error.empty())
        return false;
    if (!tool.MayChangeRoutes()) {
        error = "changing routes needs administrator rights";
        return false;
    }
    const std::string destination = route.network + "/" + std::to_string(route.prefixLength);
    std::string ignored;
    // The delete comes first because ip refuses to add a route that already exists. It waits for
    // all the checks, since from here on the old route is gone even when the add fails.
    tool.Run({"route", "del", destination}, ignored);
    return tool.Run({"route", "add", destination, "via", route.gateway}, error);
}
