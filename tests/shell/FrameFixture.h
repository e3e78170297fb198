#pragma once

// A logged-on main frame in a fresh home, with the main view installed and
// the frame's site list as the directory of the units to connect; short
// time-outs for the simulated units.
#include "framework/CommandIds.h"
#include "platform/TcpSocket.h"
#include "protocol/UnitDirectory.h"
#include "shell/Connecting.h"
#include "shell/EmptyMainView.h"
#include "shell/MainFrame.h"
#include "shell/PasswordListData.h"
#include "site/sitelist/SiteUnitDirectory.h"
#include "support/FakeUnitDirectory.h"
#include "support/TempHome.h"
#include "support_gui/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>

class FrameFixture : public testing::Test {
protected:
    // A whole connect and load of a site may take this long on a loaded machine.
    static constexpr int kLoadWait = 30000;

    static void SetUpTestSuite()
    {
        setenv("KELMVIEW_TIMEOUT_PERCENT", "5", 1);
        setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    }
    static void TearDownTestSuite() { unsetenv("KELMVIEW_TIMEOUT_PERCENT"); }

    void SetUp() override
    {
        CPasswordListData users;
        users.ParseLine("bob\t15\tpw", '\t');
        ASSERT_TRUE(users.Save());
    }

    // A connection view still running is let finish before the frame goes.
    void TearDown() override
    {
        if (m_frame)
            if (auto* view = qobject_cast<CConnecting*>(m_frame->ActiveView()))
                WaitUntil([&] { return !view->IsRunning(); }, kLoadWait);
        m_frame.reset();
        IUnitDirectory::Install(nullptr);
    }

    // With a form factory the frame's forms come from it (and m_main stays
    // null unless it makes the empty main view).
    void StartFrame(CMainFrame::FormFactory factory = {})
    {
        m_frame = std::make_unique<CMainFrame>();
        const bool ownForms = static_cast<bool>(factory);
        if (ownForms)
            m_frame->SetFormFactory(std::move(factory));
        m_frame->SetCommandLineOptions("bob", "pw", "", "", "", "", "", "", "", "", "", "", "", "");
        m_frame->resize(900, 700);
        m_frame->show();
        ASSERT_TRUE(WaitUntil([&] { return m_frame->SystemData() != nullptr; }));
        m_frame->PushFormView(IDD_MAIN_VIEW, false);
        ASSERT_TRUE(m_frame->IsLoggedOn());
        m_main = qobject_cast<CEmptyMainView*>(m_frame->ActiveView());
        if (!ownForms) {
            ASSERT_NE(m_main, nullptr);
        }
        m_directory = std::make_unique<CSiteUnitDirectory>([this] { return &m_frame->SiteList(); });
        IUnitDirectory::Install(m_directory.get());
    }

    // A network site of the units of the directory, with their log-on
    // "op"/"pw", made the current site; its index.
    int AddNetworkSite(const FakeUnitDirectory& units, const std::string& customer, const std::string& siteName)
    {
        CSiteListData& sites = m_frame->SiteList();
        sites.AddSite();
        sites.SetCustomer(customer);
        sites.SetSite(siteName);
        sites.SetConnectionType(2);
        std::vector<uint32_t> addresses, ports;
        for (const IUnitDirectory::Endpoint& unit : units.units) {
            addresses.push_back(unit.address);
            ports.push_back(unit.port);
        }
        sites.SetUnits(addresses, ports, std::vector<bool>(addresses.size(), true), "op", "pw");
        return sites.GetCurrentSite();
    }

    TempHome m_home;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CSiteUnitDirectory> m_directory;
    CEmptyMainView* m_main = nullptr;
};
