#include "protocol/NaturalCompare.h"

#include <gtest/gtest.h>

namespace {

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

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
             Case{"\xC9" "cole", "Abbey", -1}, // bytes above 127 count as negative codes
             Case{"Abbey", "\xE9t\xE9", 1},
             Case{"x2y", "x2y1", -1},
             Case{"Unit 2 cam 10", "Unit 2 cam 9", 1},
             Case{"abc", "abd", -1},
         })
        EXPECT_EQ(Sign(NaturalCompare(c.a, c.b)), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
}

TEST(NaturalCompare, IsATotalOrderOnASample)
{
    const std::vector<std::string> sample{"", "a", "A", "a1", "a01", "a001", "a2", "a10", "A10", "b", "Site 9", "Site 10", "\xE9"};
    for (const std::string& a : sample)
        for (const std::string& b : sample)
            EXPECT_EQ(Sign(NaturalCompare(a, b)), -Sign(NaturalCompare(b, a))) << a << " / " << b;
}
