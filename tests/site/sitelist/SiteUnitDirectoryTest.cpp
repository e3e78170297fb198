/*
 * Checks the unit directory that sits on a site list, once against a live simulated unit and once
 * with no list at all. The first test fills a one-site list, installs the directory for command
 * processors to find, and connects by server index. The second questions the directory directly
 * about its call-back settings.
 */
#include "platform/TcpSocket.h"
#include "protocol/CommandProcessor.h"
#include "site/settings/Registry.h"
#include "site/sitelist/SiteListData.h"
#include "site/sitelist/SiteUnitDirectory.h"
#include "support/TempHome.h"
#include "support/UnitSim.h"

#include <gtest/gtest.h>

// A processor reaches the current site's unit through the site list, and a
// unit whose address is no IPv4 address is refused with a reason.
TEST(SiteUnitDirectory, ProcessorConnectsThroughTheSiteList)
{
    TempHome home;
    UnitSim sim;
    ASSERT_TRUE(sim.Start({"--listen", "127.0.0.2:0", "--user", "op", "--password", "pw"}));

    CSiteListData list;
    ASSERT_TRUE(list.AddSite());
    ASSERT_TRUE(list.SetCustomer("Acme"));
    ASSERT_TRUE(list.SetSite("Depot"));
    ASSERT_TRUE(list.SetUnits({0x7F000002, 0}, {sim.Port(), 5200}, {true, true}, "op", "pw"));
    list.BuildUnitEndpoints(list.GetCurrentSite());

    CSiteUnitDirectory directory([&] { return &list; });
    IUnitDirectory::Install(&directory);
    CCommandProcessor processor;
    processor.SetServerIndex(0);
    EXPECT_TRUE(processor.Connect(false, false, false, nullptr)) << processor.LastConnectError();
    EXPECT_TRUE(processor.Ping());

    CCommandProcessor second;
    second.SetServerIndex(1);
    EXPECT_FALSE(second.Connect(false, false, false, nullptr));
    EXPECT_FALSE(second.LastConnectError().empty());
    // The directory is a local object, so it is uninstalled before it goes out of scope.
    IUnitDirectory::Install(nullptr);
}

TEST(SiteUnitDirectory, CallBackSettingsHaveADefaultPortAndReadBack)
{
    TempHome home;
    CSiteUnitDirectory directory([] { return nullptr; });
    EXPECT_EQ(directory.CallBackPort(), 5210);
    EXPECT_EQ(directory.CallBackAddress(), 0u);
    ASSERT_TRUE(CRegistry().WriteCallBack(0xC0A80105, 6210));
    EXPECT_EQ(directory.CallBackAddress(), 0xC0A80105u);
    EXPECT_EQ(directory.CallBackPort(), 6210);
    IUnitDirectory::Endpoint endpoint;
    std::string reason;
    EXPECT_FALSE(directory.GetUnitEndpoint(0, endpoint, reason));
    EXPECT_EQ(reason, "No site list.");
}
