/*
 * Holds the site list in memory and answers and edits it by site index. m_file turns lines into
 * records; a record refers to its texts through SText values, resolved by View or Text, and to its
 * units as a range of m_records.units. The text setters change the current site, which AddSite,
 * SetCurrentSite or FindSite must have chosen before. Changes that can upset the order clear
 * m_sorted, and Sort puts the records right later. GetUnitEndpoint answers from working endpoints,
 * so BuildUnitEndpoints or SetUnitEndpoints has to run first.
 */
#include "site/sitelist/SiteListData.h"

#include "protocol/NaturalCompare.h"
#include "site/common/IPv4Text.h"
#include "site/settings/StoredPassword.h"
#include "site/sitelist/SiteOrder.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string_view>

namespace {

using SSiteData = CSiteListData::SSiteData;

// The list's order: customer, then site, in natural order.
int CompareKeys(std::string_view customerA, std::string_view siteA, std::string_view customerB, std::string_view siteB)
{
    const int customer = NaturalCompare(std::string(customerA), std::string(customerB));
    return customer != 0 ? customer : NaturalCompare(std::string(siteA), std::string(siteB));
}

} // namespace

bool CSiteListData::Load()
{
    // Cleared whatever the outcome, so ReloadIfChanged does not repeat a failed load until the
    // flag is set again.
    m_reloadPending = false;
    const bool loaded = m_file.Load(m_records);
    // The file's lines are read in the list's order.
    m_sorted = true;
    return loaded;
}

// Takes the list from bytes at hand. m_reloadPending is left alone, so a reload that was pending
// still happens at the next ReloadIfChanged and replaces these records.
bool CSiteListData::ReadList(std::string bytes)
{
    const bool read = m_file.Read(std::move(bytes), m_records);
    m_sorted = true;
    return read;
}

void CSiteListData::ReloadIfChanged()
{
    if (m_reloadPending)
        Load();
}

// True only when records really moved; site indices taken before the call may then name other
// records.
bool CSiteListData::Sort()
{
    if (m_sorted)
        return false;
    m_sorted = true;
    CSiteOrder order;
    order.Reserve(m_records.sites.size());
    for (const SSiteData& record : m_records.sites)
        order.Add(View(record.customer), View(record.site));
    const std::vector<uint32_t> sorted = order.Sorted();
    // sorted holds old indices in their new order. For 0, 1, 2 the loop reaches the end and
    // nothing needs moving; for 0, 2, 1 it stops at position 1 and the list is rebuilt.
    size_t first = 0;
    while (first < sorted.size() && sorted[first] == first)
        ++first;
    if (first == sorted.size())
        return false;
    // The records are moved, not copied, since each owns its working endpoints through a unique
    // pointer. The texts and units they refer to stay where they are.
    decltype(m_records.sites) records;
    records.reserve(m_records.sites.size());
    for (const uint32_t i : sorted)
        records.push_back(std::move(m_records.sites[i]));
    m_records.sites = std::move(records);
    return true;
}

