// The automation files AUTOPORT.CFG and QZD.CMD: their lines written and
// read back, hostile texts refused, and the port and device lists' order.
#include "site/automation/AutoDeviceData.h"
#include "site/automation/AutoPortData.h"
#include "site/automation/AutomationText.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kAddress = (10u << 24) | 5; // 10.0.0.5

// Only name and speed can vary, so a test on order or editing sees no other difference between two
// ports.
SPortData Port(const std::string& name, int32_t speed = 12800)
{
    return {name, kAddress, 3, speed, SPortData::kUsageRolay};
}

// Stops at the first index that GetPort refuses, so the list needs no separate count here.
std::vector<std::string> Names(const CAutoPortData& list)
{
    std::vector<std::string> names;
    SPortData port;
    for (int i = 0; list.GetPort(i, port); ++i)
        names.push_back(port.name);
    return names;
}

// Command, numbers and duration keep their defaults, which makes this a device record and not a
// command. In the file those defaults show as a command of 0000 and as blanks.
SAutoDeviceData Gate()
{
    SAutoDeviceData gate;
    gate.name = "Gate";
    gate.address = kAddress;
    gate.type = SAutoDeviceData::kTypeRolay;
    gate.comPort = 3;
    gate.deviceAddress = 1;
    gate.relayMask = 2;
    // Day zero of the date type is midnight on 30 December 1899, which the file holds as
    // 301218990000.
    gate.when = CDateTime(0.0);
    return gate;
}

// Keeps the address, com port, device address and relay mask of the device, because these tie a
// command to it. The name is replaced, so no test can pass by matching names. A duration of -1
// means unset and is written as blanks.
SAutoDeviceData Command(const SAutoDeviceData& device, int32_t command, const CDateTime& when, int32_t duration = -1)
{
    SAutoDeviceData record = device;
    record.command = command;
    record.when = when;
    record.duration = duration;
    record.name = "entry";
    return record;
}

// With no connection behind it a list can still be edited in memory, while reads and writes
// through it must fail.
CAutoFileTransport NoTransport()
{
    return CAutoFileTransport(nullptr, nullptr, -1);
}

TEST(AutoPortFile, DockIsReadAndWrittenBackByteForByte)
{
    // The columns are name, address, com port, speed and usage, parted by single tabs.
    const std::string text = "Dock\t10.0.0.5\t3\t12800\t4\n";
    std::vector<SPortData> ports;
    std::string error;
    ASSERT_TRUE(ParsePortFile(text, ports, error)) << error;
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0], (SPortData{"Dock", kAddress, 3, 12800, 4}));
    EXPECT_EQ(FormatPortLine(ports[0]), text);
}

TEST(AutoPortFile, LineEndsAndEmptyLinesDoNoHarmAndTheLastLineNeedsNoLineFeed)
{
    std::vector<SPortData> ports;
    std::string error;
    // Between the two ports stand a line of CR LF alone and a line of LF alone; both are skipped.
    // The second address has all bits set, the largest that four octets can give.
    ASSERT_TRUE(ParsePortFile("A\t1.2.3.4\t1\t12800\t4\r\n\r\n\nB\t255.255.255.255\t10\t12800\t10", ports, error));
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].name, "A");
    EXPECT_EQ(ports[1], (SPortData{"B", 0xFFFFFFFFu, 10, 12800, 10}));
    // An empty text is a valid file without ports. The vector still holds the two ports from
    // above, so this also shows that a parse replaces what was there.
    EXPECT_TRUE(ParsePortFile("", ports, error));
    EXPECT_TRUE(ports.empty());
}

