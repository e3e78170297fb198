/*
 * Checks a list of site records: how it is filled, sorted, searched, parsed from lines and written
 * back as lines, and how the addresses of a site's units are worked out. Setters such as
 * SetCustomer and SetAddress take no index and write to the current site, which AddSite, FindSite
 * and SetCurrentSite move, so the order of calls matters. The getters take a record's index
 * instead, and that index changes meaning when the list is sorted or a record is removed. Calls
 * report failure by their result, and several tests also check what the output arguments hold
 * afterwards.
 */
#include "site/sitelist/SiteListData.h"

#include "protocol/PasswordScrambler.h"
#include "site/common/IPv4Text.h"

#include <gtest/gtest.h>

namespace {

// A list with the sites given as (customer, site), added and then sorted.
void Fill(CSiteListData& list, const std::vector<std::pair<std::string, std::string>>& sites)
{
    // Nothing here sorts, so the records stay as added until a test calls Sort itself. AddSite
    // makes the new record the current one, which is where the two setters write. A failed ASSERT
    // leaves only this helper, not the test that called it.
    for (const auto& [customer, site] : sites) {
        ASSERT_TRUE(list.AddSite());
        ASSERT_TRUE(list.SetCustomer(customer));
        ASSERT_TRUE(list.SetSite(site));
    }
}

// Gives each record as "customer/site", with a space and the address behind it if there is one, so
// that records with equal keys can be told apart.
std::vector<std::string> Keys(const CSiteListData& list)
{
    std::vector<std::string> keys;
    for (int i = 0; i < list.GetSiteCount(); ++i) {
        std::string customer, site, address;
        list.GetCustomer(i, customer);
        list.GetSite(i, site);
        list.GetAddress(i, address);
        keys.push_back(customer + "/" + site + (address.empty() ? "" : " " + address));
    }
    return keys;
}

} // namespace

TEST(SiteListData, SortsNaturallyAndKeepsEqualKeysInOrder)
{
    CSiteListData list;
    Fill(list, {{"B", "Site 10"}, {"B", "Site 2"}, {"A", "x"}, {"B", "Site 2"}});
    // Indices 1 and 3 are the two "B/Site 2" records in the order they were added. Their addresses
    // mark them, so the sort can be seen to keep that order.
    list.SetCurrentSite(1);
    list.SetAddress("first");
    list.SetCurrentSite(3);
    list.SetAddress("second");
    // The result tells whether the order changed: true here, false for the second call on a sorted
    // list. "Site 2" comes before "Site 10" because the digits compare as a number.
    EXPECT_TRUE(list.Sort());
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"A/x", "B/Site 2 first", "B/Site 2 second", "B/Site 10"}));
    EXPECT_FALSE(list.Sort());

    // A parsed line goes behind the records with an equal key.
    ASSERT_TRUE(list.ParseLine("B\tSite 2\tthird\t\t\t\t0\tN\t\t", '\t'));
    ASSERT_TRUE(list.ParseLine("A\tw\t\t\t\t\t0\tN\t\t", '\t'));
    // This line has eight TABs where the one before has nine, so its last field is not closed. It
    // is refused whole: the list below shows a single "A/w".
    EXPECT_FALSE(list.ParseLine("A\tw\t\t\t\t\t0\tN\t", '\t'));
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"A/w", "A/x", "B/Site 2 first", "B/Site 2 second", "B/Site 2 third",
                                                    "B/Site 10"}));
}

TEST(SiteListData, CurrentSiteAndLookUps)
{
    CSiteListData list;
    EXPECT_FALSE(list.SetCustomer("x")); // no current site
    EXPECT_FALSE(list.SetConnectionType(1));
    Fill(list, {{"A", "One"}, {"A", "Two"}, {"C", "Three"}});
    EXPECT_EQ(list.GetCurrentSite(), 2);
    EXPECT_EQ(list.FindSite("A", "Two"), 1);
    EXPECT_EQ(list.GetCurrentSite(), 1);
    // A search that finds nothing leaves the current site at 1, whereas a refused SetCurrentSite
    // below resets it to -1.
    EXPECT_EQ(list.FindSite("a", "two"), -1); // exact, case and all
    EXPECT_EQ(list.GetCurrentSite(), 1);
    EXPECT_FALSE(list.SetCurrentSite(3));
    EXPECT_EQ(list.GetCurrentSite(), -1);
    EXPECT_TRUE(list.SetCurrentSite(2));
    EXPECT_TRUE(list.RemoveSite(0));
    // Two records remain, at 0 and 1, so the current index now points past the end. After a
    // removal the caller has to choose the current site anew.
    EXPECT_EQ(list.GetCurrentSite(), 2); // left as it was
    EXPECT_FALSE(list.RemoveSite(2));
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"A/Two", "C/Three"}));
}

