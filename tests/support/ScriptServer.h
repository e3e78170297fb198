#pragma once

#include "platform/ChildProcess.h"

#include <cstdint>
#include <string>
#include <vector>

// A Python server run for one test: its script written to a file and
// started with Debian's interpreter, its port read from its first line
// ("PORT n") within a bounded time, stopped when the object goes.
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
