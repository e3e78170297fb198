/*
 * Checks a text comparison that takes runs of digits as numbers and ignores case, and a sort key
 * that must give the same order when keys are compared byte by byte. A table of chosen pairs fixes
 * the rules, a sample is compared in both directions, and a larger set of fixed and generated
 * texts holds the keys against the comparison. All checks look at the sign of a result and not at
 * its size.
 */
#include "protocol/NaturalCompare.h"

#include <gtest/gtest.h>

namespace {

// Reduces a result to -1, 0 or 1, so the tests don't depend on how far from zero it is.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

// Numbers that are equal don't end the comparison. In a10b and a010c both runs are 10, so b
// against c decides. Leading zeros matter when nothing else differs, as in a01 and a1, whereas a
// difference in case gives 0 even then.
TEST(NaturalCompare, Order)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    for (const Case& c : {
             Case{"Site 9", "Site 10", -1},
             Case{"Site 10", "Site 9", 1},
             Case{"site a", "SITE A", 0},
             Case{"a10b", "a010c", -1},
             Case{"a01", "a1", -1}, // equal as numbers; the whole text decides
             Case{"a1", "a01", 1},
             Case{"", "a", -1},
             Case{"", "0", -1},
             Case{"", "", 0},
             Case{"a", "", 1},
             Case{"\xC9"
                  "cole",
                  "Abbey", -1}, // bytes above 127 count as negative codes
             Case{"Abbey", "\xE9t\xE9", 1},
             Case{"x2y", "x2y1", -1},
             Case{"Unit 2 cam 10", "Unit 2 cam 9", 1},
             Case{"abc", "abd", -1},
         })
        EXPECT_EQ(Sign(NaturalCompare(c.a, c.b)), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
}

// Swapping the texts must turn the sign. Each text also meets itself, where the rule can hold with
// 0 alone.
TEST(NaturalCompare, IsATotalOrderOnASample)
{
    const std::vector<std::string> sample{"",    "a",   "A", "a1",     "a01",     "a001", "a2",
                                          "a10", "A10", "b", "Site 9", "Site 10", "\xE9"};
    for (const std::string& a : sample)
        for (const std::string& b : sample)
            EXPECT_EQ(Sign(NaturalCompare(a, b)), -Sign(NaturalCompare(b, a))) << a << " / " << b;
}

// Texts that compare as equal, such as a and A, need identical keys. std::string compares bytes as
// unsigned, so the key itself has to bring bytes above 127 in front of the others.
TEST(NaturalCompare, SortKeysOrderAsTheComparison)
{
    // Pairs where numbers, case, bytes above 127, NULs, DEL and saturating
    // runs of digits meet; then random texts of a small alphabet.
    std::vector<std::string> texts{"",
                                   "a",
                                   "A",
                                   "a1",
                                   "a01",
                                   "a001",
                                   "a0",
                                   "a00",
                                   "a2",
                                   "a10",
                                   "A10",
                                   "b",
                                   "Site 9",
                                   "Site 10",
                                   "\xE9",
                                   "\xC9"
                                   "cole",
                                   "Abbey",
                                   "x2y",
                                   "x2y1",
                                   "9",
                                   "10",
                                   "/",
                                   ":",
                                   "a 1",
                                   "a\x7F",
                                   "a~",
                                   std::string("a\0b", 3),
                                   std::string("a\0c", 3),
                                   std::string("a\0", 2),
                                   "99999999999999999999999",
                                   "18446744073709551615",
                                   "18446744073709551616",
                                   "255",
                                   "256",
                                   "65535",
                                   "65536"};
    // The seed is fixed, so each run builds the same texts and a failure can be repeated. The
    // unsigned arithmetic wraps by definition.
    uint32_t seed = 1;
    const char alphabet[] = {'a', 'B', '0', '1', '9', ' ', '\xE9', '~', '\0'};
    for (int i = 0; i < 400; ++i) {
        std::string text;
        seed = seed * 1103515245u + 12345u;
        // Takes the upper half of the seed, since the low bits of such a generator repeat after
        // short cycles. The lengths run from 0 to 6.
        const int length = static_cast<int>(seed >> 16) % 7;
        for (int k = 0; k < length; ++k) {
            seed = seed * 1103515245u + 12345u;
            // The array is not a string literal, so its size is nine characters, the NUL at the
            // end being one of them.
            text += alphabet[(seed >> 16) % sizeof alphabet];
        }
        texts.push_back(text);
    }
    // Each key is made once and then used against every other text.
    std::vector<std::string> keys;
    for (const std::string& text : texts)
        keys.push_back(NaturalSortKey(text));
    for (size_t a = 0; a < texts.size(); ++a)
        for (size_t b = 0; b < texts.size(); ++b)
            ASSERT_EQ(Sign(keys[a].compare(keys[b])), Sign(NaturalCompare(texts[a], texts[b])))
                << '"' << texts[a] << "\" vs \"" << texts[b] << '"';
}
