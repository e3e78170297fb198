// The relay service's own commands: the units of a site account (0x20) and
// the request to make a unit call the client back (0x21).
#include "CallBack.h"
#include "CommandHandlers.h"
#include "Connection.h"
#include "FrameLog.h"
#include "UnitDescription.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>

namespace {

constexpr uint8_t kSiteUnits = 0x20;
constexpr uint8_t kCallBack = 0x21;

const SRelaySite* FindSite(const CUnitDescription& unit, const std::string& customer, const std::string& site)
{
    for (const SRelaySite& entry : unit.sites)
        if (entry.customer == customer && entry.site == site)
            return &entry;
    return nullptr;
}

// 0x20, BCD2 1, customer, site -> 0x20, 0, BCD4 count, 14-byte records. An
// account the service does not hold is refused; one it holds may have no
// units.
std::vector<Bytes> SiteUnits(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    reader.Seek(1);
    uint64_t one = 0;
    std::string customer;
    std::string site;
    if (!reader.ReadBcd(2, one) || !reader.ReadCountedText(customer) || !reader.ReadCountedText(site))
        return {StatusReply(kSiteUnits, kStatusFailed)};
    const SRelaySite* entry = FindSite(context.unit, customer, site);
    if (!entry) {
        context.log.Event(context.connection, "site \"" + customer + "\" \"" + site + "\" refused");
        return {StatusReply(kSiteUnits, kStatusFailed)};
    }
    // Two records to a frame, so a site of several units spans frames
    // (status 8 on all but the last) as a large account does.
    constexpr size_t kRecordsPerFrame = 2;
    const size_t units = entry->units.size();
    std::vector<Bytes> replies;
    size_t next = 0;
    do {
        const size_t count = std::min(kRecordsPerFrame, units - next);
        const bool last = next + count >= units;
        Bytes reply = StatusReply(kSiteUnits, last ? kStatusLast : kStatusMore);
        CFieldWriter writer(reply);
        writer.WriteBcd(4, count);
        for (size_t i = next; i < next + count; ++i) {
            const SRelayUnit& unit = entry->units[i];
            in_addr address{};
            inet_pton(AF_INET, unit.address.c_str(), &address);
            const uint32_t number = ntohl(address.s_addr);
            writer.WriteBcd(4, unit.number);
            for (int shift = 24; shift >= 0; shift -= 8)
                writer.WriteBcd(4, (number >> shift) & 0xFF);
            writer.WriteBcd(6, unit.port);
            writer.WriteBcd(2, unit.viaRelay ? 1 : 0);
        }
        replies.push_back(reply);
        next += count;
    } while (next < units);
    return replies;
}

// 0x21, BCD2 1, BCD2 on, customer, site, BCD4 unit number, HEX8 address,
// BCD6 port -> 0x21, 0 when the account holds that unit. The request is
// written to the frame log; the call-back itself is a second simulator
// started with --connect.
std::vector<Bytes> CallBack(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    reader.Seek(1);
    uint64_t one = 0;
    uint64_t on = 0;
    uint64_t number = 0;
    uint64_t address = 0;
    uint64_t port = 0;
    std::string customer;
    std::string site;
    if (!reader.ReadBcd(2, one) || !reader.ReadBcd(2, on) || !reader.ReadCountedText(customer) ||
        !reader.ReadCountedText(site) || !reader.ReadBcd(4, number) || !reader.ReadHex(8, address) ||
        !reader.ReadBcd(6, port))
        return {StatusReply(kCallBack, kStatusFailed)};
    const SRelaySite* entry = FindSite(context.unit, customer, site);
    const SRelayUnit* unit = nullptr;
    for (size_t i = 0; entry && i < entry->units.size(); ++i)
        if (entry->units[i].number == number)
            unit = &entry->units[i];
    const bool known = unit != nullptr;
    char text[160];
    std::snprintf(text, sizeof text, "call-back %s unit %u to %u.%u.%u.%u:%u%s", on ? "on" : "off",
                  static_cast<unsigned>(number), static_cast<unsigned>(address >> 24 & 0xFF),
                  static_cast<unsigned>(address >> 16 & 0xFF), static_cast<unsigned>(address >> 8 & 0xFF),
                  static_cast<unsigned>(address & 0xFF), static_cast<unsigned>(port), known ? "" : " refused");
    context.log.Event(context.connection, text);
    if (known && on && context.simulator) {
        char host[20];
        std::snprintf(host, sizeof host, "%u.%u.%u.%u", static_cast<unsigned>(address >> 24 & 0xFF),
                      static_cast<unsigned>(address >> 16 & 0xFF), static_cast<unsigned>(address >> 8 & 0xFF),
                      static_cast<unsigned>(address & 0xFF));
        StartCallBack(*context.simulator, *unit, host, static_cast<uint16_t>(port));
    } else if (known) {
        CancelCallBack(unit->number);
    }
    return {StatusReply(kCallBack, known ? kStatusLast : kStatusFailed)};
}

} // namespace

void RegisterRelayCommands(CCommandRegistry& registry)
{
    registry.Register(kSiteUnits, SiteUnits);
    registry.Register(kCallBack, CallBack);
}
