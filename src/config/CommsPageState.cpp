/*
 * Holds the rules of the Comms page on plain records, without widgets. LoadCommsPage reads each
 * unit twice over, once to edit and once as a baseline; selecting and stepping then work on the
 * edited copy, and SaveCommsPage sends the units that differ from their baseline. Interfaces and
 * modems share one set of templates, told apart by the member pointers in SEntries. Selecting an
 * entry also makes its list slots exist, which the answer ring functions rely on.
 */
#include "config/CommsPageState.h"

#include "protocol/IPv4Address.h"
#include "site/model/SystemData.h"

#include <algorithm>

namespace {

// Only lengthens a list: slots already there keep their values, and a longer list is not cut.
template <typename T>
void Grow(std::vector<T>& list, size_t size, const T& value)
{
    if (list.size() < size)
        list.resize(size, value);
}

// Reads a slot the list may not hold: a negative index or one past the end gives T{}, so a record
// whose lists are shorter than its count can still be read.
template <typename T>
T At(const std::vector<T>& list, int index)
{
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : T{};
}

std::string InterfaceText(const SEthernetInfo& ethernet, int i)
{
    return IPv4ToText(At(ethernet.addresses, i)) + "/" + IPv4ToText(At(ethernet.netMasks, i));
}

// The entry last chosen when the count holds it, else the first; -1 for none.
int Chosen(int last, int count)
{
    return count <= 0 ? -1 : (last >= 0 && last < count ? last : 0);
}

} // namespace

// The entries last chosen take no part, so merely looking through a unit does not make it count as
// changed.
bool SCommsUnit::Changed() const
{
    return !(ethernet == loadedEthernet) || gateway != loadedGateway || !(modems == loadedModems);
}

SCommsUnit* SCommsPage::Unit()
{
    return unit >= 0 && static_cast<size_t>(unit) < units.size() ? &units[static_cast<size_t>(unit)] : nullptr;
}

const SCommsUnit* SCommsPage::Unit() const
{
    return const_cast<SCommsPage*>(this)->Unit();
}

uint32_t PrefixMask(uint32_t netmask)
{
    uint32_t prefix = 0;
    for (uint32_t bit = 0x80000000u; bit != 0 && (netmask & bit); bit >>= 1)
        prefix |= bit;
    return prefix;
}

uint32_t NetworkAddress(uint32_t address, uint32_t netmask)
{
    return address & PrefixMask(netmask);
}

uint32_t BroadcastAddress(uint32_t address, uint32_t netmask)
{
    return address | ~PrefixMask(netmask);
}

void EnsureInterface(SEthernetInfo& ethernet, int index)
{
    const size_t size = static_cast<size_t>(index) + 1;
    Grow(ethernet.enabled, size, false);
    Grow(ethernet.addresses, size, 0u);
    Grow(ethernet.netMasks, size, 0u);
}

void EnsureModem(SModemInfo& modems, int index)
{
    const size_t size = static_cast<size_t>(index) + 1;
    Grow(modems.enabled, size, false);
    Grow(modems.commsPorts, size, 0u);
    Grow(modems.portSpeeds, size, 0u);
    Grow(modems.initStrings, size, std::string());
    Grow(modems.answerRings, size, 0u);
    Grow(modems.localAddresses, size, 0u);
    Grow(modems.remoteAddresses, size, 0u);
    Grow(modems.ringbackEnabled, size, false);
    Grow(modems.ringbackTimes, size, static_cast<uint32_t>(kDefaultRingbackSeconds));
}

namespace {

// The interfaces or the modems of a unit, as one kind of entry of the page.
template <typename Records>
struct SEntries {
    Records SCommsUnit::*records;
    int SCommsUnit::*last;
    int SCommsPage::*current;
    // Run on the record before an entry becomes current, so that its lists reach the index.
    void (*ensure)(Records&, int);
    int most;
};

const SEntries<SEthernetInfo> kInterfaces = {&SCommsUnit::ethernet, &SCommsUnit::lastInterface, &SCommsPage::interface,
                                             &EnsureInterface, kMaxInterfaces};
const SEntries<SModemInfo> kModems = {&SCommsUnit::modems, &SCommsUnit::lastModem, &SCommsPage::modem, &EnsureModem,
                                      kMaxModems};

// An index outside the count shows no entry (-1) but leaves the last chosen one alone, so it can
// come back later.
template <typename Records>
void SelectEntry(SCommsPage& page, const SEntries<Records>& kind, int index)
{
    SCommsUnit* unit = page.Unit();
    if (!unit || index < 0 || index >= (unit->*kind.records).count) {
        page.*kind.current = -1;
        return;
    }
    // Must come before the index is made current: StepAnswerRings and LeaveAnswerRings index
    // answerRings by page.modem without a size check.
    kind.ensure(unit->*kind.records, index);
    page.*kind.current = unit->*kind.last = index;
}

template <typename Records>
void StepCount(SCommsPage& page, const SEntries<Records>& kind, int step)
{
    SCommsUnit* unit = page.Unit();
    if (!unit)
        return;
    int32_t& count = (unit->*kind.records).count;
    count = std::clamp(count + step, 1, kind.most);
    // Choosing anew keeps the shown entry within the count. Going from 4 to 3 while entry 3 is
    // shown falls back to entry 0; while entry 1 is shown, it stays.
    SelectEntry(page, kind, Chosen(unit->*kind.last, count));
}

} // namespace

