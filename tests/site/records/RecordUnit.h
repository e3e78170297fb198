#pragma once

#include "RecordFakes.h"

#include "platform/TcpSocket.h"
#include "protocol/CommandProcessor.h"
#include "protocol/FieldWriter.h"
#include "site/comms/Comms.h"
#include "site/sitelist/SiteListData.h"
#include "support/FakeUnitDirectory.h"
#include "support/TempHome.h"
#include "support/TestTimes.h"
#include "support/UnitSim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// A client connected to the simulated unit, with the simulator's test aids.
class AidedProcessor : public CCommandProcessor {
public:
    // A transaction that arrives at the unit now; family 0x30 registers,
    // 0x6A access controllers.
    bool AddTransaction(uint8_t family, int number, const CDateTime& start, const CDateTime& end, uint32_t value,
                        const std::string& text)
    {
        std::vector<uint8_t> request = {0xEF, 1, family};
        CFieldWriter writer(request);
        writer.WriteBcd(2, static_cast<uint64_t>(number));
        writer.WriteDateTime(start);
        writer.WriteDateTime(end);
        writer.WriteBcd(6, value);
        writer.WriteCountedText(text);
        return Exchange(request, 64, 3000, {});
    }
    // The next search's last result frame loses a byte.
    bool CutNextSearch() { return Exchange({0xEF, 2}, 64, 3000, {}); }
};

// Starts the simulated unit from a description body (the JSON members after
// the log-on) and connects a client to it as unit 0 of the fake site model.
class RecordUnit : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("KELMVIEW_TIMEOUT_PERCENT", "5", 1);
        setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    }

    void Start(const std::string& body, const std::string& versions = R"("34": 2, "6E": 2)")
    {
        const std::string file = WriteUnitFile(m_home.Path(), R"({"user": "op", "password": "pw", "versions": {)" +
                                                                  versions + "}, " + body + "}");
        ASSERT_TRUE(m_sim.Start({"--listen", "127.0.0.3:0", "--unit", file, "--frame-log", LogPath()}));
        m_directory.units = {IUnitDirectory::Endpoint{0x7F000003, m_sim.Port(), true, false}};
        m_processor = std::make_unique<AidedProcessor>();
        m_processor->SetServerIndex(0);
        ASSERT_TRUE(m_processor->Connect(false, false, false, nullptr));
        m_provider.processor = m_processor.get();
    }

    std::string LogPath() const { return m_home.File("frames.log"); }
    std::vector<std::string> Log(const std::string& prefix) const { return FrameLogLines(LogPath(), prefix); }

    TempHome m_home;
    // The unit's connection manager, without HTTP connections.
    CSiteListData m_siteList;
    CComms m_comms{&m_siteList};
    FakeUnitDirectory m_directory;
    FakeProvider m_provider;
    FakeScreens m_screens;
    UnitSim m_sim;
    std::unique_ptr<AidedProcessor> m_processor;
};