TEST(SiteListData, SetConnectionTypeOutsideOneToThreeStoresTwo)
{
    CSiteListData list;
    ASSERT_TRUE(list.AddSite());
    int32_t type = 0;
    for (const auto& [given, stored] :
         std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {3, 3}, {7, 2}, {0, 2}, {-1, 2}}) {
        // The call succeeds even when it replaces the value, so the result does not tell a caller
        // that 7 was stored as 2.
        EXPECT_TRUE(list.SetConnectionType(given));
        list.GetConnectionType(0, type);
        EXPECT_EQ(type, stored) << given;
    }
    EXPECT_FALSE(list.GetConnectionType(1, type));
    EXPECT_EQ(type, 2);
}

TEST(SiteListData, GetSiteCountsTheRecordsOfACustomer)
{
    CSiteListData list;
    Fill(list, {{"A", "a1"}, {"B", "b1"}, {"C", "c1"}, {"B", "b2"}, {"D", "d1"}, {"E", "e1"}});
    list.Sort(); // A a1, B b1, B b2, C c1, D d1, E e1
    const std::string b = "B", nobody = "Z", empty;
    std::string name;
    // Without a customer, or with an empty one, the index counts through the whole list.
    EXPECT_TRUE(list.GetSite(5, name));
    EXPECT_EQ(name, "e1");
    EXPECT_TRUE(list.GetSite(5, name, &empty));
    EXPECT_EQ(name, "e1");
    // With a customer, the index counts that customer's records only: 1 is b2, the second of B,
    // while record 1 of the whole list is b1.
    EXPECT_TRUE(list.GetSite(1, name, &b));
    EXPECT_EQ(name, "b2");
    EXPECT_TRUE(list.GetSite(5, name, &b)); // B has two sites: its last one
    EXPECT_EQ(name, "b2");
    EXPECT_TRUE(list.GetSite(5, name, &nobody)); // none: the list's first
    EXPECT_EQ(name, "a1");
    // The index must lie within the whole list even when a customer is given. Index 5 was cut back
    // to B's last site, but 6 is past the six records, so the call fails and clears the name.
    EXPECT_FALSE(list.GetSite(6, name, &b));
    EXPECT_EQ(name, "");
}

