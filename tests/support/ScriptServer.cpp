/*
 * Supplies Python server scripts and runs them as child processes. Each script binds port 0, so
 * the system picks a free port, and prints the number as its first output. Start writes the script
 * to disk, launches it and polls that output, after which Port is valid.
 */
#include "support/ScriptServer.h"

#include <fstream>
#include <sstream>

const char kFtpServer[] = R"(import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
authorizer = DummyAuthorizer()
authorizer.add_user(sys.argv[2], sys.argv[3], sys.argv[1], perm="elradfmwMT")
FTPHandler.authorizer = authorizer
# A refused log-on is answered at once rather than after three seconds.
FTPHandler.auth_failed_timeout = 0.05
server = FTPServer(("127.0.0.1", 0), FTPHandler)
print("PORT", server.socket.getsockname()[1], flush=True)
server.serve_forever()
)";

std::string HttpServerScript(const std::string& prelude, const std::string& getBody)
{
    // Both parts are spliced in as they are, so each must end with a newline unless the prelude is
    // empty; otherwise the next Python line would join their last one.
    return "from http.server import BaseHTTPRequestHandler, HTTPServer\n" + prelude +
           "class Handler(BaseHTTPRequestHandler):\n"
           "    def reply(self, status, body, kind):\n"
           "        self.send_response(status)\n"
           "        self.send_header(\"Content-Type\", kind)\n"
           "        self.send_header(\"Content-Length\", str(len(body)))\n"
           "        self.end_headers()\n"
           "        self.wfile.write(body)\n"
           "    def do_GET(self):\n" +
           getBody +
           "    def log_message(self, *args):\n"
           "        pass\n"
           "server = HTTPServer((\"127.0.0.1\", 0), Handler)\n"
           "print(\"PORT\", server.server_address[1], flush=True)\n"
           "server.serve_forever()\n";
}

bool ScriptServer::Start(const std::string& scriptPath, const std::string& script,
                         const std::vector<std::string>& arguments)
{
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the interpreter opens it.
    std::ofstream(scriptPath) << script;
    std::vector<std::string> all = {scriptPath};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::string error;
    if (!m_process.Start(kPython, all, {}, error))
        return false;
    // Gives up after 200 rounds, or sooner when the process ends, as it does on a script error.
    for (int slice = 0; slice < 200 && m_process.Running(); ++slice) {
        m_process.Wait(50);
        std::istringstream out(m_process.Output());
        std::string word;
        unsigned port = 0;
        if (out >> word >> port && word == "PORT" && port > 0) {
            m_port = static_cast<uint16_t>(port);
            return true;
        }
    }
    return false;
}