TEST(AutoPortFile, HostileTextsAreRefusedWithTheLineAndWhy)
{
    struct Case {
        std::string text;
        const char* error;
    };
    const std::string good = "Dock\t10.0.0.5\t3\t12800\t4\n";
    // Each text breaks one thing, so the message can be tied to it. Where a good line stands
    // first, the message must count it and the result must still be empty. The last text holds
    // nothing but empty lines, which are allowed, so only its size can be the reason for the
    // refusal.
    const std::vector<Case> cases = {
        {good + "X\t300.1.2.3\t3\t12800\t4\n", "line 2: the address"},
        {"X\t10.1.2.300\t3\t12800\t4\n", "line 1: the address"},
        {"X\t10.1.2\t3\t12800\t4\n", "line 1: the address"},
        {"X\t10.1.2.3.4\t3\t12800\t4\n", "line 1: the address"},
        {"X\t10.0.0.5\t3\t12800\n", "line 1: a port needs"},
        {"X\t10.0.0.5\t3\t12800\t4\t9\n", "line 1: a port needs"},
        {"X\t10.0.0.5\tCom3\t12800\t4\n", "line 1: the com port"},
        {"X\t10.0.0.5\t3\t99999999999\t4\n", "line 1: the speed"},
        {"X\t10.0.0.5\t3\t12800\t\n", "line 1: the usage"},
        {"X\x01\t10.0.0.5\t3\t12800\t4\n", "line 1: the port name"},
        {good + std::string(2000, 'a') + "\t10.0.0.5\t3\t12800\t4\n", "line 2 is longer"},
        {std::string(kMaxAutomationFileSize + 1, '\n'), "the file is larger"},
    };
    for (const Case& c : cases) {
        // Starts with a port in the vector, so that finding it empty afterwards proves the parser
        // cleared it.
        std::vector<SPortData> ports{Port("left over")};
        std::string error;
        EXPECT_FALSE(ParsePortFile(c.text, ports, error)) << c.text.substr(0, 60);
        // Searching backwards from position 0 can match at the start only, so this is a prefix
        // test: the rest of the message may change freely.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_TRUE(ports.empty());
    }
}

TEST(AutoPortList, PortsStaySortedByNameWithoutCase)
{
    CAutoPortData list(NoTransport());
    // Position is filled in by the call with the index where the port landed. The values handed
    // back in below do not choose the place; the name does.
    int position = -1;
    ASSERT_TRUE(list.AddPort(position, Port("b")));
    ASSERT_TRUE(list.AddPort(position, Port("A")));
    EXPECT_EQ(position, 0);
    // Without case "a" equals "A", so this pins down where equal names go: behind those already
    // there.
    ASSERT_TRUE(list.AddPort(position, Port("a")));
    EXPECT_EQ(position, 1) << "an equal name goes behind";
    ASSERT_TRUE(list.AddPort(position, Port("x")));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "a", "b", "x"}));

    // A new name, even by case only, moves the port; a new speed does not.
    position = 3;
    ASSERT_TRUE(list.EditPort(position, Port("X", 9600)));
    EXPECT_EQ(position, 3);
    position = 0;
    // Taking out "A" leaves a, b, X, and "c" then belongs at index 2. The caller has to go on with
    // the returned position, since the old one now names another port.
    ASSERT_TRUE(list.EditPort(position, Port("c")));
    EXPECT_EQ(position, 2);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b", "c", "X"}));
    position = 1;
    ASSERT_TRUE(list.EditPort(position, Port("b", 9600)));
    EXPECT_EQ(position, 1);
    SPortData port;
    ASSERT_TRUE(list.GetPort(1, port));
    EXPECT_EQ(port.speed, 9600);

    // Four ports have indexes 0 to 3, so 4 is the first one that an edit must refuse.
    position = 4;
    EXPECT_FALSE(list.EditPort(position, Port("z")));
    // An index outside the list removes nothing. Only the next call takes a port out, the "a" in
    // front.
    list.RemovePort(7);
    list.RemovePort(0);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"b", "c", "X"}));
    // The file text is the lines in list order. "c" has the default speed again because an edit
    // replaces the whole record.
    EXPECT_EQ(list.FileText(),
              FormatPortLine(Port("b", 9600)) + FormatPortLine(Port("c")) + FormatPortLine(Port("X", 9600)));
}

