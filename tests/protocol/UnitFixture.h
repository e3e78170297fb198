#pragma once

#include "platform/TcpSocket.h"
#include "protocol/CommandProcessor.h"
#include "support/FakeUnitDirectory.h"
#include "support/TempHome.h"
#include "support/UnitSim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Streams a file with StartGetFile and ReceiveFileBlock, as the history
// thread does; true when the stream ended well.
inline bool StreamFile(CCommandProcessor& processor, const std::string& path, CBuildFile& buffer, uint64_t announced)
{
    if (!processor.StartGetFile(path, buffer, announced, false))
        return false;
    bool done = false;
    bool ok = true;
    while (!done && ok)
        ok = processor.ReceiveFileBlock(buffer, done, false, false);
    return ok;
}

// A command processor connected to a simulated unit started from a
// description body (the JSON members without the braces).
class UnitFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Failing attempts wait out a twentieth of their time-outs.
        setenv("KELMVIEW_TIMEOUT_PERCENT", "5", 1);
        setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    }

    void StartUnit(const std::string& body, std::vector<std::string> extra = {})
    {
        const std::string file = WriteUnitFile(m_home.Path(), "{\"user\": \"op\", \"password\": \"pw\"" +
                                                                  (body.empty() ? "" : ", " + body) + "}");
        std::vector<std::string> args = {"--unit", file};
        args.insert(args.end(), extra.begin(), extra.end());
        StartAndConnect(args);
    }

    // The simulator's own unit, without a description file.
    void StartBuiltInUnit() { StartAndConnect({"--user", "op", "--password", "pw"}); }

    void StartAndConnect(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--listen", "127.0.0.2:0", "--frame-log", LogPath()});
        ASSERT_TRUE(m_sim.Start(args));
        m_directory.units = {IUnitDirectory::Endpoint{0x7F000002, m_sim.Port(), true, false}};
        m_processor.SetServerIndex(0);
        ASSERT_TRUE(m_processor.Connect(false, false, false, nullptr));
    }

    std::string LogPath() const { return m_home.File("frames.log"); }
    // The frame-log lines of requests with this code (two hex digits).
    std::vector<std::string> Requests(const std::string& code) const
    {
        std::ifstream in(LogPath());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("RX 1 " + code, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    // The payload of the n-th such request, in hex (its first 32 bytes).
    std::string RequestBytes(const std::string& code, size_t n = 0) const
    {
        const std::vector<std::string> lines = Requests(code);
        return n < lines.size() ? lines[n].substr(lines[n].rfind(' ') + 1) : std::string();
    }

    // The payload length of the n-th such request.
    size_t RequestLength(const std::string& code, size_t n = 0) const
    {
        const std::vector<std::string> lines = Requests(code);
        if (n >= lines.size())
            return 0;
        std::istringstream fields(lines[n]);
        std::string direction, connection, logged;
        size_t length = 0;
        fields >> direction >> connection >> logged >> length;
        return length;
    }

    TempHome m_home;
    FakeUnitDirectory m_directory;
    UnitSim m_sim;
    CCommandProcessor m_processor;
};
