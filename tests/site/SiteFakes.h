#pragma once

#include "platform/HttpFile.h"
#include "platform/TcpSocket.h"
#include "protocol/UserWarning.h"
#include "site/model/SiteClock.h"
#include "site/sitelist/SiteFrame.h"
#include "site/sitelist/SiteListData.h"
#include "site/comms/UnitComms.h"
#include "support/SimSite.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

// The main frame as the site model sees it: rights, camera limit and a site
// list whose current site is "Acme" / "Depot".
class FakeSiteFrame : public ISiteFrame {
public:
    FakeSiteFrame()
    {
        list.AddSite();
        list.SetCustomer("Acme");
        list.SetSite("Depot");
        ISiteFrame::Install(this);
    }
    ~FakeSiteFrame() override { ISiteFrame::Install(nullptr); }
    int UserRights() override { return rights; }
    int CameraLimit() override { return limit; }
    const CSiteListData* SiteList() override { return &list; }

    int rights = 1;
    int limit = 0;
    CSiteListData list;
};

// A connection manager without relay service or HTTP connections.
class FakeUnitComms : public IUnitComms {
public:
    CCommandProcessor* GetRelayClient() const override { return nullptr; }
    bool SendCgiRequest(int, const std::string&) override
    {
        ++httpRequests;
        return false;
    }
    std::unique_ptr<CHttpFile> SendHTTPRequest(int, const std::string&, int*) override
    {
        ++httpRequests;
        return nullptr;
    }
    int httpRequests = 0;
};

// Simulated units in a fresh home, short time-outs, warnings counted and a
// clock the test moves.
class SiteFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("KELMVIEW_TIMEOUT_PERCENT", "5", 1);
        setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    }

    void SetUp() override
    {
        InstallWarningSink([this](const std::string& text) {
            ++m_warnings;
            m_lastWarning = text;
        });
        InstallSiteClock([this] { return m_now; });
    }

    void TearDown() override
    {
        InstallWarningSink({});
        InstallSiteClock({});
    }

    // Number of requests with this code that unit received.
    size_t CountOf(size_t unit, const std::string& code) const
    {
        size_t count = 0;
        for (const std::string& received : m_site.RequestCodes(unit))
            count += received == code;
        return count;
    }

    TempHome m_home;
    SimSite m_site{m_home.Path()};
    std::atomic<int> m_warnings{0};
    std::string m_lastWarning;
    CDateTime m_now{2024, 3, 5, 12, 0, 30};
};