TEST(AutomationNames, ControlCharactersAreRefusedWhereANameIsSet)
{
    CAutoPortData ports(NoTransport());
    CAutoDeviceData devices(NoTransport());
    // A tab or a line end inside a name would be read back as a field or line border. The name
    // with the zero byte needs its length of 3 given, because a plain literal would end at that
    // byte and arrive as "a".
    for (const std::string& name :
         std::vector<std::string>{"a\tb", "a\rb", "a\nb", std::string("a\0b", 3), "a\x1b", "a\x7f"}) {
        int position = -1;
        EXPECT_FALSE(ports.AddPort(position, Port(name)));
        EXPECT_FALSE(devices.AddDevice(position, name, kAddress, 5, 3, 1, 2));
        // Everything but the name is in order here, so the name alone can cause the refusal.
        SAutoDeviceData command = Command(Gate(), SAutoDeviceData::kTurnOn, CDateTime(2006, 3, 1, 7, 30, 0));
        command.name = name;
        EXPECT_FALSE(devices.AddCommand(position, command));
    }
    int position = 0;
    ASSERT_TRUE(ports.AddPort(position, Port("Dock")));
    // A refused edit must leave the old entry as it was, not half changed or removed.
    EXPECT_FALSE(ports.EditPort(position, Port("Do\tck")));
    EXPECT_EQ(Names(ports), std::vector<std::string>{"Dock"});
    EXPECT_EQ(devices.GetCount(), 0);
    // Bytes above 0x7F are allowed. Where char is signed, \xE9 is negative, so a plain comparison
    // with the blank would wrongly count it as a control character.
    EXPECT_TRUE(IsStorableAutomationName("Front door \xE9"));
}

TEST(AutoDeviceFile, GateIsWrittenAsItsSixtySixCharacterLineAndReadBack)
{
    const std::string line = FormatDeviceLine(Gate());
    // Columns from 0: length 0-2, type 3-4, address 5-19, com port 21-23, device address 25-27,
    // relay mask 29-31, the bar at 32, command 33-36, date 37-48, four two-digit numbers 49-56,
    // duration 57-60, and the name from 61 on. The tests below aim at fields by these offsets.
    EXPECT_EQ(line, "06605010.000.000.005.003.001.002|0000301218990000" + std::string(12, ' ') + "Gate\n");
    EXPECT_EQ(line.size(), 66u);
    std::vector<SAutoDeviceData> records;
    std::string error;
    ASSERT_TRUE(ParseDeviceFile(line, records, error)) << error;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], Gate());

    // The length in front counts the name and the line feed: without the four letters of "Gate",
    // 66 becomes 62.
    SAutoDeviceData unnamed = Gate();
    unnamed.name.clear();
    EXPECT_EQ(FormatDeviceLine(unnamed).substr(0, 3), "062");
}

TEST(AutoDeviceFile, CommandFieldsGoOutAndComeBack)
{
    struct Case {
        SAutoDeviceData record;
        const char* tail; // from the date field on
    };
    SAutoDeviceData numbered = Command(Gate(), SAutoDeviceData::kTurnOff, CDateTime(2035, 12, 31, 23, 59, 0));
    // Unset and zero must stay apart in the file: -1 becomes two blanks and 0 becomes "00", so
    // these four numbers read "01  9900".
    numbered.numbers = {1, -1, 99, 0};
    SAutoDeviceData undated = Command(Gate(), SAutoDeviceData::kTurnOn, CDateTime());
    // An invalid date is written as twelve blanks. With eight for the numbers and four for the
    // duration that makes the 24 blanks expected below.
    undated.when.SetStatus(CDateTime::invalid);
    const std::vector<Case> cases = {
        {Command(Gate(), SAutoDeviceData::kForceOn, CDateTime(2006, 3, 1, 7, 30, 0), 45),
         "010320060730        0045entry\n"},
        {Command(Gate(), SAutoDeviceData::kTurnOn, CDateTime(2006, 3, 1, 7, 30, 0)), "010320060730            entry\n"},
        {numbered, "31122035235901  9900    entry\n"},
        {undated, "                        entry\n"},
    };
    for (const Case& c : cases) {
        const std::string line = FormatDeviceLine(c.record);
        EXPECT_EQ(line.substr(37), c.tail);
        std::vector<SAutoDeviceData> records;
        std::string error;
        ASSERT_TRUE(ParseDeviceFile(line, records, error)) << error;
        ASSERT_EQ(records.size(), 1u);
        // An undated record is compared by its invalid status and by the line it is written back
        // as, not by the whole record.
        EXPECT_EQ(records[0].when.IsValid(), c.record.when.IsValid());
        if (c.record.when.IsValid()) {
            EXPECT_EQ(records[0], c.record);
        }
        EXPECT_EQ(FormatDeviceLine(records[0]), line) << "byte for byte";
    }
}

