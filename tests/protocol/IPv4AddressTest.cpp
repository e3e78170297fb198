/*
 * Checks the conversion between a 32-bit address and its dotted text, with the first octet in the
 * top byte.
 */
#include "protocol/IPv4Address.h"

#include <gtest/gtest.h>

TEST(IPv4Address, TextFromTheTopByteDown)
{
    EXPECT_EQ(IPv4ToText(0xC0A80A01u), "192.168.10.1");
    EXPECT_EQ(IPv4ToText(0x7F000001u), "127.0.0.1");
    EXPECT_EQ(IPv4ToText(0u), "0.0.0.0");
    EXPECT_EQ(IPv4ToText(0xFFFFFFFFu), "255.255.255.255");
}

TEST(IPv4Address, ParsesOnlyFourOctets)
{
    uint32_t address = 0;
    EXPECT_TRUE(IPv4FromText("192.168.10.1", address));
    EXPECT_EQ(address, 0xC0A80A01u);
    // Leading zeros are read as decimal, so 010 is 10 and not octal 8.
    EXPECT_TRUE(IPv4FromText("010.0.0.255", address));
    EXPECT_EQ(address, 0x0A0000FFu);
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.", ".1.2.3", "1..2.3", "a.b.c.d", "1.2.3.4 ",
                            "1234.1.1.1", "-1.2.3.4"}) {
        // Set anew for each text to show that a refused one leaves the caller's value alone.
        address = 77;
        EXPECT_FALSE(IPv4FromText(bad, address)) << bad;
        EXPECT_EQ(address, 77u) << bad;
    }
}
