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
    // The routing table the tool changes, in the kernel's text form.
    virtual std::string RouteTable() const { return "/proc/net/route"; }
};

// "ip route ..." of iproute2. The right is the CAP_NET_ADMIN capability in
// effect for this process (root holds it).
class CIpRouteTool : public IRouteTool {
public:
    bool MayChangeRoutes() override;
    bool Run(const std::vector<std::string>& arguments, std::string& error) override;
};

// One route of this machine, addresses with the first octet in the top
// byte; a gateway of 0 for a network the machine reaches directly.
struct SMachineRoute {
    uint32_t destination = 0;
    uint32_t mask = 0;
    uint32_t gateway = 0;
};

// The routes of a routing table in the kernel's text form (/proc/net/route).
// False when the table cannot be read: it does not open, lacks its heading,
// or holds a line that is not a route.
bool ReadMachineRoutes(const std::string& routeTable, std::vector<SMachineRoute>& routes);

// The shortest mask a call's route may have: a shorter one would take over
// a large part of the address space (a VPN's network, or half of it all).
inline constexpr int kMinAlarmRoutePrefix = 16;

// Replaces the route to the call's network: deletes it (a missing route is
// no failure), then adds it through the caller. The route may only take
// what the machine does not route already: it is refused, with the reason
// and before anything runs, when the mask is shorter than
// kMinAlarmRoutePrefix, the routing table cannot be read, the network holds
// a default route's gateway, or it overlaps (holds, or lies in) any other
// route of the machine that does not already go through a unit of the
// call's site (an earlier call's); also when the program may not change
// routes. False, with the reason, as well when adding failed. The route
// lives until the next restart of the network.
bool ChangeAlarmRoute(IRouteTool& tool, const SAlarmRoute& route, std::string& error);
