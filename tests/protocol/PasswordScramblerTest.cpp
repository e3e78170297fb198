#include "protocol/PasswordScrambler.h"

#include <gtest/gtest.h>

TEST(PasswordScrambler, RoundTripsWithFreshSalt)
{
    for (const std::string plain : {"", "secret", "12345678", "a much longer password with blanks", "\xE9t\xE9"}) {
        std::string first = plain;
        std::string second = plain;
        CPasswordScrambler::ScramblePassword(first);
        CPasswordScrambler::ScramblePassword(second);
        EXPECT_NE(first, second) << plain;
        for (char c : first)
            EXPECT_TRUE(c >= '0' && c <= '?');
        CPasswordScrambler::UnscramblePassword(first);
        CPasswordScrambler::UnscramblePassword(second);
        EXPECT_EQ(first, plain);
        EXPECT_EQ(second, plain);
    }
}
