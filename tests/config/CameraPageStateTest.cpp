// The Camera page's rules without widgets: the capture period and rate, the
// file duration, and the selection of unit, card and channel.
#include "config/CameraPageState.h"

#include <gtest/gtest.h>

namespace {

SCameraChannel Channel(int cameras, int hardwareDrop, int softwareDrop, bool seconds = false, int rate = 0)
{
    SCameraChannel channel;
    channel.count = cameras;
    channel.hardwareDrop = hardwareDrop;
    channel.softwareDrop = softwareDrop;
    channel.seconds = seconds;
    channel.rate = rate;
    return channel;
}

} // namespace

TEST(CameraPageState, CapturePeriodNeverFallsBelowTwentyMilliseconds)
{
    // The period is 20 ms times (hardware drop + 1), and times (software drop + 1) when there are
    // several cameras: 20 * 12 = 240 for the second case, 20 * 2 * 3 = 120 for the third.
    EXPECT_EQ(CapturePeriodMs(Channel(1, 0, 0)), 20);
    EXPECT_EQ(CapturePeriodMs(Channel(1, 11, 5)), 240) << "one camera: the software drop does not count";
    EXPECT_EQ(CapturePeriodMs(Channel(3, 1, 2)), 120);
    // Drops a unit reports as -1 would give a period of 0 to divide by.
    EXPECT_EQ(CapturePeriodMs(Channel(1, -1, 0)), 20);
    EXPECT_EQ(CapturePeriodMs(Channel(2, 0, -1)), 20);
    // Each drop has to be raised to 0 by itself. Multiplied as they stand, -2 * -6 * 20 would give
    // 240, which a lower bound on the product alone would let through.
    EXPECT_EQ(CapturePeriodMs(Channel(2, -3, -7)), 20);
}

TEST(CameraPageState, CaptureRateRule)
{
    struct Case {
        const char* what;
        SCameraChannel channel;
        bool seconds;
        // With -1 the channel's own rate is adjusted; another value comes from a unit and replaces
        // it, counted in periods for milliseconds, so 7 becomes 7 * 20 = 140.
        int value;
        // Asks for a millisecond result as a number of periods, so 100 ms becomes 5; a result in
        // seconds stays in seconds.
        bool periodCount;
        int step;
        int expected;
    };
    // Two cases need working out. 99999 ms holds 4999 whole periods of 20 ms, and one step more
    // would be 100000, six digits, so it stays at 4999. Six cameras with drops 20 and 1 have a
    // period of 20 * 21 * 2 = 840 ms, so a round takes 5040 ms and the lowest whole second is 6.
    const std::vector<Case> cases = {
        // P = 20 ms, one camera: multiples of 20 ms, at least one period.
        {"ms snaps down to a period", Channel(1, 0, 0, false, 55), false, -1, false, 0, 40},
        {"ms at least one period", Channel(1, 0, 0, false, 0), false, -1, false, 0, 20},
        {"ms the unit gets periods", Channel(1, 0, 0, false, 100), false, -1, true, 0, 5},
        {"ms a unit's value is periods", Channel(1, 0, 0), false, 7, false, 0, 140},
        {"ms arrow up", Channel(1, 0, 0, false, 100), false, -1, false, 1, 120},
        // P = 120 ms, three cameras: at least one period per camera.
        {"ms three cameras", Channel(3, 1, 2, false, 100), false, -1, false, 0, 360},
        {"ms three cameras arrow down stays", Channel(3, 1, 2, false, 360), false, -1, false, -1, 360},
        {"ms bounded by the five-digit field", Channel(1, 0, 0, false, 99999), false, -1, true, 1, 4999},
        {"s three cameras within 1 and 600", Channel(3, 1, 2, true, 0), true, -1, false, 0, 1},
        {"s upper bound", Channel(3, 1, 2, true, 601), true, -1, false, 0, 600},
        {"s a unit's value", Channel(1, 11, 0), true, 5, false, 0, 5},
        {"s the unit gets seconds", Channel(1, 11, 0, true, 9), true, -1, true, 0, 9},
        {"s rate 2 arrow down", Channel(1, 0, 0, true, 2), true, -1, false, -1, 1},
        {"s rate 1 arrow down again", Channel(1, 0, 0, true, 1), true, -1, false, -1, 1},
        {"s round of the cameras", Channel(6, 20, 1, true, 1), true, -1, false, 0, 6},
        {"s 1000 ms switched to seconds is clamped", Channel(1, 0, 0, false, 1000), true, -1, false, 0, 600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdjustCaptureRate(c.channel, c.seconds, c.value, c.periodCount, c.step), c.expected) << c.what;
}

TEST(CameraPageState, FileDurationStaysWithinOneToSixtyMinutes)
{
    for (const auto& [typed, kept] :
         std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 2}, {60, 60}, {75, 60}, {-5, 1}})
        EXPECT_EQ(ClampFileDuration(typed), kept) << typed;
}

TEST(CameraPageState, ChangesActOnTheChannelShown)
{
    SCameraPage page;
    page.units.resize(2);
    // One card with two channels. Units are selected by index from 0, but cards and channels from
    // 1, so channel 2 below is the entry with rate 1000.
    page.units[1].cards = {{Channel(4, 0, 0, false, 100), Channel(1, 0, 0, true, 1000)}};
    page.units[1].cards[0][0].cameraSlots = 6;
    EXPECT_EQ(page.Channel(), nullptr);
    EXPECT_FALSE(SetCameraCount(page, 2)) << "no unit shown";

    SelectCameraUnit(page, 1);
    ASSERT_NE(page.Channel(), nullptr);
    EXPECT_TRUE(SetCameraCount(page, 2));
    // The result tells whether anything changed, and the count is already 2.
    EXPECT_FALSE(SetCameraCount(page, 2));
    page.Channel()->rate = 55;
    EXPECT_TRUE(LeaveCaptureRate(page));
    // Two cameras with a 20 ms period need at least 40 ms, and 55 also snaps down to 40.
    EXPECT_EQ(page.Channel()->rate, 40);
    EXPECT_FALSE(LeaveCaptureRate(page));
    StepCaptureRate(page, 1);
    EXPECT_EQ(page.Channel()->rate, 60);

    // A new timing keeps the number and applies its own bounds.
    SelectCameraChannel(page, 2);
    SetCaptureTiming(page, true);
    EXPECT_TRUE(page.Channel()->seconds);
    // The channel's 1000 is cut to the upper bound for seconds.
    EXPECT_EQ(page.Channel()->rate, 600);

    LeaveFileDuration(page, 75);
    EXPECT_EQ(page.Unit()->fileDuration, 60);
    StepFileDuration(page, 1);
    EXPECT_EQ(page.Unit()->fileDuration, 60);
    StepFileDuration(page, -1);
    EXPECT_EQ(page.Unit()->fileDuration, 59);
    EXPECT_EQ(page.units[0].fileDuration, 15) << "each unit has its own duration";

    SelectCameraCard(page, 2);
    EXPECT_EQ(page.Channel(), nullptr) << "a card the unit does not have";
    // There are only two units, so an index out of range leaves none selected.
    SelectCameraUnit(page, 5);
    EXPECT_EQ(page.unit, -1);
}
