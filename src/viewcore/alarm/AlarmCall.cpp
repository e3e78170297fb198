/*
 * Turns the bytes of an incoming alarm call into texts, then checks them against the site list and
 * derives the route the call may set. ParseAlarmCall only splits the bytes and does not judge the
 * values. CheckAlarmCall does the judging and takes the network from the site list, with only the
 * mask and the gateway coming from the call and its caller.
 */
#include "viewcore/alarm/AlarmCall.h"

#include "platform/DateTime.h"
#include "site/common/DigitDateTime.h"
#include "site/common/IPv4Text.h"
#include "site/sitelist/SiteListData.h"

#include <algorithm>
#include <cstring>

namespace {

// The text from pos up to its NUL within the bytes read; false when the NUL
// is not among them.
bool NextText(const char* data, size_t length, size_t& pos, std::string& text)
{
    const void* nul = std::memchr(data + pos, '\0', length - pos);
    if (!nul)
        return false;
    const size_t end = static_cast<size_t>(static_cast<const char*>(nul) - data);
    text.assign(data + pos, end - pos);
    pos = end + 1;
    return true;
}

} // namespace

bool ParseAlarmCall(const char* data, size_t length, SAlarmCall& call, std::string& reason)
{
    call = SAlarmCall{};
    if (length == 0) {
        reason = "nothing was received";
        return false;
    }
    if (length > kMaxAlarmCallBytes) {
        reason = "the call is longer than " + std::to_string(kMaxAlarmCallBytes) + " bytes";
        return false;
    }
    size_t pos = 0;
    std::string* const texts[] = {&call.customer, &call.site, &call.alarmText, &call.mask};
    for (std::string* text : texts) {
        // An empty text passes, since its NUL is there; running out of bytes before the fourth
        // text does not.
        if (pos >= length || !NextText(data, length, pos, *text)) {
            reason = "the call does not hold four NUL-terminated texts";
            return false;
        }
    }
    // A call that ends right after the fourth NUL is complete and leaves historyStart empty.
    if (pos < length && !NextText(data, length, pos, call.historyStart)) {
        reason = "the history start lacks its NUL";
        return false;
    }
    return true;
}

int NetworkMaskPrefix(const std::string& mask)
{
    if (!IsUsableAddressText(mask) || std::count(mask.begin(), mask.end(), '.') != 3)
        return -1;
    const uint32_t bits = ConvertAddressText(mask);
    int prefix = 0;
    // 0xFFFFF000 counts 20 ones and equals the mask rebuilt from 20. 0xFF00FF00 stops at 8, is
    // rebuilt as 0xFF000000 and so gives -1.
    while (prefix < 32 && (bits & (0x80000000u >> prefix)))
        ++prefix;
    // The ones must be contiguous from the top.
    const uint32_t expected = prefix == 0 ? 0 : ~0u << (32 - prefix);
    return bits == expected ? prefix : -1;
}

bool IsCompactTime(const std::string& text)
{
    CDateTime time;
    return text.size() == 14 && ParseDigitDateTime(text, time);
}

bool CheckAlarmCall(const SAlarmCall& call, CSiteListData& sites, uint32_t caller, SAlarmRoute& route,
                    std::string& reason)
{
    // Filled only after the last check, so a refusal leaves the route empty with site at -1.
    route = SAlarmRoute{};
    const int site = sites.FindSite(call.customer, call.site);
    if (site < 0) {
        reason = "the site \"" + call.customer + "\" \"" + call.site + "\" is not in the site list";
        return false;
    }
    // Zero is refused before the search, so it cannot match a unit that has no address.
    if (caller == 0 || sites.FindUnitByIP(site, caller) < 0) {
        reason = FormatIPv4(caller) + " is not a unit of the site";
        return false;
    }
    const int prefix = NetworkMaskPrefix(call.mask);
    if (prefix < 0) {
        reason = "the mask \"" + call.mask + "\" is not a dotted IPv4 network mask";
        return false;
    }
    if (!call.historyStart.empty() && !IsCompactTime(call.historyStart)) {
        reason = "the history start \"" + call.historyStart + "\" is not a time";
        return false;
    }
    uint32_t address = 0;
    uint32_t port = 0;
    bool enabled = false;
    // The network comes from the site's first unit, whichever unit is calling.
    if (!sites.GetUnitIPAddress(site, 0, address, port, enabled) || address == 0) {
        reason = "the site's first unit has no IPv4 address";
        return false;
    }
    // Shifting a 32-bit value by 32 is undefined, so prefix 0 gets its mask separately.
    const uint32_t mask = prefix == 0 ? 0 : ~0u << (32 - prefix);
    route.site = site;
    // With prefix 20 the address 0x0A0B1C2D becomes the network 0x0A0B1000.
    route.network = FormatIPv4(address & 0xFFFFFF00u & mask);
    route.prefixLength = prefix;
    route.gateway = FormatIPv4(caller);
    // The loop reuses address, so the network has to be made before it. The enabled flag is not
    // looked at.
    for (int unit = 0; unit < sites.GetUnitCount(site); ++unit)
        if (sites.GetUnitIPAddress(site, unit, address, port, enabled) && address != 0)
            route.siteUnits.push_back(address);
    return true;
}
