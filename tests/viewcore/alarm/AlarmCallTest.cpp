// The alarm call's reading and checking, the route it changes, and the
// volume controllers over a mixer.
#include "site/sitelist/SiteListData.h"
#include "support/TempHome.h"
#include "viewcore/alarm/AlarmCall.h"
#include "viewcore/workers/FakeMixer.h"
#include "viewcore/alarm/RouteTool.h"
#include "viewcore/alarm/VolumeOut.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The texts, each with its NUL.
std::string Texts(std::initializer_list<std::string> texts)
{
    // The NUL is pushed separately because appending the text copies its characters without an end
    // mark. Callers must pass data() with size(), as the result has NULs in the middle.
    std::string bytes;
    for (const std::string& text : texts) {
        bytes += text;
        bytes.push_back('\0');
    }
    return bytes;
}

constexpr uint32_t kUnitAddress = 0x0A010203; // 10.1.2.3
constexpr uint32_t kOtherAddress = 0x0A010209;

class AlarmCallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sites.AddSite());
        m_sites.SetCustomer("Acme");
        m_sites.SetSite("Depot");
        ASSERT_TRUE(m_sites.SetUnits({kUnitAddress, 0x0A010204}, {5200, 5200}, {true, true}, "op", "pw"));
    }

    // Runs reading and checking as one step. When the reading fails the check is skipped, so the
    // route stays as the caller passed it and the reason is the one from the reading.
    bool Check(const std::string& bytes, uint32_t caller, SAlarmRoute& route, std::string& reason)
    {
        SAlarmCall call;
        return ParseAlarmCall(bytes.data(), bytes.size(), call, reason) &&
               CheckAlarmCall(call, m_sites, caller, route, reason);
    }

    CSiteListData m_sites;
};

