/*
 * Runs two Python servers over one disk folder, so files a test writes, transfers by FTP or
 * changes through a cgi request are the same files. Start makes the folders and brings up the FTP
 * server, then the cgi server; Attach needs both ports and so comes after it. Each server appends
 * to its own log beside the disk folder, and Requests and FtpTransfers read those logs back.
 */
#include "support/UnitFileServers.h"

#include "platform/FtpConnection.h"
#include "platform/HttpConnection.h"
#include "platform/InternetSession.h"
#include "site/comms/Comms.h"

#include <filesystem>
#include <fstream>

namespace {

// Every transfer command goes to the log as it arrives.
const char kUnitFtpServer[] = R"(import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
root, perm, log = sys.argv[1], sys.argv[2], sys.argv[3]
class Handler(FTPHandler):
    def pre_process_command(self, line, cmd, arg):
        if cmd in ("RETR", "STOR"):
            with open(log, "a") as out:
                out.write(cmd + " " + self.fs.ftp2fs(arg)[len(root):] + "\n")
        return FTPHandler.pre_process_command(self, line, cmd, arg)
authorizer = DummyAuthorizer()
authorizer.add_user("tolvo", "secret", root, perm=perm)
Handler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), Handler)
print("PORT", server.socket.getsockname()[1], flush=True)
server.serve_forever()
)";

// The request is logged before it is carried out, so one that ends in 404 or 500 is listed too. A
// missing parameter raises KeyError and becomes a 500. The leading slash is stripped because
// os.path.join would otherwise drop the root.
const std::string kCgiServer = HttpServerScript(R"(import os, shutil, sys, urllib.parse
root, log = sys.argv[1], sys.argv[2]
def inside(path):
    return os.path.join(root, path.lstrip("/"))
)",
                                                R"(        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qsl(url.query)
        values = dict(query)
        script = os.path.basename(url.path)
        with open(log, "a") as out:
            out.write(" ".join([script.replace(".cgi", "")] + [k + "=" + v for k, v in query]) + "\n")
        status = 200
        try:
            if script == "copyfile.cgi":
                shutil.copyfile(inside(values["from"]), inside(values["to"]))
            elif script == "delfile.cgi":
                os.remove(inside(values["filename"]))
            elif script != "commitau.cgi":
                status = 404
        except Exception:
            status = 500
        self.reply(status, b"OK\r\n" if status == 200 else b"ERROR\r\n", "text/plain")
)");

// A log not yet created gives an empty list, the same as no requests.
std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

bool UnitFileServers::Start(const std::string& folder, bool writable)
{
    m_folder = folder;
    m_root = folder + "/disk";
    std::filesystem::create_directories(m_root + "/home/tolvo");
    std::filesystem::create_directories(m_root + "/home/qzdauto");
    // Without the letter w pyftpdlib refuses STOR. The handler logs before passing the command on,
    // so a refused upload still shows in FtpTransfers.
    if (!m_ftp.Start(folder + "/ftp_server.py", kUnitFtpServer,
                     {m_root, writable ? "elradfmwMT" : "elr", folder + "/ftp.log"})) {
        m_errors = "the FTP server (python3-pyftpdlib) did not start: " + m_ftp.Errors();
        return false;
    }
    if (!m_http.Start(folder + "/cgi_server.py", kCgiServer, {m_root, folder + "/cgi.log"})) {
        m_errors = "the cgi server did not start: " + m_http.Errors();
        return false;
    }
    return true;
}

bool UnitFileServers::Attach(CComms& comms, int unit) const
{
    CInternetSession* session = comms.GetSession();
    if (!session)
        return false;
    int error = 0;
    std::unique_ptr<CFtpConnection> ftp =
        session->GetFtpConnection("127.0.0.1", "tolvo", "secret", m_ftp.Port(), true, error);
    // Nothing has been attached yet, so a failed log-on leaves no half-attached unit.
    if (!ftp)
        return false;
    comms.AttachFTPConnection(unit, std::move(ftp));
    comms.AttachHTTPConnection(unit, session->GetHttpConnection("127.0.0.1", m_http.Port()));
    return true;
}

std::string UnitFileServers::Read(const std::string& path) const
{
    // The path is simply appended to the root, so it must start with a slash. A missing file and
    // an empty one read alike; Exists tells them apart.
    std::ifstream in(m_root + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool UnitFileServers::Exists(const std::string& path) const
{
    return std::filesystem::exists(m_root + path);
}

void UnitFileServers::Write(const std::string& path, const std::string& text) const
{
    // The temporary stream closes at the end of the statement, so the text is written out before a
    // server is asked for it.
    std::ofstream(m_root + path, std::ios::binary) << text;
}

std::vector<std::string> UnitFileServers::Requests() const
{
    return Lines(m_folder + "/cgi.log");
}

std::vector<std::string> UnitFileServers::FtpTransfers() const
{
    // Paths are logged as the unit sees them: STOR A.TXT sent from /home/tolvo is listed as "STOR
    // /home/tolvo/A.TXT".
    return Lines(m_folder + "/ftp.log");
}
