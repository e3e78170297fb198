// The keep-alive against a site of simulated units: it pings every unit
// while the frame is connected, and a reconnect's connection thread, which
// deletes the units and makes them anew, stops and joins it first, so that
// no ping meets a unit being deleted (under ThreadSanitizer the pings of a
// keep-alive that went on raced the deletion), and it goes on afterwards.
#include "FakeViewFrame.h"

#include "site/SiteFakes.h"
#include "site/model/SystemData.h"
#include "support/PollUntil.h"
#include "viewcore/workers/KeepAlive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

constexpr int kUnits = 4;

class KeepAliveTest : public SiteFixture {
protected:
    void SetUp() override
    {
        SiteFixture::SetUp();
        // Every reply comes late: a round of pings takes longer than the
        // pause between rounds, so the keep-alive is pinging most of the time.
        for (int unit = 0; unit < kUnits; ++unit)
            ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit(), {"--fault", "delay=150"}));
        m_system.SetComms(&m_comms);
        ASSERT_TRUE(m_system.CreateUnits(kUnits, false, true, 1));
        m_frame.site = &m_system;
    }

    size_t Pings() const { return CountOf(kUnits - 1, "01"); }

    FakeSiteFrame m_siteFrame;
    FakeUnitComms m_comms;
    CSystemData m_system;
    CFakeViewFrame m_frame;
};

} // namespace

TEST_F(KeepAliveTest, AReconnectDeletesNoUnitUnderAPingAndThePingsGoOn)
{
    std::atomic<int> lost{0};
    const auto keepAlive = std::make_shared<CKeepAlive>(m_frame, [&] { ++lost; });
    keepAlive->Start();
    const size_t connected = Pings();
    ASSERT_TRUE(PollUntil([&] { return Pings() >= connected + 2; }, 20000));

    // The connection thread of a reconnect, as the connection view runs it.
    std::jthread connecting([&] {
        for (int round = 0; round < 6; ++round) {
            m_system.DeleteUnits();
            m_system.CreateUnits(kUnits, false, true, 1);
        }
    });
    connecting.join();
    for (int unit = 0; unit < kUnits; ++unit)
        ASSERT_NE(m_system.GetCommandProcessor(unit), nullptr) << unit;

    const size_t reconnected = Pings();
    EXPECT_TRUE(PollUntil([&] { return Pings() >= reconnected + 2; }, 20000));
    EXPECT_TRUE(keepAlive->IsRunning());
    EXPECT_EQ(lost.load(), 0);
    keepAlive->Close();
    EXPECT_FALSE(keepAlive->IsRunning());
}

// A keep-alive that ends before the site model is forgotten by it; one that
// outlives it is stopped by the site model's end and not started again.
TEST_F(KeepAliveTest, WhicheverEndsFirstLeavesNothingBehind)
{
    {
        const auto keepAlive = std::make_shared<CKeepAlive>(m_frame, [] {});
        keepAlive->Start();
        const size_t before = Pings();
        ASSERT_TRUE(PollUntil([&] { return Pings() > before; }, 20000));
    }
    m_system.DeleteUnits();

    auto site = std::make_unique<CSystemData>();
    site->SetComms(&m_comms);
    ASSERT_TRUE(site->CreateUnits(kUnits, false, true, 1));
    m_frame.site = site.get();
    const auto keepAlive = std::make_shared<CKeepAlive>(m_frame, [] {});
    keepAlive->Start();
    // It is attached before its first ping.
    const size_t before = Pings();
    ASSERT_TRUE(PollUntil([&] { return Pings() > before; }, 20000));
    site.reset();
    m_frame.site = nullptr;
    EXPECT_FALSE(keepAlive->IsRunning());
    keepAlive->Start();
    EXPECT_FALSE(keepAlive->IsRunning());
    keepAlive->Close();
}