void SelectCommsUnit(SCommsPage& page, int unit)
{
    page.unit = unit >= 0 && static_cast<size_t>(unit) < page.units.size() ? unit : -1;
    // Cleared first, so that an invalid unit leaves no interface or modem of the former one
    // current.
    page.interface = page.modem = -1;
    if (SCommsUnit* shown = page.Unit()) {
        SelectEntry(page, kInterfaces, Chosen(shown->lastInterface, shown->ethernet.count));
        SelectEntry(page, kModems, Chosen(shown->lastModem, shown->modems.count));
    }
}

void SelectInterface(SCommsPage& page, int index)
{
    SelectEntry(page, kInterfaces, index);
}

void SelectModem(SCommsPage& page, int index)
{
    SelectEntry(page, kModems, index);
}

void StepInterfaceCount(SCommsPage& page, int step)
{
    StepCount(page, kInterfaces, step);
}

void StepModemCount(SCommsPage& page, int step)
{
    StepCount(page, kModems, step);
}

void StepAnswerRings(SCommsPage& page, int step)
{
    SCommsUnit* unit = page.Unit();
    if (!unit || page.modem < 0)
        return;
    uint32_t& rings = unit->modems.answerRings[static_cast<size_t>(page.modem)];
    // Computed as int, because 0 rings with step -1 would wrap round as unsigned; here it clamps
    // to 0.
    rings = static_cast<uint32_t>(std::clamp(static_cast<int>(rings) + step, 0, kMaxAnswerRings));
}

bool LeaveAnswerRings(SCommsPage& page, int typed)
{
    SCommsUnit* unit = page.Unit();
    if (!unit || page.modem < 0)
        return false;
    const uint32_t rings = static_cast<uint32_t>(std::clamp(typed, 0, kMaxAnswerRings));
    uint32_t& stored = unit->modems.answerRings[static_cast<size_t>(page.modem)];
    // Comparison is made after clamping: typing 20 over a stored 15 is no change.
    if (stored == rings)
        return false;
    stored = rings;
    return true;
}

void LoadCommsPage(CSystemData& system, SCommsPage& page)
{
    page = SCommsPage();
    for (int u = 0; u < system.GetUnitCount(); ++u) {
        SCommsUnit unit;
        system.GetEthernetInfo(u, &unit.ethernet);
        unit.gateway = system.GetGatewayAddress(u);
        system.GetModemInfo(u, &unit.modems);
        // The baseline is taken straight after reading, before any selection can lengthen the
        // lists.
        unit.loadedEthernet = unit.ethernet;
        unit.loadedGateway = unit.gateway;
        unit.loadedModems = unit.modems;
        page.units.push_back(std::move(unit));
    }
}

// Compares interface by interface up to the larger count, so both added and dropped ones are seen.
// The gateway is not looked at: a change of gateway alone yields no lines, and SaveCommsPage then
// sends without asking.
std::vector<std::string> AddressChanges(const SCommsUnit& unit)
{
    std::vector<std::string> changes;
    const SEthernetInfo& before = unit.loadedEthernet;
    const SEthernetInfo& after = unit.ethernet;
    for (int i = 0; i < std::max(before.count, after.count); ++i) {
        const std::string name = "eth" + std::to_string(i) + ": ";
        if (i >= after.count)
            changes.push_back(name + InterfaceText(before, i) + " goes away");
        else if (i >= before.count)
            changes.push_back(name + "new, " + InterfaceText(after, i));
        else if (At(before.addresses, i) != At(after.addresses, i) || At(before.netMasks, i) != At(after.netMasks, i))
            changes.push_back(name + InterfaceText(before, i) + " becomes " + InterfaceText(after, i));
    }
    return changes;
}

bool SaveCommsPage(CSystemData& system, SCommsPage& page, const std::function<bool(int unit)>& confirm,
                   std::vector<SSaveFailure>& failures)
{
    // The list may already hold failures from elsewhere, so the result depends on whether it grew
    // here.
    const size_t before = failures.size();
    for (size_t i = 0; i < page.units.size(); ++i) {
        const int u = static_cast<int>(i);
        SCommsUnit& unit = page.units[i];
        if (!unit.Changed())
            continue;
        bool fits = true;
        // Goes through all modems in the count before giving up on the unit, so each string that
        // is too long gets its own message. Modems are numbered from 1 in the text, unlike eth0.
        for (int m = 0; m < unit.modems.count; ++m)
            if (At(unit.modems.initStrings, m).size() > kMaxInitString) {
                failures.push_back({u, "the settings were not sent: the initialisation string of modem" +
                                           std::to_string(m + 1) + " is longer than " + std::to_string(kMaxInitString) +
                                           " characters"});
                fits = false;
            }
        if (!fits)
            continue;
        // An empty confirm function counts as a no, so new addresses never go out unasked.
        if (!AddressChanges(unit).empty() && !(confirm && confirm(u))) {
            failures.push_back({u, "the settings with the new network addresses were not sent"});
            continue;
        }
        system.SetGatewayAddress(u, unit.gateway, false);
        system.SetModemInfo(u, &unit.modems, false);
        if (!system.SetEthernetInfo(u, &unit.ethernet, true)) {
            failures.push_back({u, "the unit refused the communication settings"});
            continue;
        }
        // The baseline moves only after the unit accepted. A unit that was refused or skipped
        // still counts as changed and is tried again at the next save.
        unit.loadedEthernet = unit.ethernet;
        unit.loadedGateway = unit.gateway;
        unit.loadedModems = unit.modems;
    }
    return failures.size() == before;
}