TEST_F(AlarmCallTest, ReadsFourOrFiveTextsWithinTheBytesRead)
{
    SAlarmCall call;
    std::string reason;
    const std::string four = Texts({"Acme", "Depot", "Door forced", "255.255.255.0"});
    ASSERT_TRUE(ParseAlarmCall(four.data(), four.size(), call, reason)) << reason;
    EXPECT_EQ(call.customer, "Acme");
    EXPECT_EQ(call.site, "Depot");
    EXPECT_EQ(call.alarmText, "Door forced");
    EXPECT_EQ(call.mask, "255.255.255.0");
    EXPECT_EQ(call.historyStart, "");

    const std::string five = four + Texts({"20261215103000"});
    ASSERT_TRUE(ParseAlarmCall(five.data(), five.size(), call, reason)) << reason;
    EXPECT_EQ(call.historyStart, "20261215103000");

    // The texts must end inside what was read: the byte after the read
    // (a NUL here) is not looked at.
    const std::string padded = Texts({"Acme", "Depot", "Door"}) + "255.255.255.0" + '\0';
    EXPECT_FALSE(ParseAlarmCall(padded.data(), padded.size() - 1, call, reason));

    const struct {
        std::string bytes;
        const char* what;
    } refused[] = {
        {"", "nothing read"},
        {Texts({"Acme", "Depot"}) + "Door forced", "three texts"},
        {Texts({"Acme", "Depot", "Door forced"}) + "255.255.255.0", "mask without its NUL"},
        {four + "2026121510", "history start without its NUL"},
        {four + std::string(600, 'x'), "longer than a call"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(ParseAlarmCall(c.bytes.data(), c.bytes.size(), call, reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
    }
}

TEST_F(AlarmCallTest, AcceptsOnlyAKnownSitesUnitWithAMaskAndATime)
{
    SAlarmRoute route;
    std::string reason;
    ASSERT_TRUE(Check(Texts({"Acme", "Depot", "Door", "255.255.0.0"}), kUnitAddress, route, reason)) << reason;
    EXPECT_EQ(route.site, 0);
    EXPECT_EQ(route.network, "10.1.0.0"); // the first unit's network, masked
    EXPECT_EQ(route.prefixLength, 16);
    EXPECT_EQ(route.gateway, "10.1.2.3");

    const struct {
        std::string bytes;
        uint32_t caller;
        const char* what;
    } refused[] = {
        {Texts({"Acme", "Elsewhere", "Door", "255.255.255.0"}), kUnitAddress, "site not in the list"},
        {Texts({"Other", "Depot", "Door", "255.255.255.0"}), kUnitAddress, "customer not in the list"},
        {Texts({"Acme", "Depot", "Door", "255.255.255.0"}), kOtherAddress, "caller not a unit of the site"},
        {Texts({"Acme", "Depot", "Door", "255.255.255.0"}), 0, "no caller address"},
        {Texts({"Acme", "Depot", "Door", "255.0.255.0"}), kUnitAddress, "mask with a gap"},
        {Texts({"Acme", "Depot", "Door", "255.255.255"}), kUnitAddress, "mask of three parts"},
        {Texts({"Acme", "Depot", "Door", "-net 1.2.3.4"}), kUnitAddress, "mask that is an option"},
        {Texts({"Acme", "Depot", "Door", "255.255.255.0", "20261301000000"}), kUnitAddress, "month 13"},
        {Texts({"Acme", "Depot", "Door", "255.255.255.0", "2026121510"}), kUnitAddress, "history start too short"},
    };
    // The route still holds site 0 from the accepted call when the first case runs, so the -1
    // below shows that a refusal resets it.
    for (const auto& c : refused) {
        EXPECT_FALSE(Check(c.bytes, c.caller, route, reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
        EXPECT_EQ(route.site, -1) << c.what;
    }
}

TEST(NetworkMaskPrefix, CountsContiguousOnesOnly)
{
    const std::pair<const char*, int> cases[] = {
        {"255.255.255.0", 24}, {"255.255.255.255", 32}, {"255.128.0.0", 9}, {"0.0.0.0", -1},
        {"255.255.0.255", -1}, {"255.255.255.0.1", -1}, {"", -1},           {"255.255.256.0", -1},
    };
    for (const auto& [mask, prefix] : cases)
        EXPECT_EQ(NetworkMaskPrefix(mask), prefix) << mask;
}

// Keeps the argument lists it is given instead of running a command, so the tests can compare them
// and the machine's own routes stay untouched. The flags choose which step fails.
class RecordingRouteTool : public IRouteTool {
public:
    bool MayChangeRoutes() override { return allowed; }
    bool Run(const std::vector<std::string>& arguments, std::string& error) override
    {
        // Recorded before the failure below, so a delete that fails still appears in runs.
        runs.push_back(arguments);
        if (arguments.size() > 1 && arguments[1] == "del" && !deleteWorks) {
            error = "no such route";
            return false;
        }
        return true;
    }
    std::string RouteTable() const override { return table; }
    bool allowed = true;
    bool deleteWorks = true;
    std::string table;
    std::vector<std::vector<std::string>> runs;
};

// The heading of Linux's /proc/net/route. The tables written below put their rows under it, with
// tabs between the columns as in the kernel's file.
const char* kRouteHeading = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(ChangeAlarmRoute, DeletesThenAddsEachValueAnArgumentOrRunsNothingWithoutTheRight)
{
    // A machine with a default route via 192.168.7.1 on its LAN.
    TempHome home;
    const std::string table = home.File("route");
    // Addresses are hexadecimal with the bytes reversed: 0107A8C0 read from the right is C0 A8 07
    // 01, or 192.168.7.1. The stream is a temporary, so the file is closed and complete when the
    // statement ends.
    std::ofstream(table) << kRouteHeading << "eth0\t00000000\t0107A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                         << "eth0\t0007A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    SAlarmRoute route;
    route.network = "10.1.2.0";
    route.prefixLength = 24;
    route.gateway = "192.168.7.9";
    RecordingRouteTool tool;
    tool.table = table;
    tool.deleteWorks = false; // no route yet is no failure
    std::string error;
    EXPECT_TRUE(ChangeAlarmRoute(tool, route, error)) << error;
    // The add follows although the delete reported an error. Network, "via" and gateway are
    // separate arguments, so no value has to be split or quoted.
    const std::vector<std::vector<std::string>> expected = {
        {"route", "del", "10.1.2.0/24"},
        {"route", "add", "10.1.2.0/24", "via", "192.168.7.9"},
    };
    EXPECT_EQ(tool.runs, expected);

    RecordingRouteTool refused;
    refused.table = table;
    refused.allowed = false;
    EXPECT_FALSE(ChangeAlarmRoute(refused, route, error));
    EXPECT_NE(error.find("administrator"), std::string::npos);
    EXPECT_TRUE(refused.runs.empty());
}

TEST(ChangeAlarmRoute, TakesOnlyWhatTheMachineDoesNotRouteAlready)
{
    // The kernel's tables, addresses in its byte order. The office: a default
    // route via 10.1.7.254 on the LAN 10.1.0.0/16, a VPN's 172.16.0.0/16 with
    // its own default route via 172.16.0.1, an earlier call's 10.5.2.0/24 via
    // the site's unit 10.5.2.3, and 10.6.0.0/16 via a router of the LAN. The
    // van: a default route without a gateway (a modem) beside the LAN
    // 192.168.8.0/24.
    TempHome home;
    const std::string heading = kRouteHeading;
    const std::string office = home.File("office");
    std::ofstream(office) << heading
                          << "eth0\t00000000\tFE07010A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                             "eth0\t0000010A\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
                             "tun0\t00000000\t010010AC\t0003\t0\t0\t50\t00000000\t0\t0\t0\n"
                             "tun0\t000010AC\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
                             "eth0\t0002050A\t0302050A\t0003\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
                             "eth0\t0000060A\t0900010A\t0003\t0\t0\t0\t0000FFFF\t0\t0\t0\n";
    const std::string van = home.File("van");
    std::ofstream(van) << heading
                       << "ppp0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
                          "wlan0\t0008A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    // A row that stops after its second column. Such a table has to refuse the change, since
    // taking it for an empty one would hide routes that must be kept.
    const std::string garbled = home.File("garbled");
    std::ofstream(garbled) << heading << "eth0\t0000010A\n";
    std::vector<SMachineRoute> routes;
    ASSERT_TRUE(ReadMachineRoutes(office, routes));
    ASSERT_EQ(routes.size(), 6u);
    // The file's 0002050A becomes 0x0A050200, so routes are held with the first address part in
    // the highest byte, like the unit addresses they are compared with.
    EXPECT_EQ(routes[4].destination, 0x0A050200u);
    EXPECT_EQ(routes[4].mask, 0xFFFFFF00u);
    EXPECT_EQ(routes[4].gateway, 0x0A050203u);

    const struct {
        std::string table;
        const char* network;
        int prefix;
        std::string refusal; // empty: changed
    } cases[] = {
        {office, "0.0.0.0", 1, "shorter than /16"},
        {office, "10.0.0.0", 8, "shorter than /16"},
        {office, "10.1.0.0", 15, "shorter than /16"},
        {office, "10.1.0.0", 16, "default gateway 10.1.7.254"},
        {office, "10.1.7.0", 24, "default gateway 10.1.7.254"},
        {office, "172.16.0.0", 16, "default gateway 172.16.0.1"},
        {office, "10.1.2.0", 24, "overlaps this machine's route to 10.1.0.0/16"},
        {office, "172.16.9.0", 24, "overlaps this machine's route to 172.16.0.0/16"},
        {office, "10.6.0.0", 16, "overlaps this machine's route to 10.6.0.0/16 via 10.1.0.9"},
        {office, "10.6.3.0", 24, "overlaps this machine's route to 10.6.0.0/16 via 10.1.0.9"},
        {office, "10.5.2.0", 24, ""}, // the earlier call's, through a unit of the site
        {office, "10.5.0.0", 16, ""},
        {office, "10.2.0.0", 16, ""},
        {van, "192.168.8.0", 24, "overlaps this machine's route to 192.168.8.0/24"},
        {van, "192.168.0.0", 16, "overlaps this machine's route to 192.168.8.0/24"},
        {van, "10.2.0.0", 16, ""},
        {garbled, "10.2.0.0", 16, "routing table (" + garbled + ") cannot be read"},
        {home.File("none"), "10.2.0.0", 16, "cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table + ": " + c.network + "/" + std::to_string(c.prefix));
        SAlarmRoute route;
        route.network = c.network;
        route.prefixLength = c.prefix;
        route.gateway = "10.5.2.4";
        route.siteUnits = {0x0A050203, 0x0A050204};
        RecordingRouteTool tool;
        tool.table = c.table;
        std::string error;
        EXPECT_EQ(ChangeAlarmRoute(tool, route, error), c.refusal.empty()) << error;
        if (!c.refusal.empty()) {
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
            // A refusal must come before the delete; otherwise the machine could lose a route and
            // get nothing in its place.
            EXPECT_TRUE(tool.runs.empty());
        } else {
            // One delete and one add.
            EXPECT_EQ(tool.runs.size(), 2u);
        }
    }
}

TEST_F(AlarmCallTest, TheRouteKnowsTheUnitsOfTheCallsSite)
{
    SAlarmRoute route;
    std::string reason;
    ASSERT_TRUE(Check(Texts({"Acme", "Depot", "Door", "255.255.255.0"}), kUnitAddress, route, reason)) << reason;
    // Both units are listed, not just the caller, so a route left by a call through the other unit
    // can still be recognised as the site's own.
    EXPECT_EQ(route.siteUnits, (std::vector<uint32_t>{kUnitAddress, 0x0A010204}));
}

TEST(VolumeOut, ReadsAndSetsEveryChannelWithinTheBoundsOnly)
{
    FakeMixer mixer;
    // The mixer is installed before the controller is made, so the controller finds its line
    // there.
    mixer.Install();
    CVolumeOutMaster master;
    ASSERT_TRUE(master.HasControl());
    EXPECT_EQ(master.GetMinimum(), 0);
    EXPECT_EQ(master.GetMaximum(), 100);
    // Both ends count: 100 - 0 + 1 = 101.
    EXPECT_EQ(master.GetSteps(), 101);
    EXPECT_EQ(master.GetVolume(), 40);
    master.SetVolume(100);
    EXPECT_EQ(mixer.lines[EMixerLine::Speakers].values, (std::vector<int>{100, 100}));
    // Values outside the range are dropped, not moved to the nearest bound: a clamped -1 would
    // have left both channels at 0. 70000 also does not fit in 16 bits, where it would wrap to
    // 4464.
    for (int outside : {-1, 101, 70000})
        master.SetVolume(outside);
    EXPECT_EQ(mixer.lines[EMixerLine::Speakers].values, (std::vector<int>{100, 100}));
    EXPECT_TRUE(master.Mute());
    EXPECT_TRUE(mixer.lines[EMixerLine::Speakers].muted);
    EXPECT_TRUE(master.Unmute());
    EXPECT_FALSE(mixer.lines[EMixerLine::Speakers].muted);

    int seen = -1;
    int user = 7;
    // The second argument hands back the pointer given at registration. Multiplying by the 7
    // behind it shows that both the volume and the pointer arrive: 3 * 7 = 21.
    master.SetChangeCallback([&](int volume, void* value) { seen = volume * *static_cast<int*>(value); }, &user);
    // The levels are set before the listener is called because the listener takes no arguments, so
    // the new volume has to be read from the mixer.
    mixer.lines[EMixerLine::Speakers].values = {3, 3};
    mixer.lines[EMixerLine::Speakers].listener();
    EXPECT_EQ(seen, 21);

    // A failed read gives -1, which lies below the minimum of 0 and so cannot be mistaken for
    // silence.
    mixer.failReads = true;
    EXPECT_EQ(master.GetVolume(), -1);
}

TEST(VolumeOut, WithoutAMixerOrALineThereIsNoControl)
{
    SetSystemMixer(nullptr);
    CVolumeOutWave none;
    EXPECT_FALSE(none.HasControl());
    EXPECT_EQ(none.GetVolume(), -1);
    EXPECT_EQ(none.GetMaximum(), -1);
    none.SetVolume(10); // does nothing, and does not fail
    EXPECT_FALSE(none.Mute());

    // Two more ways to have no control while a mixer is present: the wave line is missing, and the
    // speaker line exists but is disabled.
    FakeMixer mixer;
    mixer.lines.erase(EMixerLine::WaveOut);
    mixer.lines[EMixerLine::Speakers].control.disabled = true;
    mixer.Install();
    CVolumeOutWave wave;
    CVolumeOutMaster disabled;
    EXPECT_FALSE(wave.HasControl());
    EXPECT_FALSE(disabled.HasControl());
    disabled.SetVolume(50);
    // Counts writes at the mixer itself, which shows that SetVolume on the disabled line stopped
    // before reaching it.
    EXPECT_EQ(mixer.writes, 0);
}

} // namespace
