#pragma once

#include <string>
#include <vector>

struct SAlarmRoute;

// The operating system's route tool, run with each value as an argument of
// its own (never through a shell).
class IRouteTool {
public:
    virtual ~IRouteTool() = default;
    // Whether this program holds the right to change the routing table.
    virtual bool MayChangeRoutes() = 0;
    // Runs the tool; false, with the reason, when it failed.
    virtual bool Run(const std::vector<std::string>& arguments, std::string& error) = 0;
};

// "ip route ..." of iproute2. The right is the CAP_NET_ADMIN capability in
// effect for this process (root holds it).
class CIpRouteTool : public IRouteTool {
public:
    bool MayChangeRoutes() override;
    bool Run(const std::vector<std::string>& arguments, std::string& error) override;
};

// The gateways of this machine's default routes in a routing table of the
// kernel's text form (/proc/net/route), first octet in the top byte.
std::vector<uint32_t> DefaultGateways(const std::string& routeTable);

// The shortest mask a call's route may have: a shorter one would take over
// a large part of the address space (a VPN's network, or half of it all).
inline constexpr int kMinAlarmRoutePrefix = 16;

// Replaces the route to the call's network: deletes it (a missing route is
// no failure), then adds it through the caller. False, with the reason,
// when the mask is shorter than kMinAlarmRoutePrefix, the network holds a
// gateway of this machine's default routes (read from the routing table) or
// the program may not change routes (nothing is run then), or adding failed.
// The route lives until the next restart of the network.
bool ChangeAlarmRoute(IRouteTool& tool, const SAlarmRoute& route, std::string& error,
                      const std::string& routeTable = "/proc/net/route");
