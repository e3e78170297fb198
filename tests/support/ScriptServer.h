#pragma once

// Python servers from Debian packages that the tests start on a free
// loopback port: the script is written to a file, run, and its port read
// from its first line "PORT <n>" within a bounded time.
#include "platform/ChildProcess.h"

#include <cstdint>
#include <string>
#include <vector>

// Debian's interpreter, which has the python3-pyftpdlib package.
inline constexpr char kPython[] = "/usr/bin/python3";

// An FTP server of pyftpdlib: arguments root folder, user, password.
extern const char kFtpServer[];

// A small HTTP server of Python's own library: prelude (imports and set-up
// after the server's import) and the body of do_GET, indented by eight
// spaces, which answers with self.reply(status, body bytes, content type).
// The server prints its port and logs nothing itself.
std::string HttpServerScript(const std::string& prelude, const std::string& getBody);

// A Python server run for one test, stopped when the object goes.
class ScriptServer {
public:
    bool Start(const std::string& scriptPath, const std::string& script, const std::vector<std::string>& arguments);
    void Stop() { m_process.Stop(); }
    uint16_t Port() const { return m_port; }
    const std::string& Errors() const { return m_process.Errors(); }

private:
    CChildProcess m_process;
    uint16_t m_port = 0;
};