TEST(SiteListData, TextFieldsRefuseWhatTheFileCannotHold)
{
    CSiteListData list;
    ASSERT_TRUE(list.AddSite());
    // TAB separates the fields of a line and CR or LF would break it, so each of them alone is
    // enough to refuse a value.
    for (const std::string bad : {"tab\there", "line\r\nbreak", "feed\nonly", "return\ronly"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(list.SetCustomer(bad));
        EXPECT_FALSE(list.SetSite(bad));
        EXPECT_FALSE(list.SetContactPhone(bad));
        EXPECT_FALSE(list.SetContactFax(bad));
        EXPECT_FALSE(list.SetContactName(bad));
        EXPECT_FALSE(list.SetSystemPhone(bad));
        EXPECT_FALSE(list.SetPellorinAccount(bad, "ok"));
        EXPECT_FALSE(list.SetPellorinAccount("ok", bad));
        EXPECT_FALSE(list.SetUnits({}, {}, {}, bad, "pw"));
    }
    // An address may hold CR LF pairs, which the line stores as a backslash and an n. A lone CR or
    // LF is refused, and so is a text that already has those two characters, as "C:\new" does,
    // since it would look the same as a stored break.
    for (const std::string bad : {"tab\there", "feed\nonly", "return\ronly", "C:\\new\\files", "a\r\n\n"})
        EXPECT_FALSE(list.SetAddress(bad)) << bad;
    // Here the length of the password is refused, not its characters.
    EXPECT_FALSE(list.SetUnits({}, {}, {}, "user", std::string(10000, 'p')));

    EXPECT_TRUE(list.SetAddress("Unit 4\r\nPark Road\r\n"));
    // The password may hold TABs and breaks, because the line carries it scrambled and not as
    // typed.
    EXPECT_TRUE(list.SetUnits({}, {}, {}, "user", "tab\tand\r\nbreak in a password"));
    std::string text;
    list.GetAddress(0, text);
    EXPECT_EQ(text, "Unit 4\r\nPark Road\r\n");
}

TEST(SiteListData, FormatLineOfARecord)
{
    CSiteListData list;
    ASSERT_TRUE(list.AddSite());
    list.SetCustomer("C");
    list.SetSite("S");
    list.SetAddress("a\r\nb");
    list.SetContactName("N");
    list.SetConnectionType(1);
    list.SetAutoTest(0, true);
    list.SetSystemPhone("0123");
    list.SetPellorinAccount("rc", "rs");
    // Two addresses but one port and one flag: the second unit is written below as disabled with
    // port 5200.
    list.SetUnits({0x0A000001, 0xC0A80102}, {6000}, {true}, "user", "pw");
    std::string line;
    ASSERT_TRUE(list.FormatLine(list.GetSiteRecord(0), line));
    // The scrambled password is not compared as text. The line is cut around it, from behind the
    // five characters of "user" and its TAB up to the next TAB, and the piece is unscrambled in
    // place afterwards.
    const size_t password = line.find("user\t") + 5;
    const size_t end = line.find('\t', password);
    std::string stored = line.substr(password, end - password);
    EXPECT_EQ(line.substr(0, password), "C\tS\ta\\nb\t\t\tN\t1\t2\t1\t0123\tuser\t");
    EXPECT_EQ(line.substr(end), "\trc\trs\t1\t10.0.0.1\t6000\t0\t192.168.1.2\t5200\t\r\n");
    CPasswordScrambler::UnscramblePassword(stored);
    EXPECT_EQ(stored, "pw");
    EXPECT_FALSE(list.FormatLine(nullptr, line));
    EXPECT_EQ(line, "");
}

TEST(SiteListData, SetUnitsFillsShortArraysWithDefaults)
{
    CSiteListData list;
    ASSERT_TRUE(list.AddSite());
    EXPECT_TRUE(list.SetUnits({}, {}, {}, "", ""));
    EXPECT_EQ(list.GetUnitCount(0), 0);
    // The addresses set the number of units; ports and flags that are missing take defaults. Unit
    // 1 thus gets port 5200 and is disabled.
    EXPECT_TRUE(list.SetUnits({0x01020304, 0x05060708}, {7000}, {}, "u", "p"));
    EXPECT_EQ(list.GetUnitCount(0), 2);
    // A site that does not exist gives -1, which keeps it apart from a site with no units, which
    // gives 0.
    EXPECT_EQ(list.GetUnitCount(1), -1);
    std::string address;
    uint32_t port = 0;
    bool enabled = true;
    EXPECT_TRUE(list.GetUnitAddress(0, 1, address, port, enabled));
    EXPECT_EQ(address, "5.6.7.8");
    EXPECT_EQ(port, 5200u);
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(list.GetUnitAddress(0, 2, address, port, enabled));
    EXPECT_EQ(address, "");
    EXPECT_FALSE(list.GetUnitAddress(0, -1, address, port, enabled));
    std::string name;
    EXPECT_TRUE(list.GetUnitName(0, 1, name, enabled));
    // The name counts from one while the index counts from zero, so index 1 is "Unit 2".
    EXPECT_EQ(name, "Unit 2");
    EXPECT_FALSE(list.GetUnitName(0, 2, name, enabled));
    EXPECT_EQ(list.FindUnitByIP(0, 0x05060708), 1);
    EXPECT_EQ(list.FindUnitByIP(0, 0x05060709), -1);
    EXPECT_EQ(list.FindUnitByIP(1, 0x05060708), -1);
}

TEST(SiteListData, AddressTextsConvertAsTheProgramReadsThem)
{
    struct {
        const char* text;
        uint32_t value;
        bool usable;
    } cases[] = {
        {"10.1.2.3", 0x0A010203, true},
        {"10.1", 0x0A010000, true},
        {"192.168.300.1", 0xC0A82C01, false},
        {"cam.local", 0, false},
        {"", 0, false},
        {"0.0.0.0", 0, false},
        {"10abc.x", 0x0A000000, false},
        {"1.2.3.4.5", 0x01020304, false},
        {"1.2.3.", 0x01020300, false},
        {"010.001.002.003", 0x0A010203, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertAddressText(c.text), c.value) << c.text;
        EXPECT_EQ(IsUsableAddressText(c.text), c.usable) << c.text;
    }
    EXPECT_EQ(FormatIPv4(0xC0A80102), "192.168.1.2");
}

TEST(SiteListData, EndpointsOfUnits)
{
    CSiteListData list;
    list.SetFileVersion(105);
    ASSERT_TRUE(list.ParseLine(
        "C\tS\t\t\t\t\t0\t3\t2\t\tu\t\t\t\t1\t10.1.2.3\t5300\t0\tcam.local\t5200\t1\t0.0.0.0\t5201\t", '\t'));
    uint32_t address = 0, port = 0;
    bool enabled = false, viaRelay = false;
    std::string reason;
    // Before BuildUnitEndpoints there is no working address.
    EXPECT_FALSE(list.GetUnitEndpoint(0, 0, address, port, enabled, viaRelay, &reason));
    // A failed call gives defaults and not the unit's own data: port 5200 although the line says
    // 5300, and disabled although its flag is 1.
    EXPECT_EQ(std::tie(address, port, enabled, viaRelay), std::make_tuple(0u, 5200u, false, false));
    EXPECT_NE(reason.find("Unit 1"), std::string::npos);

    list.BuildUnitEndpoints(0);
    EXPECT_TRUE(list.GetUnitEndpoint(0, 0, address, port, enabled, viaRelay, &reason));
    EXPECT_EQ(std::tie(address, port, enabled, viaRelay), std::make_tuple(0x0A010203u, 5300u, true, false));
    // The other two units were built as well, but their texts give no usable address. The reason
    // quotes the text as it stands in the line.
    EXPECT_FALSE(list.GetUnitEndpoint(0, 1, address, port, enabled, viaRelay, &reason));
    EXPECT_EQ(address, 0u);
    EXPECT_NE(reason.find("\"cam.local\" is not a usable IPv4 address"), std::string::npos) << reason;
    EXPECT_FALSE(list.GetUnitEndpoint(0, 2, address, port, enabled, viaRelay, &reason));
    EXPECT_NE(reason.find("\"0.0.0.0\""), std::string::npos) << reason;
    // Index 3 is past the three units. The reason may be left out of the call.
    EXPECT_FALSE(list.GetUnitEndpoint(0, 3, address, port, enabled, viaRelay));
    EXPECT_EQ(std::tie(address, port, enabled, viaRelay), std::make_tuple(0u, 5200u, false, false));
    EXPECT_FALSE(list.GetUnitEndpoint(1, 0, address, port, enabled, viaRelay, &reason));
    EXPECT_NE(reason.find("no site 1"), std::string::npos);

    // The relay service's answer; ports and flags only as far as they reach.
    EXPECT_TRUE(list.SetUnitEndpoints(0, {0x01010101, 0x02020202}, {7001}, {true}));
    EXPECT_TRUE(list.GetUnitEndpoint(0, 0, address, port, enabled, viaRelay));
    EXPECT_EQ(std::tie(address, port, enabled, viaRelay), std::make_tuple(0x01010101u, 7001u, true, true));
    EXPECT_TRUE(list.GetUnitEndpoint(0, 1, address, port, enabled, viaRelay));
    // The second address came without port or flag, so it reads 5200 and not via the relay. It
    // works now although the unit's own text, "cam.local", did not.
    EXPECT_EQ(std::tie(address, port, enabled, viaRelay), std::make_tuple(0x02020202u, 5200u, false, false));
    // The answer had two addresses for three units, so the third still has none.
    EXPECT_FALSE(list.GetUnitEndpoint(0, 2, address, port, enabled, viaRelay));
    EXPECT_FALSE(list.SetUnitEndpoints(1, {}, {}, {}));
}
