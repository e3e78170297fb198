#pragma once

#include "support/ScriptServer.h"

#include <string>
#include <vector>

class CComms;

// The file side of one unit on loopback: an FTP server (Debian's pyftpdlib)
// whose log-on "tolvo" sees a folder that plays the unit's disk, and a small
// HTTP server whose cgi scripts copy and delete files on that disk and
// accept the automation commit, writing every request to a log.
class UnitFileServers {
public:
    // A read-only FTP log-on refuses every upload.
    bool Start(const std::string& folder, bool writable = true);
    // The cgi server goes away: every request then fails to connect.
    void StopHttp() { m_http.Stop(); }
    // Gives the connection manager this unit's FTP and HTTP connections.
    bool Attach(CComms& comms, int unit) const;

    // The file at the unit's path ("/home/qzdauto/QZD.CMD"); empty when it
    // is missing.
    std::string Read(const std::string& path) const;
    bool Exists(const std::string& path) const;
    void Write(const std::string& path, const std::string& text) const;
    // The cgi requests in order: the script's name and its query decoded,
    // "copyfile from=/a to=/b".
    std::vector<std::string> Requests() const;
    // The FTP commands that carry files (RETR, STOR and their paths).
    std::vector<std::string> FtpTransfers() const;

    const std::string& Errors() const { return m_errors; }

private:
    std::string m_folder;
    std::string m_root;
    ScriptServer m_ftp;
    ScriptServer m_http;
    std::string m_errors;
};
