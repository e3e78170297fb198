/*
 * Holds a site's automation records in one list, with devices first in name order and then the
 * commands, sorted by the device they address and by day. ReadFile fills the list through the
 * transport, the edit methods work on it in memory, and WriteFile sends it back as text. WriteFile
 * refuses unless the last ReadFile succeeded, so the read has to come first. A command belongs to
 * a device through four matching values, not through an index, so indexes may shift with each
 * edit. WriteImmediate bypasses the list and sends one record to one unit.
 */
#include "site/automation/AutoDeviceData.h"

#include "platform/NoCase.h"
#include "site/common/IPv4Text.h"

#include <tuple>

namespace {

// Negative, zero or positive as command a sorts before, with or after b.
int CompareCommands(const SAutoDeviceData& a, const SAutoDeviceData& b)
{
    // The same four values that IsCommandFor matches, so the commands of one device sort next to
    // each other.
    const auto key = [](const SAutoDeviceData& r) {
        return std::make_tuple(r.address, r.comPort, r.deviceAddress, r.relayMask);
    };
    if (key(a) != key(b))
        return key(a) < key(b) ? -1 : 1;
    if (a.when.GetDays() != b.when.GetDays())
        return a.when.GetDays() < b.when.GetDays() ? -1 : 1;
    return 0;
}

} // namespace

CAutoDeviceData::CAutoDeviceData(CAutoFileTransport transport)
    : m_transport(transport)
{
}

void CAutoDeviceData::Clear()
{
    m_records.clear();
    m_read = false;
}

bool CAutoDeviceData::GetRecord(int index, SAutoDeviceData& record) const
{
    if (index < 0 || index >= GetCount())
        return false;
    record = m_records[static_cast<size_t>(index)];
    return true;
}

// Refuses a record the file could not hold before touching the list. On success, position receives
// the new index.
bool CAutoDeviceData::AddDevice(int& position, const std::string& name, uint32_t address, int32_t type, int32_t comPort,
                                int32_t deviceAddress, int32_t relayMask)
{
    SAutoDeviceData device;
    device.name = name;
    device.address = address;
    device.type = type;
    device.comPort = comPort;
    device.deviceAddress = deviceAddress;
    device.relayMask = relayMask;
    device.command = SAutoDeviceData::kDevice;
    device.when = CDateTime(0.0);
    if (!IsStorableDeviceRecord(device))
        return false;
    size_t at = 0;
    // Stops at the first command or the first later name, so devices stay ahead of commands and an
    // equal name goes behind those already there.
    while (at < m_records.size() && m_records[at].IsDevice() && CompareNoCase(m_records[at].name, name) <= 0)
        ++at;
    m_records.insert(m_records.begin() + static_cast<std::ptrdiff_t>(at), std::move(device));
    position = static_cast<int>(at);
    m_changed = true;
    return true;
}

int CAutoDeviceData::InsertCommand(SAutoDeviceData record)
{
    size_t at = 0;
    // Passes all devices, then commands that sort before or with the new one. With two devices and
    // commands of days 10 and 20 for one device, another of day 10 lands at index 3.
    while (at < m_records.size() && (m_records[at].IsDevice() || CompareCommands(m_records[at], record) <= 0))
        ++at;
    m_records.insert(m_records.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
    m_changed = true;
    return static_cast<int>(at);
}

bool CAutoDeviceData::AddCommand(int& position, const SAutoDeviceData& record)
{
    if (!IsStorableDeviceRecord(record) || record.IsDevice())
        return false;
    // An index within the list replaces that record; another value, such as -1, just adds. The new
    // index can differ from the old one because the order is worked out again.
    if (position >= 0 && position < GetCount())
        m_records.erase(m_records.begin() + position);
    position = InsertCommand(record);
    return true;
}

bool CAutoDeviceData::RemoveRecord(int index)
{
    if (index < 0 || index >= GetCount())
        return false;
    m_records.erase(m_records.begin() + index);
    return true;
}

bool CAutoDeviceData::IsCommandFor(const SAutoDeviceData& command, const SAutoDeviceData& device)
{
    return !command.IsDevice() && command.address == device.address && command.comPort == device.comPort &&
           command.deviceAddress == device.deviceAddress && command.relayMask == device.relayMask;
}

std::vector<int> CAutoDeviceData::CommandsFor(const SAutoDeviceData& device) const
{
    std::vector<int> found;
    for (size_t i = 0; i < m_records.size(); ++i)
        if (IsCommandFor(m_records[i], device))
            found.push_back(static_cast<int>(i));
    return found;
}

int CAutoDeviceData::RemoveCommandsFor(const SAutoDeviceData& device)
{
    const std::vector<int> found = CommandsFor(device);
    // Erases from the back, so the smaller indexes still to come remain valid.
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        m_records.erase(m_records.begin() + *it);
    return static_cast<int>(found.size());
}

int CAutoDeviceData::MoveCommands(const SAutoDeviceData& from, const SAutoDeviceData& to)
{
    const std::vector<int> found = CommandsFor(from);
    std::vector<SAutoDeviceData> moved;
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        SAutoDeviceData command = m_records[static_cast<size_t>(*it)];
        command.address = to.address;
        command.type = to.type;
        command.comPort = to.comPort;
        command.deviceAddress = to.deviceAddress;
        command.relayMask = to.relayMask;
        moved.push_back(std::move(command));
        m_records.erase(m_records.begin() + *it);
    }
    // The backward pass collected the commands in reverse, so a second reversal restores their
    // order. With matches at 4 and 6, the one from 4 goes in first, and commands of the same day
    // keep their sequence.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        InsertCommand(std::move(*it));
    return static_cast<int>(found.size());
}

bool CAutoDeviceData::ReadFile()
{
    // Drops the old list first, so m_read stays false if the read or the parse fails.
    Clear();
    std::string text;
    std::string why;
    if (!m_transport.Read(CAutoFileTransport::kDeviceFile, text, why)) {
        m_error = "QZD.CMD could not be read: " + why;
        return false;
    }
    if (!ParseDeviceFile(text, m_records, why)) {
        m_error = "QZD.CMD is damaged: " + why;
        return false;
    }
    m_read = true;
    m_error.clear();
    return true;
}

std::string CAutoDeviceData::FileText() const
{
    std::string text;
    for (const SAutoDeviceData& record : m_records)
        text += FormatDeviceLine(record);
    return text;
}

bool CAutoDeviceData::WriteFile(std::vector<SAutoTransferFailure>& failures) const
{
    failures.clear();
    // Without this check, a list that was never loaded could replace the site's file.
    if (!m_read) {
        failures.push_back({-1, "the device list was not read from the site, so it is not written"});
        return false;
    }
    return m_transport.WriteToSite(CAutoFileTransport::kDeviceFile, FileText(), failures);
}

bool CAutoDeviceData::WriteImmediate(const SAutoDeviceData& record, std::string& why) const
{
    if (!IsStorableDeviceRecord(record)) {
        why = "the command cannot be written";
        return false;
    }
    // The record's address picks the unit; a negative index means that none matches.
    const int unit = m_transport.FindUnit(record.address);
    if (unit < 0) {
        why = "no unit of the site has the address " + FormatIPv4(record.address);
        return false;
    }
    return m_transport.WriteToUnit(unit, CAutoFileTransport::kImmediateFile, FormatDeviceLine(record), why);
}
