#pragma once

#include "site/automation/AutoFileTransport.h"
#include "site/automation/AutoPortFile.h"

#include <string>
#include <vector>

// A unit's automation ports, kept sorted by name without case (a name that
// compares equal goes behind the ones already there), read from the site's
// first unit's AUTOPORT.CFG and written to every unit of the site.
//
// A list that was never read, or whose last read failed, is never written:
// writing it would replace the units' files with what may be only part of
// them.
class CAutoPortData {
public:
    explicit CAutoPortData(CAutoFileTransport transport);

    // Deletes every port; the list then counts as not read.
    void Clear();
    int GetCount() const { return static_cast<int>(m_ports.size()); }
    // False for an index outside the list.
    bool GetPort(int index, SPortData& port) const;
    // Inserts the port at its sorted position, returned in position. False
    // for a name the file cannot hold.
    bool AddPort(int& position, const SPortData& port);
    // Replaces the port at position; a new name (compared with case) moves
    // it to its sorted place and position follows it. False, changing
    // nothing, for a position outside the list or a name the file cannot
    // hold.
    bool EditPort(int& position, const SPortData& port);
    // Nothing for an index outside the list.
    void RemovePort(int index);

    // Rebuilds the list from the first unit's file. False, the list empty and
    // not read, when the file could not be fetched or is damaged; why is in
    // LastError().
    bool ReadFile();
    // Writes the list to every unit of the site; false with a failure per
    // unit that did not take it, or without a transfer when it is not read.
    bool WriteFile(std::vector<SAutoTransferFailure>& failures) const;
    // Has every unit of the site commit its automation data to flash.
    bool Commit(std::vector<SAutoTransferFailure>& failures) const;

    bool IsRead() const { return m_read; }
    const std::string& LastError() const { return m_error; }
    const CAutoFileTransport& Transport() const { return m_transport; }
    // The whole file's text for the list as it stands.
    std::string FileText() const;

private:
    int Insert(SPortData port);

    CAutoFileTransport m_transport;
    std::vector<SPortData> m_ports;
    bool m_read = false;
    std::string m_error;
};