TEST(AutoDeviceFile, WholeNumbersAreReadAndOutOfRangeFieldsRefused)
{
    // Three-digit fields take their whole value: device address 300 stays 300.
    SAutoDeviceData wide = Gate();
    // 300 does not fit into one byte, where it would turn into 44.
    wide.deviceAddress = 300;
    wide.comPort = 999;
    std::vector<SAutoDeviceData> records;
    std::string error;
    ASSERT_TRUE(ParseDeviceFile(FormatDeviceLine(wide), records, error)) << error;
    EXPECT_EQ(records.at(0).deviceAddress, 300);
    EXPECT_EQ(records.at(0).comPort, 999);

    // Each change puts one value outside what its columns can hold: 1000 needs four digits where
    // there are three, 100 three where there are two, 10000 five where there are four, and -1 is
    // no valid mask. The lambdas capture nothing, which lets them convert to the plain function
    // pointers of the vector.
    for (auto change : std::vector<void (*)(SAutoDeviceData&)>{
             [](SAutoDeviceData& r) { r.deviceAddress = 1000; }, [](SAutoDeviceData& r) { r.relayMask = -1; },
             [](SAutoDeviceData& r) { r.type = 100; }, [](SAutoDeviceData& r) { r.duration = 10000; },
             [](SAutoDeviceData& r) { r.numbers[2] = 100; }, [](SAutoDeviceData& r) { r.name = "a\nb"; }}) {
        SAutoDeviceData record = Gate();
        change(record);
        EXPECT_FALSE(IsStorableDeviceRecord(record)) << FormatDeviceLine(record);
    }
}

TEST(AutoDeviceFile, HostileLinesAreRefusedWithTheLineAndWhy)
{
    const std::string good = FormatDeviceLine(Gate());
    // Overwrites as many bytes as it is given in a copy of the good line. The length stays the
    // same and all later columns keep their place, so only the field aimed at is wrong.
    auto with = [&](size_t at, const std::string& bytes) { return std::string(good).replace(at, bytes.size(), bytes); };
    struct Case {
        std::string text;
        const char* error;
    };
    // Offsets are those of the line layout above. The cut at 60 is one character short of where
    // the name starts. 310220061200 asks for 31 February, and 010109990000 for the year 999. The
    // line with 950 letters has 1011 characters, more than three digits of length can state, and
    // gets another message than the one with 1100 zeros.
    const std::vector<Case> cases = {
        {good + "0661234\n" + good, "line 2: the line is too short"},
        {good.substr(0, 60), "line 1: the line is too short"},
        {with(5, "300"), "line 1: an octet"},
        {with(17, "256"), "line 1: an octet"},
        {with(8, ","), "line 1: a dot is missing"},
        {with(25, "3a0"), "line 1: an address field"},
        {with(3, "x5"), "line 1: the length or the type"},
        {with(32, "!"), "line 1: the bar"},
        {with(33, "00-1"), "line 1: the command"},
        {with(37, "310220061200"), "line 1: the date"},
        {with(37, "3012 1890000"), "line 1: the date"},
        {good + good.substr(0, 61) + "a\x02\n", "line 2: the name"},
        {good + std::string(1100, '0') + "\n", "line 2 is longer"},
        {good.substr(0, 61) + std::string(950, 'n'), "line 1: the line is longer"},
        {with(37, "010109990000"), "line 1: the date"},
    };
    for (const Case& c : cases) {
        // A record left in the vector shows that a refused file empties it, also when good lines
        // came before the bad one.
        std::vector<SAutoDeviceData> records{Gate()};
        std::string error;
        EXPECT_FALSE(ParseDeviceFile(c.text, records, error)) << c.text.substr(0, 70);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_TRUE(records.empty());
    }
}

