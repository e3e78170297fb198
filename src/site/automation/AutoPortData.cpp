/*
 * Keeps a sorted list of ports in memory between a read from the site and a write back to it.
 * ReadFile fetches and parses the text and passes each port through Insert, the same path that
 * added and renamed ports take, so the order holds whatever the file's order was. m_read gates
 * WriteFile: only a complete ReadFile sets it, and adding ports to a cleared list does not.
 */
#include "site/automation/AutoPortData.h"

#include "platform/NoCase.h"
#include "site/automation/AutomationText.h"

CAutoPortData::CAutoPortData(CAutoFileTransport transport)
    : m_transport(transport)
{
}

void CAutoPortData::Clear()
{
    m_ports.clear();
    m_read = false;
}

bool CAutoPortData::GetPort(int index, SPortData& port) const
{
    if (index < 0 || index >= GetCount())
        return false;
    port = m_ports[static_cast<size_t>(index)];
    return true;
}

int CAutoPortData::Insert(SPortData port)
{
    size_t at = 0;
    // The <= steps past equal names, so ports with equal names stay in the order in which they
    // were inserted.
    while (at < m_ports.size() && CompareNoCase(m_ports[at].name, port.name) <= 0)
        ++at;
    m_ports.insert(m_ports.begin() + static_cast<std::ptrdiff_t>(at), std::move(port));
    return static_cast<int>(at);
}

bool CAutoPortData::AddPort(int& position, const SPortData& port)
{
    if (!IsStorableAutomationName(port.name))
        return false;
    position = Insert(port);
    return true;
}

bool CAutoPortData::EditPort(int& position, const SPortData& port)
{
    if (position < 0 || position >= GetCount() || !IsStorableAutomationName(port.name))
        return false;
    SPortData& stored = m_ports[static_cast<size_t>(position)];
    // An unchanged name cannot affect the order, so the port is overwritten where it is. The
    // comparison is exact: going from "Lab" to "lab" takes the path below and may land behind
    // other equal names.
    if (stored.name == port.name) {
        stored = port;
        return true;
    }
    // Erasing comes first so that the search does not meet the old entry and the returned position
    // is already the final index.
    m_ports.erase(m_ports.begin() + position);
    position = Insert(port);
    return true;
}

void CAutoPortData::RemovePort(int index)
{
    if (index >= 0 && index < GetCount())
        m_ports.erase(m_ports.begin() + index);
}

bool CAutoPortData::ReadFile()
{
    Clear();
    std::string text;
    std::string why;
    if (!m_transport.Read(CAutoFileTransport::kPortFile, text, why)) {
        m_error = "AUTOPORT.CFG could not be read: " + why;
        return false;
    }
    std::vector<SPortData> ports;
    if (!ParsePortFile(text, ports, why)) {
        m_error = "AUTOPORT.CFG is damaged: " + why;
        return false;
    }
    for (SPortData& port : ports)
        Insert(std::move(port));
    m_read = true;
    m_error.clear();
    return true;
}

std::string CAutoPortData::FileText() const
{
    std::string text;
    for (const SPortData& port : m_ports)
        text += FormatPortLine(port);
    return text;
}

bool CAutoPortData::WriteFile(std::vector<SAutoTransferFailure>& failures) const
{
    failures.clear();
    // A file that was read but held no ports still counts as read, and is written back as an empty
    // text.
    if (!m_read) {
        failures.push_back({-1, "the port list was not read from the site, so it is not written"});
        return false;
    }
    return m_transport.WriteToSite(CAutoFileTransport::kPortFile, FileText(), failures);
}

bool CAutoPortData::Commit(std::vector<SAutoTransferFailure>& failures) const
{
    return m_transport.Commit(failures);
}