bool CSiteListData::ParseLine(const std::string& line, char separator)
{
    try {
        // Filled aside, so a line that cannot be read puts no record into the list.
        SSiteData record;
        if (!m_file.ReadLine(line, separator, m_records, record))
            return false;
        InsertSorted(std::move(record));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void CSiteListData::InsertSorted(SSiteData&& record)
{
    // Both keys are taken before the record is moved from. The new record goes before the first
    // one that sorts after it, hence behind records with equal names; a sorted list stays sorted,
    // so m_sorted needs no change. With "Site 2" and "Site 10" of one customer, "Site 9" lands
    // between them.
    const std::string_view customer = View(record.customer);
    const std::string_view site = View(record.site);
    auto at = std::find_if(m_records.sites.begin(), m_records.sites.end(), [&](const SSiteData& other) {
        return CompareKeys(View(other.customer), View(other.site), customer, site) > 0;
    });
    m_records.sites.insert(at, std::move(record));
}

bool CSiteListData::FormatLine(const SSiteData* record, std::string& line) const
{
    // Emptied first because AppendLine adds to what is there; without a record the caller gets an
    // empty line.
    line.clear();
    if (!record)
        return false;
    CSiteListFile::AppendLine(m_records, *record, line);
    return true;
}

// The new record has no names yet, so it goes to the end and waits there for Sort. It becomes the
// current site, ready for the setters; when memory runs out, the current site stays as it was.
bool CSiteListData::AddSite()
{
    try {
        m_records.sites.emplace_back();
        m_sorted = false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_currentSite = static_cast<int>(m_records.sites.size()) - 1;
    return true;
}

// An index outside the list leaves no current site (-1), and the setters that work on the current
// site then return false.
bool CSiteListData::SetCurrentSite(int site)
{
    m_currentSite = Record(site) ? site : -1;
    return m_currentSite >= 0;
}

// Only the record goes. Its units stay in m_records.units, so firstUnit of the other records keeps
// its meaning, while the records behind it move down by one index.
bool CSiteListData::RemoveSite(int site)
{
    if (!Record(site))
        return false;
    m_records.sites.erase(m_records.sites.begin() + site);
    return true;
}

// The names must match exactly, case included, and the first match becomes the current site. When
// none matches, the previous current site stays chosen.
int CSiteListData::FindSite(const std::string& customer, const std::string& site)
{
    for (size_t i = 0; i < m_records.sites.size(); ++i) {
        if (View(m_records.sites[i].customer) == customer && View(m_records.sites[i].site) == site) {
            m_currentSite = static_cast<int>(i);
            return m_currentSite;
        }
    }
    return -1;
}

// Null for an index outside the list, -1 included. The pointer leads into the vector, so it must
// not be kept across adding, removing or sorting records.
const SSiteData* CSiteListData::Record(int site) const
{
    return site >= 0 && static_cast<size_t>(site) < m_records.sites.size() ? &m_records.sites[static_cast<size_t>(site)]
                                                                           : nullptr;
}

SSiteData* CSiteListData::Current()
{
    return const_cast<SSiteData*>(Record(m_currentSite));
}

// Maps a unit's index within its site to the shared vector: with firstUnit 5 and unitCount 2, unit
// 1 is units[6] and unit 2 gives null.
const CSiteListData::SUnit* CSiteListData::Unit(const SSiteData& record, int unit) const
{
    return unit >= 0 && static_cast<uint32_t>(unit) < record.unitCount ? &m_records.units[record.firstUnit + unit]
                                                                       : nullptr;
}

// With passwordKnown the plain text is at hand; otherwise each call unscrambles the stored form
// and does not keep the result.
std::string CSiteListData::PlainPassword(const SSiteData& record) const
{
    return record.passwordKnown ? Text(record.password) : UnscrambledPassword(Text(record.storedPassword));
}

// Common path of the plain text getters, with the field given as a member pointer. The output is
// emptied first, so an unknown site never leaves the caller's old text in it.
bool CSiteListData::GetText(int site, SText SSiteData::*field, std::string& text) const
{
    text.clear();
    const SSiteData* record = Record(site);
    if (record)
        text = View(record->*field);
    return record != nullptr;
}

bool CSiteListData::GetCustomer(int site, std::string& customer) const
{
    return GetText(site, &SSiteData::customer, customer);
}

bool CSiteListData::GetCurrentSiteNames(std::string& customer, std::string& site) const
{
    // Both getters run before their results are combined; a short-circuit would leave site
    // uncleared when there is no current site.
    const bool haveCustomer = GetCustomer(m_currentSite, customer);
    const bool haveSite = GetSite(m_currentSite, site);
    return haveCustomer && haveSite;
}

bool CSiteListData::GetAddress(int site, std::string& address) const
{
    return GetText(site, &SSiteData::address, address);
}

bool CSiteListData::GetContactPhone(int site, std::string& phone) const
{
    return GetText(site, &SSiteData::contactPhone, phone);
}

bool CSiteListData::GetContactFax(int site, std::string& fax) const
{
    return GetText(site, &SSiteData::contactFax, fax);
}

bool CSiteListData::GetContactName(int site, std::string& name) const
{
    return GetText(site, &SSiteData::contactName, name);
}

bool CSiteListData::GetSystemPhone(int site, std::string& phone) const
{
    return GetText(site, &SSiteData::systemPhone, phone);
}

bool CSiteListData::GetUserName(int site, std::string& userName) const
{
    return GetText(site, &SSiteData::userName, userName);
}

bool CSiteListData::GetPassword(int site, std::string& password) const
{
    password.clear();
    const SSiteData* record = Record(site);
    if (record)
        password = PlainPassword(*record);
    return record != nullptr;
}

// Without a customer the site name of the record at the index. With one, the
// index counts that customer's records only: the index-th of them, else its
// last one, else (no record of that customer) the list's first record.
bool CSiteListData::GetSite(int site, std::string& name, const std::string* customer) const
{
    name.clear();
    // The index must be valid in the whole list even when it is to count one customer's records;
    // this also ensures that front() below has a record.
    if (!Record(site))
        return false;
    if (!customer || customer->empty()) {
        name = View(Record(site)->site);
        return true;
    }
    const SSiteData* chosen = &m_records.sites.front();
    // For customers A, B, B and customer B, index 0 gives the second record and index 1 the third;
    // index 2 finds no further B and keeps the third.
    int seen = 0;
    for (const SSiteData& record : m_records.sites) {
        if (View(record.customer) != *customer)
            continue;
        chosen = &record;
        if (seen++ == site)
            break;
    }
    name = View(chosen->site);
    return true;
}

bool CSiteListData::GetConnectionType(int site, int32_t& type) const
{
    const SSiteData* record = Record(site);
    // An unknown site reports 2, the value SetConnectionType also falls back to.
    type = record ? record->connectionType : 2;
    return record != nullptr;
}

bool CSiteListData::GetPellorinAccount(int site, std::string& relayCustomer, std::string& relaySite) const
{
    relayCustomer.clear();
    relaySite.clear();
    const SSiteData* record = Record(site);
    if (!record)
        return false;
    relayCustomer = View(record->relayCustomer);
    relaySite = View(record->relaySite);
    return true;
}

bool CSiteListData::GetAutoTest(int site, bool& autoTest) const
{
    const SSiteData* record = Record(site);
    autoTest = record && record->autoTest;
    return record != nullptr;
}

// -1 tells an unknown site from one without units, which gives 0.
int CSiteListData::GetUnitCount(int site) const
{
    const SSiteData* record = Record(site);
    return record ? static_cast<int>(record->unitCount) : -1;
}

bool CSiteListData::SetAutoTest(int site, bool autoTest)
{
    if (!Record(site))
        return false;
    m_records.sites[static_cast<size_t>(site)].autoTest = autoTest;
    return true;
}

bool CSiteListData::GetUnitAddress(int site, int unit, std::string& address, uint32_t& port, bool& enabled) const
{
    // The outputs get their defaults before the lookup, so a failed call leaves an empty address,
    // the default port and a disabled unit.
    address.clear();
    port = kDefaultPort;
    enabled = false;
    const SSiteData* record = Record(site);
    const SUnit* entry = record ? Unit(*record, unit) : nullptr;
    if (!entry)
        return false;
    address = View(entry->address);
    port = entry->port;
    enabled = entry->enabled;
    return true;
}

bool CSiteListData::GetUnitIPAddress(int site, int unit, uint32_t& address, uint32_t& port, bool& enabled) const
{
    std::string text;
    const bool found = GetUnitAddress(site, unit, text, port, enabled);
    // Runs on an empty text when no unit was found, so address is always assigned; only the return
    // value tells whether the unit exists.
    address = ConvertAddressText(text);
    return found;
}

bool CSiteListData::GetUnitName(int site, int unit, std::string& name, bool& enabled) const
{
    name.clear();
    enabled = false;
    const SSiteData* record = Record(site);
    const SUnit* entry = record ? Unit(*record, unit) : nullptr;
    if (!entry)
        return false;
    // The name is made from the index, counting from 1: unit 0 is "Unit 1".
    name = "Unit " + std::to_string(unit + 1);
    enabled = entry->enabled;
    return true;
}

// Compares converted addresses rather than texts and returns the first match, whether or not that
// unit is enabled.
int CSiteListData::FindUnitByIP(int site, uint32_t address) const
{
    const SSiteData* record = Record(site);
    if (!record)
        return -1;
    for (uint32_t unit = 0; unit < record->unitCount; ++unit)
        if (ConvertAddressText(Text(m_records.units[record->firstUnit + unit].address)) == address)
            return static_cast<int>(unit);
    return -1;
}

// Common path of the plain text setters: it needs a current site and a storable text, and reports
// running out of memory as false.
bool CSiteListData::SetCurrentText(SText SSiteData::*field, const std::string& text)
{
    SSiteData* record = Current();
    if (!record || !IsStorableText(text))
        return false;
    try {
        return m_records.Store(text, record->*field);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CSiteListData::SetCustomer(const std::string& customer)
{
    if (!SetCurrentText(&SSiteData::customer, customer))
        return false;
    // The customer is part of the sort key. The record stays at its index until Sort runs, which
    // returns false if the order still holds.
    m_sorted = false;
    return true;
}

bool CSiteListData::SetSite(const std::string& site)
{
    if (!SetCurrentText(&SSiteData::site, site))
        return false;
    m_sorted = false;
    return true;
}

bool CSiteListData::SetAddress(const std::string& address)
{
    // Addresses have their own check in place of IsStorableText.
    if (!IsStorableAddress(address))
        return false;
    SSiteData* record = Current();
    try {
        return record && m_records.Store(address, record->address);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CSiteListData::SetContactPhone(const std::string& phone)
{
    return SetCurrentText(&SSiteData::contactPhone, phone);
}

bool CSiteListData::SetContactFax(const std::string& fax)
{
    return SetCurrentText(&SSiteData::contactFax, fax);
}

bool CSiteListData::SetContactName(const std::string& name)
{
    return SetCurrentText(&SSiteData::contactName, name);
}

bool CSiteListData::SetConnectionType(int32_t type)
{
    SSiteData* record = Current();
    if (!record)
        return false;
    // Values outside 1 to 3 are not refused but stored as 2, and the call still returns true.
    record->connectionType = type >= 1 && type <= 3 ? type : 2;
    return true;
}

bool CSiteListData::SetSystemPhone(const std::string& phone)
{
    return SetCurrentText(&SSiteData::systemPhone, phone);
}

bool CSiteListData::SetPellorinAccount(const std::string& relayCustomer, const std::string& relaySite)
{
    SSiteData* record = Current();
    if (!record || !IsStorableText(relayCustomer) || !IsStorableText(relaySite))
        return false;
    try {
        // Both texts are stored before the record is touched, so it never ends up with the new
        // customer and the old site.
        SText customer;
        SText site;
        if (!m_records.Store(relayCustomer, customer) || !m_records.Store(relaySite, site))
            return false;
        record->relayCustomer = customer;
        record->relaySite = site;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Replaces the units, user name and password of the current site together. The working endpoints
// are not rebuilt here; BuildUnitEndpoints does that.
bool CSiteListData::SetUnits(const std::vector<uint32_t>& addresses, const std::vector<uint32_t>& ports,
                             const std::vector<bool>& enabled, const std::string& userName, const std::string& password)
{
    SSiteData* record = Current();
    if (!record || !IsStorableText(userName) || !IsStorablePassword(password) || addresses.size() > kMaxUnits)
        return false;
    // The file keeps only ports it can read back.
    for (size_t i = 0; i < addresses.size() && i < ports.size(); ++i)
        if (!CSiteListFile::IsStorablePort(ports[i]))
            return false;
    try {
        // Built aside first, so a failure leaves the site as it was.
        std::vector<SUnit> units(addresses.size());
        for (size_t i = 0; i < addresses.size(); ++i) {
            if (!m_records.Store(FormatIPv4(addresses[i]), units[i].address))
                return false;
            // The other lists may be shorter than addresses: with three addresses, one port and
            // one enabled flag, the second and third units get kDefaultPort and are disabled.
            units[i].port = i < ports.size() ? ports[i] : kDefaultPort;
            units[i].enabled = i < enabled.size() && enabled[i];
        }
        SText name;
        SText plain;
        if (!m_records.Store(userName, name) || !m_records.Store(password, plain))
            return false;
        // Reserved before the record changes, so that the insert at the end needs no memory and
        // cannot fail with the record half updated.
        m_records.units.reserve(m_records.units.size() + units.size());
        // Must come before the password fields are overwritten, since PlainPassword reads them. An
        // unchanged password keeps its stored form.
        if (password != PlainPassword(*record))
            record->hasStoredPassword = false;
        record->userName = name;
        record->password = plain;
        record->passwordKnown = true;
        // The units are appended, not written over the old range, so other records' ranges stay
        // valid. With 10 units held and 3 given, firstUnit becomes 10 and the vector grows to 13;
        // the start must be taken before the insert.
        record->firstUnit = static_cast<uint32_t>(m_records.units.size());
        record->unitCount = static_cast<uint32_t>(units.size());
        m_records.units.insert(m_records.units.end(), units.begin(), units.end());
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Replaces the site's working endpoints, including those from SetUnitEndpoints, by direct ones
// from the list. Disabled units get an entry too, so that a unit has the same index in both.
void CSiteListData::BuildUnitEndpoints(int site)
{
    if (!Record(site))
        return;
    SSiteData& record = m_records.sites[static_cast<size_t>(site)];
    auto working = std::make_unique<SWorking>();
    for (uint32_t u = 0; u < record.unitCount; ++u) {
        const SUnit& unit = m_records.units[record.firstUnit + u];
        const std::string text = Text(unit.address);
        // A host name or 0.0.0.0 gets no address: GetUnitEndpoint refuses it.
        working->addresses.push_back(IsUsableAddressText(text) ? ConvertAddressText(text) : 0);
        working->ports.push_back(unit.port);
        working->viaRelay.push_back(false);
    }
    record.working = std::move(working);
}

// Takes the lists as given, without comparing their lengths; GetUnitEndpoint copes with ports or
// viaRelay being shorter than addresses.
bool CSiteListData::SetUnitEndpoints(int site, const std::vector<uint32_t>& addresses,
                                     const std::vector<uint32_t>& ports, const std::vector<bool>& viaRelay)
{
    if (!Record(site))
        return false;
    m_records.sites[static_cast<size_t>(site)].working =
        std::make_unique<SWorking>(SWorking{addresses, ports, viaRelay});
    return true;
}

// True means that there is an address to connect to, not that the unit is enabled: a disabled unit
// also returns true, so callers have to look at enabled. reason may be null and is written only on
// failure.
bool CSiteListData::GetUnitEndpoint(int site, int unit, uint32_t& address, uint32_t& port, bool& enabled,
                                    bool& viaRelay, std::string* reason) const
{
    address = 0;
    port = kDefaultPort;
    enabled = false;
    viaRelay = false;
    const SSiteData* record = Record(site);
    const SWorking* working = record ? record->working.get() : nullptr;
    const std::string unitName = "Unit " + std::to_string(unit + 1);
    // A negative unit is ruled out before the cast, which would turn it into a huge index. No
    // endpoints built yet and too few of them count alike as having no address.
    if (!record || unit < 0 || !working || static_cast<size_t>(unit) >= working->addresses.size()) {
        if (reason)
            *reason = !record ? "The site list has no site " + std::to_string(site) + "."
                              : unitName + " has no address to connect to.";
        return false;
    }
    const size_t u = static_cast<size_t>(unit);
    address = working->addresses[u];
    if (u < working->ports.size())
        port = working->ports[u];
    const SUnit* entry = Unit(*record, unit);
    // The enabled flag comes from the list, not from the working endpoints; an endpoint beyond the
    // site's units has no entry and stays disabled.
    if (entry)
        enabled = entry->enabled;
    if (u < working->viaRelay.size())
        viaRelay = working->viaRelay[u];
    // Address 0 marks a unit without a usable address. The call then fails, though port, enabled
    // and viaRelay are already filled in.
    if (address != 0)
        return true;
    if (reason) {
        // The listed text is blamed only for a direct unit, whose address was converted from it. A
        // relayed unit, or one without an entry, gets the general message.
        const bool badText = entry && !viaRelay;
        *reason = badText ? unitName + " cannot be reached: its address \"" + Text(entry->address) +
                                "\" is not a usable IPv4 address (dotted numbers, not 0.0.0.0)."
                          : unitName + " cannot be reached: it has no IPv4 address.";
    }
    return false;
}
