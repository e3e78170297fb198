#include "support/ScriptServer.h"

#include <fstream>
#include <sstream>

namespace {

// Debian's interpreter, which has the python3-pyftpdlib package.
const char kPython[] = "/usr/bin/python3";

} // namespace

bool ScriptServer::Start(const std::string& scriptPath, const std::string& script,
                         const std::vector<std::string>& arguments)
{
    std::ofstream(scriptPath) << script;
    std::vector<std::string> all = {scriptPath};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::string error;
    if (!m_process.Start(kPython, all, {}, error))
        return false;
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
