#pragma once

#include "site/automation/AutoDeviceFile.h"
#include "site/automation/AutoFileTransport.h"

#include <string>
#include <vector>

// A unit's automation devices and the timed commands for them, in one list:
// the devices in front, sorted by name without case, then the commands,
// sorted by unit address, com port, device address, relay mask and time.
// Read from the site's first unit's QZD.CMD (in the file's order) and written
// to every unit of the site; a single command goes at once as QZDIMM.CMD to
// the unit that drives its device.
//
// A list that was never read, or whose last read failed, is never written.
class CAutoDeviceData {
public:
    explicit CAutoDeviceData(CAutoFileTransport transport);

    // Deletes every record; the list then counts as not read.
    void Clear();
    int GetCount() const { return static_cast<int>(m_records.size()); }
    // False for an index outside the list.
    bool GetRecord(int index, SAutoDeviceData& record) const;
    // A new device (command 0, day zero, numbers and duration unset) at its
    // sorted place among the devices. False for a record the file cannot
    // hold.
    bool AddDevice(int& position, const std::string& name, uint32_t address, int32_t type, int32_t comPort,
                   int32_t deviceAddress, int32_t relayMask);
    // A copy of the command at its sorted place among the commands; when
    // position is inside the list the record there is deleted first. False,
    // changing nothing, for a record the file cannot hold.
    bool AddCommand(int& position, const SAutoDeviceData& record);
    // False for an index outside the list.
    bool RemoveRecord(int index);

    // Whether the command is for the device: the same unit address, com port,
    // device address and relay mask.
    static bool IsCommandFor(const SAutoDeviceData& command, const SAutoDeviceData& device);
    // The indices of the commands for the device.
    std::vector<int> CommandsFor(const SAutoDeviceData& device) const;
    // Deletes the commands for the device; how many.
    int RemoveCommandsFor(const SAutoDeviceData& device);
    // Moves the commands for the old device to the new one (its unit
    // address, type, com port, device address and relay mask), each at its
    // sorted place; how many.
    int MoveCommands(const SAutoDeviceData& from, const SAutoDeviceData& to);

    static std::string FormatLine(const SAutoDeviceData& record) { return FormatDeviceLine(record); }

    // Rebuilds the list from the first unit's file. False, the list empty and
    // not read, when the file could not be fetched or is damaged; why is in
    // LastError().
    bool ReadFile();
    // Writes the list to every unit of the site; false with a failure per
    // unit that did not take it, or without a transfer when it is not read.
    bool WriteFile(std::vector<SAutoTransferFailure>& failures) const;
    // Writes the record's line as QZDIMM.CMD to the unit of the site whose
    // address is the record's; false, with why, when there is no such unit or
    // a step failed.
    bool WriteImmediate(const SAutoDeviceData& record, std::string& why) const;

    // Set whenever a device or a command is added; the pages that list the
    // devices clear it when they fill their lists.
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

    bool IsRead() const { return m_read; }
    const std::string& LastError() const { return m_error; }
    const CAutoFileTransport& Transport() const { return m_transport; }
    std::string FileText() const;

private:
    int InsertCommand(SAutoDeviceData record);

    CAutoFileTransport m_transport;
    std::vector<SAutoDeviceData> m_records;
    bool m_changed = false;
    bool m_read = false;
    std::string m_error;
};
