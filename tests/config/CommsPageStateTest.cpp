// The Comms page's rules without widgets: the derived addresses, the number
// arrows and answer rings, new entries, and which address changes it asks
// about.
#include "config/CommsPageState.h"
#include "protocol/IPv4Address.h"

#include <gtest/gtest.h>

namespace {

// Checks the Comms page's rules directly on SCommsPage and SCommsUnit values, with no window and
// no simulated unit. Ip turns dotted text into a number, and Unit builds a unit whose loaded
// copies equal its current values, so a test starts from an unchanged unit and its own edits make
// the differences. The page tests select a unit before anything else, because the step and leave
// functions take just the page and act on what is selected there.
uint32_t Ip(const char* text)
{
    uint32_t address = 0;
    EXPECT_TRUE(IPv4FromText(text, address)) << text;
    return address;
}

SCommsUnit Unit(int interfaces, int modems)
{
    SCommsUnit unit;
    for (int i = 0; i < interfaces; ++i) {
        // The count is raised first, then the entry is made, and after that its address and
        // netmask are written by index.
        unit.ethernet.count = i + 1;
        EnsureInterface(unit.ethernet, i);
        unit.ethernet.addresses[static_cast<size_t>(i)] = Ip("10.0.0.5") + static_cast<uint32_t>(i);
        unit.ethernet.netMasks[static_cast<size_t>(i)] = Ip("255.255.255.0");
    }
    for (int i = 0; i < modems; ++i) {
        unit.modems.count = i + 1;
        EnsureModem(unit.modems, i);
    }
    // The loaded copies are taken last, once the interfaces and modems are complete; taken
    // earlier, a fresh unit would already count as changed.
    unit.loadedEthernet = unit.ethernet;
    unit.loadedModems = unit.modems;
    return unit;
}

} // namespace

TEST(CommsPageState, DerivedAddressesUseTheLeadingOnesOfTheNetmask)
{
    struct Case {
        const char* address;
        const char* netmask;
        const char* network;
        const char* broadcast;
    };
    const std::vector<Case> cases = {
        {"192.168.1.7", "255.255.255.0", "192.168.1.0", "192.168.1.255"},
        {"192.168.1.7", "255.0.255.0", "192.0.0.0", "192.255.255.255"},
        {"10.20.30.40", "255.255.240.0", "10.20.16.0", "10.20.31.255"},
        {"10.20.30.40", "0.0.0.0", "0.0.0.0", "255.255.255.255"},
        {"10.20.30.40", "255.255.255.255", "10.20.30.40", "10.20.30.40"},
        {"10.20.30.40", "127.255.255.255", "0.0.0.0", "255.255.255.255"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IPv4ToText(NetworkAddress(Ip(c.address), Ip(c.netmask))), c.network) << c.netmask;
        EXPECT_EQ(IPv4ToText(BroadcastAddress(Ip(c.address), Ip(c.netmask))), c.broadcast) << c.netmask;
    }
}

TEST(CommsPageState, NumberArrowsStopAtOneAndFourAndKeepValuesBeyondTheCount)
{
    SCommsPage page;
    page.units = {Unit(0, 2)};
    SelectCommsUnit(page, 0);
    EXPECT_EQ(page.interface, -1) << "no interface yet";
    StepInterfaceCount(page, -1);
    EXPECT_EQ(page.units[0].ethernet.count, 1);
    EXPECT_EQ(page.interface, 0) << "the new interface is shown, made with zeros";
    EXPECT_EQ(page.units[0].ethernet.addresses, std::vector<uint32_t>{0});
    // Five steps up from 1 would reach 6, so the count has to stop at 4 on the way.
    for (int i = 0; i < 5; ++i)
        StepInterfaceCount(page, 1);
    EXPECT_EQ(page.units[0].ethernet.count, 4);

    // The second modem is chosen so that lowering the number from 2 to 1 removes the one being
    // shown.
    SelectModem(page, 1);
    page.units[0].modems.initStrings[1] = "ATZ";
    StepModemCount(page, -1);
    EXPECT_EQ(page.units[0].modems.count, 1);
    EXPECT_EQ(page.modem, 0) << "the modem shown went away: the first is shown";
    StepModemCount(page, -1);
    EXPECT_EQ(page.units[0].modems.count, 1);
    StepModemCount(page, 1);
    EXPECT_EQ(page.units[0].modems.initStrings[1], "ATZ") << "lowering the number keeps the values";
    EXPECT_EQ(page.units[0].modems.ringbackTimes[0], static_cast<uint32_t>(kDefaultRingbackSeconds));

    // The unit shows the interface and modem last chosen.
    SelectInterface(page, 2);
    // The second unit has a single interface, so index 2 cannot carry over to it and has to be
    // remembered for the first unit.
    page.units.push_back(Unit(1, 1));
    SelectCommsUnit(page, 1);
    SelectCommsUnit(page, 0);
    EXPECT_EQ(page.interface, 2);
    EXPECT_EQ(page.modem, 0);
}

TEST(CommsPageState, AnswerRingsStayWithinZeroToFifteen)
{
    SCommsPage page;
    page.units = {Unit(1, 1)};
    SelectCommsUnit(page, 0);
    // 42 is cut to 15 and reported as a change; leaving the field again with 15 already stored
    // reports none.
    EXPECT_TRUE(LeaveAnswerRings(page, 42));
    EXPECT_EQ(page.units[0].modems.answerRings[0], 15u);
    EXPECT_FALSE(LeaveAnswerRings(page, 15));
    StepAnswerRings(page, 1);
    EXPECT_EQ(page.units[0].modems.answerRings[0], 15u);
    EXPECT_TRUE(LeaveAnswerRings(page, 0));
    StepAnswerRings(page, -1);
    EXPECT_EQ(page.units[0].modems.answerRings[0], 0u);
}

TEST(CommsPageState, AddressChangesNameEachInterfaceThatChanges)
{
    SCommsUnit unit = Unit(2, 0);
    EXPECT_TRUE(AddressChanges(unit).empty());
    EXPECT_FALSE(unit.Changed());
    unit.gateway = Ip("10.0.0.254");
    unit.ethernet.enabled[1] = true;
    EXPECT_TRUE(AddressChanges(unit).empty()) << "the gateway and enabled flags are no address";
    EXPECT_TRUE(unit.Changed());

    unit.ethernet.netMasks[1] = Ip("255.255.0.0");
    EXPECT_EQ(AddressChanges(unit),
              std::vector<std::string>{"eth1: 10.0.0.6/255.255.255.0 becomes 10.0.0.6/255.255.0.0"});
    unit.ethernet.count = 1;
    EXPECT_EQ(AddressChanges(unit), std::vector<std::string>{"eth1: 10.0.0.6/255.255.255.0 goes away"});
    unit.ethernet.count = 3;
    EnsureInterface(unit.ethernet, 2);
    unit.ethernet.addresses[2] = Ip("10.1.0.1");
    // The last entry is taken because eth1, back within the count with its edited netmask, is
    // listed before it. No netmask was set for eth2, hence 0.0.0.0.
    EXPECT_EQ(AddressChanges(unit).back(), "eth2: new, 10.1.0.1/0.0.0.0");
}
