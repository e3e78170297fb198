/*
 * Carries whole file texts to and from the units of one site in steps: an FTP transfer of a
 * working copy, a copy made by the unit itself, and the deletion of the working copy. Writing to
 * the site and committing first go through Ready, then visit the units one by one and collect
 * failures without stopping; reading uses unit 0 only. The object keeps no state between calls
 * beyond its two pointers and the site index, so the pointers must outlive it and its copies.
 */
#include "site/automation/AutoFileTransport.h"

#include "protocol/BuildFile.h"
#include "site/comms/Comms.h"
#include "site/sitelist/SiteListData.h"

CAutoFileTransport::CAutoFileTransport(CComms* comms, CSiteListData* sites, int siteIndex)
    : m_comms(comms)
    , m_sites(sites)
    , m_site(siteIndex)
{
}

int CAutoFileTransport::UnitCount() const
{
    return m_sites ? m_sites->GetUnitCount(m_site) : 0;
}

int CAutoFileTransport::FindUnit(uint32_t address) const
{
    // The -1 for a missing site list or address can be passed straight on to WriteToUnit, which
    // refuses negative units with a reason.
    return m_sites ? m_sites->FindUnitByIP(m_site, address) : -1;
}

bool CAutoFileTransport::WriteToUnit(int unit, const std::string& fileName, const std::string& text,
                                     std::string& why) const
{
    why.clear();
    if (!m_comms || unit < 0) {
        why = "there is no connection to the unit";
        return false;
    }
    // Both folder constants lack a trailing slash, so fileName has to bring its own leading one,
    // as kDeviceFile does: "/home/tolvo" + "/QZD.CMD".
    const std::string working = std::string(kWorkingFolder) + fileName;
    const std::string target = std::string(kAutomationFolder) + fileName;
    if (!m_comms->PutFTPFile(unit, working, reinterpret_cast<const uint8_t*>(text.data()),
                             static_cast<int>(text.size()), true, nullptr)) {
        why = "the upload of " + working + " failed";
        return false;
    }
    const bool copied = m_comms->CopyFile(unit, working, target);
    // Deletion is asked for even when the copy failed, so that no working copy stays behind; the
    // copy's failure still takes precedence in why.
    const bool deleted = m_comms->DeleteFile(unit, working, nullptr);
    if (!copied)
        why = "the copy to " + target + " was not answered";
    else if (!deleted)
        why = "the deletion of " + working + " was not answered";
    return copied && deleted;
}

// Appends to failures without emptying it, so callers clear the list first. Unit -1 marks a
// failure that belongs to the site as a whole.
bool CAutoFileTransport::Ready(std::vector<SAutoTransferFailure>& failures) const
{
    if (!m_comms || !m_sites) {
        failures.push_back({-1, "there is no connection to the site"});
        return false;
    }
    if (UnitCount() <= 0) {
        failures.push_back({-1, "the site has no unit"});
        return false;
    }
    return true;
}

bool CAutoFileTransport::WriteToSite(const std::string& fileName, const std::string& text,
                                     std::vector<SAutoTransferFailure>& failures) const
{
    failures.clear();
    if (!Ready(failures))
        return false;
    for (int unit = 0; unit < UnitCount(); ++unit) {
        std::string why;
        if (!WriteToUnit(unit, fileName, text, why))
            failures.push_back({unit, why});
    }
    return failures.empty();
}

bool CAutoFileTransport::Read(const std::string& fileName, std::string& text, std::string& why) const
{
    text.clear();
    why.clear();
    if (!m_comms) {
        why = "there is no connection to the site";
        return false;
    }
    const std::string working = std::string(kWorkingFolder) + fileName;
    const std::string source = std::string(kAutomationFolder) + fileName;
    if (!m_comms->CopyFile(0, source, working)) {
        why = "the copy of " + source + " was not answered";
        return false;
    }
    CBuildFile buffer;
    if (!m_comms->GetFTPFile(0, working, &buffer, kReadSizeHint, nullptr, nullptr, true, nullptr)) {
        why = "the download of " + working + " failed";
        return false;
    }
    // A file of no bytes is a successful read with empty text, so callers must tell failure by the
    // return value and not by the text.
    if (buffer.Length() > 0)
        text.assign(reinterpret_cast<const char*>(buffer.Data()), buffer.Length());
    // The text is whole; a working copy left behind is written over next time.
    m_comms->DeleteFile(0, working, nullptr);
    return true;
}

bool CAutoFileTransport::Commit(std::vector<SAutoTransferFailure>& failures) const
{
    failures.clear();
    if (!Ready(failures))
        return false;
    for (int unit = 0; unit < UnitCount(); ++unit)
        if (!m_comms->SendCommand(unit, kCommitScript))
            failures.push_back({unit, "the commit was not answered"});
    return failures.empty();
}