TEST(AutoDeviceFile, LineEndsAndUnsetFields)
{
    const std::string good = FormatDeviceLine(Gate());
    // CR LF ends, an empty line and a last line without a line feed.
    std::string text = good.substr(0, good.size() - 1) + "\r\n\r\n" + good.substr(0, good.size() - 1);
    std::vector<SAutoDeviceData> records;
    std::string error;
    // Both lines still state a length of 066, although one now ends in CR LF and the other has no
    // line end. The reader goes by the real line end here.
    ASSERT_TRUE(ParseDeviceFile(text, records, error)) << error;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].name, "Gate");
    // A blank in a duration or a two-digit number makes it unset.
    std::string holes = good;
    // Both replacements keep the length, so the second offset is still right after the first. A
    // field with digits and a blank mixed, such as "0 45", is not read as 45 or 045 but as unset.
    holes.replace(57, 4, "0 45").replace(49, 2, "1 ");
    ASSERT_TRUE(ParseDeviceFile(holes, records, error)) << error;
    EXPECT_EQ(records.at(0).duration, -1);
    EXPECT_EQ(records.at(0).numbers[0], -1);
}

TEST(AutoDeviceList, DevicesByNameInFrontAndCommandsByDeviceAndTime)
{
    CAutoDeviceData list(NoTransport());
    int position = -1;
    // After the name come address, type, com port, device address and relay mask, the same values
    // as in Gate(), so commands made from Gate() belong to this device.
    ASSERT_TRUE(list.AddDevice(position, "Gate", kAddress, 5, 3, 1, 2));
    EXPECT_TRUE(list.IsChanged());
    // Cleared so that the check after the next AddCommand proves that this call sets the flag
    // again.
    list.SetChanged(false);
    const SAutoDeviceData gate = Gate();
    const SAutoDeviceData at8 = Command(gate, SAutoDeviceData::kTurnOn, CDateTime(2006, 3, 1, 8, 0, 0));
    const SAutoDeviceData at7 = Command(gate, SAutoDeviceData::kTurnOff, CDateTime(2006, 3, 1, 7, 0, 0));
    SAutoDeviceData otherUnit = at7;
    otherUnit.address = kAddress - 1;
    // The assignment yields position itself, so the call can take it by reference and leave the
    // new index in it.
    ASSERT_TRUE(list.AddCommand(position = -1, at8));
    EXPECT_TRUE(list.IsChanged());
    ASSERT_TRUE(list.AddCommand(position = -1, at7));
    EXPECT_EQ(position, 1);
    ASSERT_TRUE(list.AddCommand(position = -1, otherUnit));
    EXPECT_EQ(position, 1);
    // By plain character codes "Gate" would come first, as capitals are lower than small letters;
    // index 0 shows that case is ignored.
    ASSERT_TRUE(list.AddDevice(position, "door", kAddress, 4, 3, 7, 0));
    EXPECT_EQ(position, 0);
    ASSERT_TRUE(list.AddDevice(position, "GATE", kAddress, 4, 3, 8, 0));
    EXPECT_EQ(position, 2) << "behind the equal name, in front of the commands";

    std::vector<std::string> order;
    SAutoDeviceData record;
    for (int i = 0; list.GetRecord(i, record); ++i)
        order.push_back(record.name + (record.IsDevice() ? "" : " " + record.when.Format("%H:%M")));
    EXPECT_EQ(order, (std::vector<std::string>{"door", "Gate", "GATE", "entry 07:00", "entry 07:00", "entry 08:00"}));
    // Two entries read "entry 07:00", so the address has to show that the lower one is in front.
    ASSERT_TRUE(list.GetRecord(3, record));
    EXPECT_EQ(record.address, kAddress - 1);

    // A command at a position inside the list replaces the record there.
    SAutoDeviceData later = at7;
    later.when = CDateTime(2006, 3, 2, 7, 0, 0);
    // Index 4 holds the 07:00 command of Gate. Moved to the next day it sorts behind the 08:00 one
    // and ends at index 5, with the count still 6.
    position = 4;
    ASSERT_TRUE(list.AddCommand(position, later));
    EXPECT_EQ(position, 5);
    EXPECT_EQ(list.GetCount(), 6);
    EXPECT_FALSE(list.RemoveRecord(6));
    EXPECT_FALSE(list.AddCommand(position = -1, gate)) << "a device is not a command";
}

