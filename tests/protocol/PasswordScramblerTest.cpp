/*
 * Checks a scrambler that changes a password text in place into a longer printable form and back.
 * The form contains a fresh salt and the plain length, so equal passwords give different forms,
 * and the length of a form depends on the length of the password. A form of an impossible length
 * is answered with a fixed marker text.
 */
#include "protocol/PasswordScrambler.h"

#include <gtest/gtest.h>

TEST(PasswordScrambler, RoundTripsWithFreshSalt)
{
    for (const std::string plain : {"", "secret", "12345678", "a much longer password with blanks", "\xE9t\xE9"}) {
        std::string first = plain;
        std::string second = plain;
        CPasswordScrambler::ScramblePassword(first);
        CPasswordScrambler::ScramblePassword(second);
        // Stored forms can't be compared with each other; they have to be unscrambled first.
        EXPECT_NE(first, second) << plain;
        // These are sixteen characters, so each can carry four bits.
        for (char c : first)
            EXPECT_TRUE(c >= '0' && c <= '?');
        CPasswordScrambler::UnscramblePassword(first);
        CPasswordScrambler::UnscramblePassword(second);
        EXPECT_EQ(first, plain);
        EXPECT_EQ(second, plain);
    }
}

// The lengths fit this rule: round the plain length up to a multiple of four, at least 8, add 12
// and double it. For 13 that is 16, 28 and 56.
TEST(PasswordScrambler, StoredLengthFollowsThePlainLength)
{
    struct Case {
        size_t plain;
        size_t stored;
    };
    for (const Case c : {Case{0, 40}, Case{8, 40}, Case{9, 48}, Case{12, 48}, Case{13, 56}, Case{100, 224}}) {
        std::string text(c.plain, 'p');
        CPasswordScrambler::ScramblePassword(text);
        EXPECT_EQ(text.size(), c.stored) << c.plain;
        CPasswordScrambler::UnscramblePassword(text);
        EXPECT_EQ(text, std::string(c.plain, 'p'));
    }
}

TEST(PasswordScrambler, StoredFormsOfTheWrongLengthAreBad)
{
    // 8 is too short, and the others from 39 on are not multiples of eight.
    for (const size_t length : {size_t{0}, size_t{8}, size_t{39}, size_t{44}, size_t{47}, size_t{49}}) {
        std::string text(length, '0');
        CPasswordScrambler::UnscramblePassword(text);
        EXPECT_EQ(text, CPasswordScrambler::kBadPassword) << length;
    }
}

TEST(PasswordScrambler, AnyStoredFormOfTheRightLengthIsUnscrambled)
{
    // 48 characters that the scrambler did not make still unscramble to
    // whatever they hold; what matters is that they are not refused and that
    // the result never runs past the plain layout.
    for (const char fillChar : {'0', '?', 'z'}) {
        std::string text(48, fillChar);
        CPasswordScrambler::UnscramblePassword(text);
        EXPECT_NE(text, CPasswordScrambler::kBadPassword);
        EXPECT_LE(text.size(), 12u);
    }
    std::string stored = "secret123";
    CPasswordScrambler::ScramblePassword(stored);
    ASSERT_EQ(stored.size(), 48u);
    CPasswordScrambler::UnscramblePassword(stored);
    EXPECT_EQ(stored, "secret123");
}

// The last 51 characters are dropped without an error.
TEST(PasswordScrambler, TextsAreCutToTheLengthFieldsFourDigits)
{
    std::string text(10050, 'q');
    CPasswordScrambler::ScramblePassword(text);
    CPasswordScrambler::UnscramblePassword(text);
    EXPECT_EQ(text, std::string(9999, 'q'));
}
