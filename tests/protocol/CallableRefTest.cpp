#include "protocol/CallableRef.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Calls through the reference when it holds something; -1 when it is empty,
// as an exchange leaves out a reader it was not given.
int CallOrNone(const CCallableRef<int(int)>& call, int value)
{
    return call ? call(value) : -1;
}

} // namespace

TEST(CallableRef, CallsWhatItWasMadeFromAndIsEmptyOnlyWhenThatIs)
{
    int calls = 0;
    const auto counting = [&calls](int value) {
        ++calls;
        return value * 2;
    };
    const std::function<int(int)> held = [](int value) { return value + 1; };
    const std::function<int(int)> none;

    EXPECT_EQ(CallOrNone(counting, 4), 8);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(CallOrNone([](int value) { return value - 1; }, 4), 3);
    EXPECT_EQ(CallOrNone(held, 4), 5);
    // An empty std::function is no callable: calling it would throw.
    EXPECT_EQ(CallOrNone(none, 4), -1);
    EXPECT_EQ(CallOrNone({}, 4), -1);
}