TEST(AutoDeviceList, TheCommandsOfADeviceAreFoundMovedAndRemovedByItsRecord)
{
    CAutoDeviceData list(NoTransport());
    int position = -1;
    const SAutoDeviceData gate = Gate();
    // Differs from Gate in the relay mask alone, so a match that left the mask out would mix up
    // the commands of the two devices.
    SAutoDeviceData relay3 = gate;
    relay3.relayMask = 4;
    ASSERT_TRUE(list.AddDevice(position, "Gate", kAddress, 5, 3, 1, 2));
    ASSERT_TRUE(list.AddDevice(position, "Gate", kAddress, 5, 3, 1, 4)); // a second device of that name
    ASSERT_TRUE(list.AddCommand(position = -1, Command(gate, 1, CDateTime(2006, 3, 1, 8, 0, 0))));
    ASSERT_TRUE(list.AddCommand(position = -1, Command(relay3, 2, CDateTime(2006, 3, 1, 9, 0, 0))));
    ASSERT_TRUE(list.AddCommand(position = -1, Command(gate, 3, CDateTime(2006, 3, 1, 10, 0, 0), 45)));

    // Indexes 0 and 1 are the two devices. The 10:00 command with mask 2 stands in front of the
    // 9:00 one with mask 4.
    EXPECT_EQ(list.CommandsFor(gate), (std::vector<int>{2, 3})) << "by relay mask before time";
    EXPECT_EQ(list.CommandsFor(relay3), std::vector<int>{4});
    SAutoDeviceData moved = gate;
    moved.address = kAddress + 1;
    moved.deviceAddress = 9;
    EXPECT_EQ(list.MoveCommands(gate, moved), 2);
    EXPECT_TRUE(list.CommandsFor(gate).empty());
    EXPECT_EQ(list.CommandsFor(moved), (std::vector<int>{3, 4}));
    SAutoDeviceData record;
    // The last command is the 10:00 one. Its duration must survive, since a move changes the
    // device fields only.
    ASSERT_TRUE(list.GetRecord(4, record));
    EXPECT_EQ(record.duration, 45);
    // Only commands go: both devices and the one command with mask 4 remain.
    EXPECT_EQ(list.RemoveCommandsFor(moved), 2);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.CommandsFor(relay3), std::vector<int>{2});
}

TEST(AutomationLists, AListThatWasNotReadIsNeverWritten)
{
    CAutoPortData ports(NoTransport());
    CAutoDeviceData devices(NoTransport());
    int position = -1;
    ASSERT_TRUE(ports.AddPort(position, Port("Dock")));
    std::vector<SAutoTransferFailure> failures;
    // The port added above would give the file content, yet the write is refused, because writing
    // a list that was never read could replace entries nobody has seen.
    EXPECT_FALSE(ports.WriteFile(failures));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].unit, -1);
    // The same vector goes in again. One entry afterwards shows that failures of earlier calls do
    // not pile up.
    EXPECT_FALSE(devices.WriteFile(failures));
    ASSERT_EQ(failures.size(), 1u);
    // Without a connection a read fails and says why.
    EXPECT_FALSE(ports.ReadFile());
    EXPECT_FALSE(ports.IsRead());
    // The failed read also dropped the port that was added by hand.
    EXPECT_EQ(ports.GetCount(), 0);
    EXPECT_NE(ports.LastError().find("no connection"), std::string::npos) << ports.LastError();
    EXPECT_FALSE(devices.ReadFile());
    EXPECT_FALSE(ports.Commit(failures));
    std::string why;
    // Writing a single command at once needs the connection too, and fails with it missing.
    EXPECT_FALSE(devices.WriteImmediate(Command(Gate(), 1, CDateTime(0.0)), why));
}

} // namespace
