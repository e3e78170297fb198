// The relay service's own commands: the units of a site account (0x20) and
// the request to make a unit call the client back (0x21).
#include "CommandHandlers.h"
#include "FrameLog.h"
#include "UnitDescription.h"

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
// account the service does not know has no units.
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
    Bytes reply = StatusReply(kSiteUnits, kStatusLast);
    CFieldWriter(reply).WriteBcd(4, entry ? entry->units.size() : 0);
    if (!entry)
        return {reply};
    for (const SRelayUnit& unit : entry->units) {
        in_addr address{};
        inet_pton(AF_INET, unit.address.c_str(), &address);
        const uint32_t number = ntohl(address.s_addr);
        CFieldWriter(reply).WriteBcd(4, unit.number);
        for (int shift = 24; shift >= 0; shift -= 8)
            CFieldWriter(reply).WriteBcd(4, (number >> shift) & 0xFF);
        CFieldWriter(reply).WriteBcd(6, unit.port);
        CFieldWriter(reply).WriteBcd(2, unit.viaRelay ? 1 : 0);
    }
    return {reply};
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
        !reader.ReadCountedText(site) || !reader.ReadBcd(4, number) || !reader.ReadHex(8, address) || !reader.ReadBcd(6, port))
        return {StatusReply(kCallBack, kStatusFailed)};
    const SRelaySite* entry = FindSite(context.unit, customer, site);
    bool known = false;
    for (size_t i = 0; entry && i < entry->units.size(); ++i)
        known = known || entry->units[i].number == number;
    char text[160];
    std::snprintf(text, sizeof text, "call-back %s unit %u to %u.%u.%u.%u:%u%s", on ? "on" : "off",
                  static_cast<unsigned>(number), static_cast<unsigned>(address >> 24 & 0xFF),
                  static_cast<unsigned>(address >> 16 & 0xFF), static_cast<unsigned>(address >> 8 & 0xFF),
                  static_cast<unsigned>(address & 0xFF), static_cast<unsigned>(port), known ? "" : " refused");
    context.log.Event(context.connection, text);
    return {StatusReply(kCallBack, known ? kStatusLast : kStatusFailed)};
}

} // namespace

void RegisterRelayCommands(CCommandRegistry& registry)
{
    registry.Register(kSiteUnits, SiteUnits);
    registry.Register(kCallBack, CallBack);
}
