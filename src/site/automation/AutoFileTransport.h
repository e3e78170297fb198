#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CComms;
class CSiteListData;

// A unit (index within the site) and what it did not do.
struct SAutoTransferFailure {
    int unit = -1;
    std::string what;

    bool operator==(const SAutoTransferFailure&) const = default;
};

// Moves the automation files between this program and the units. The
// automation service's folder is never written directly: a file goes by FTP
// to a working copy in the log-on's home folder, and the unit's cgi programs
// copy it into place and delete the working copy; reading goes the other
// way, from the site's first unit. Every step's result counts.
class CAutoFileTransport {
public:
    static constexpr const char* kAutomationFolder = "/home/qzdauto";
    static constexpr const char* kWorkingFolder = "/home/tolvo";
    static constexpr const char* kPortFile = "/AUTOPORT.CFG";
    static constexpr const char* kDeviceFile = "/QZD.CMD";
    static constexpr const char* kImmediateFile = "/QZDIMM.CMD";
    static constexpr const char* kCommitScript = "/cgi-bin/commitau.cgi";
    static constexpr int kReadSizeHint = 100000;

    // Neither is owned; either may be null, and every transfer then fails.
    CAutoFileTransport(CComms* comms, CSiteListData* sites, int siteIndex);

    // Uploads the text as the working copy, has the unit copy it into the
    // automation folder and delete the working copy. The copy is not asked
    // for when the upload failed; the working copy is deleted once it was
    // uploaded. False, with the first step that failed in why, unless all
    // steps succeeded.
    bool WriteToUnit(int unit, const std::string& fileName, const std::string& text, std::string& why) const;
    // The same to every unit of the site in index order (the unit count read
    // again after each); one failure per unit that did not take the file.
    // Fails, with a failure of unit -1, when there is no connection manager
    // or site list or the site has no unit.
    bool WriteToSite(const std::string& fileName, const std::string& text,
                     std::vector<SAutoTransferFailure>& failures) const;
    // The file's text from the site's first unit: copied to the working copy,
    // downloaded and the working copy deleted. False, with why, when the copy
    // or the download failed; text is then empty.
    bool Read(const std::string& fileName, std::string& text, std::string& why) const;
    // Asks every unit to commit its automation data to flash; a unit that
    // does not answer does not stop the others.
    bool Commit(std::vector<SAutoTransferFailure>& failures) const;

    int UnitCount() const;
    // The unit of the site with that address, -1 when none.
    int FindUnit(uint32_t address) const;

private:
    bool Ready(std::vector<SAutoTransferFailure>& failures) const;

    CComms* m_comms;
    CSiteListData* m_sites;
    int m_site;
};
