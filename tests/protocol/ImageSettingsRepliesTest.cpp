// Reply parsers of the image settings and camera name commands.
#include "protocol/CommandProcessor.h"

#include "ReplyBytes.h"

#include <gtest/gtest.h>

using Bytes = std::vector<uint8_t>;

// A version 1 reply is a command byte, a status byte, a mask of four BCD digits and then four
// digits for each bit set in the mask. Here 80 has the two bits 0x10 and 0x40, so two values
// follow, 60 and 6.
TEST(ImageSettingsReplies, VersionOneReplyFillsTheValuesOfItsMask)
{
    const Bytes reply = {0x10, 0x00, 0x00, 0x80, 0x00, 0x60, 0x00, 0x06}; // mask 80 = 0x50
    SImageSettings settings;
    // -1 marks the entries the parser did not write. Brightness is not in this mask and must still
    // hold it afterwards.
    settings.value.fill(-1);
    // Starts as true so that the false expected below has to come from the parser.
    bool videoMode = true;
    ASSERT_TRUE(CCommandProcessor::ParseImageSettingsReply(reply.data(), Length(reply), 1, settings, videoMode));
    EXPECT_EQ(settings.value[kImageQuality], 60);
    EXPECT_EQ(settings.value[kCameraCount], 6);
    EXPECT_EQ(settings.value[kBrightness], -1);
    EXPECT_FALSE(videoMode);

    // Version 2 puts card and channel before the mask.
    const Bytes two = Frame(0x10, 0, [](CFieldWriter& w) {
        w.WriteBcd(4, 1), w.WriteBcd(4, 2);
        // 0x200 is 512 and travels as the decimal digits 05 12, not as hex digits.
        w.WriteBcd(4, 0x200), w.WriteBcd(4, 1);
    });
    ASSERT_TRUE(CCommandProcessor::ParseImageSettingsReply(two.data(), Length(two), 2, settings, videoMode));
    EXPECT_EQ(settings.value[kVideoMode], 1);
    EXPECT_TRUE(videoMode);
}

// The first reply holds a readable 60 before it breaks off, so no value may reach the settings
// until the whole reply is known to fit.
TEST(ImageSettingsReplies, MalformedReplyLeavesTheSettingsAlone)
{
    SImageSettings settings;
    settings.value.fill(7);
    bool videoMode = false;
    const Bytes cases[] = {
        {0x10, 0x00, 0x00, 0x80, 0x00, 0x60},                   // a value missing
        {0x10, 0x00, 0x00, 0x80, 0x00, 0x60, 0x00, 0x06, 0x00}, // a byte too many
        {0x10, 0x00, 0x90, 0x00},                               // a selector no unit has (0x2328)
        {0x10, 0x00, 0x00},
    };
    for (const Bytes& reply : cases) {
        EXPECT_FALSE(CCommandProcessor::ParseImageSettingsReply(reply.data(), Length(reply), 1, settings, videoMode));
        EXPECT_EQ(settings.value[kImageQuality], 7);
    }
}

// After the record count, each record has a camera number, a mask and one value per mask bit.
// Camera 3 sends mask 9, bits 0 and 3, so 110 goes to values[0] and 120 to values[3]. A list that
// gets a value is padded with 0 for earlier cameras without one, which keeps its positions in step
// with the camera list.
TEST(ImageSettingsReplies, CameraSettingsGoToTheAnsweredPositions)
{
    const Bytes reply = Frame(0x12, 0, [](CFieldWriter& w) {
        w.WriteBcd(2, 2);
        w.WriteBcd(2, 1), w.WriteBcd(4, 0x1), w.WriteBcd(4, 100);
        w.WriteBcd(2, 3), w.WriteBcd(4, 0x9), w.WriteBcd(4, 110), w.WriteBcd(4, 120);
    });
    std::vector<uint32_t> cameras;
    std::array<std::vector<uint32_t>, 5> values;
    ASSERT_TRUE(CCommandProcessor::ParseCameraImageSettingsReply(reply.data(), Length(reply), 1, cameras, values));
    EXPECT_EQ(cameras, (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(values[0], (std::vector<uint32_t>{100, 110}));
    EXPECT_EQ(values[3], (std::vector<uint32_t>{0, 120})); // hue only for the second
    EXPECT_TRUE(values[1].empty());
    // Two bytes less cut off the 120. The camera list must still be the one from the successful
    // call.
    EXPECT_FALSE(CCommandProcessor::ParseCameraImageSettingsReply(reply.data(), Length(reply) - 2, 1, cameras, values));
    EXPECT_EQ(cameras, (std::vector<uint32_t>{1, 3}));
}

TEST(ImageSettingsReplies, CameraNameRecordsMustFitTheirFrame)
{
    const Bytes reply = Frame(0x14, 8, [](CFieldWriter& w) {
        w.WriteBcd(4, 2);
        w.WriteBcd(4, 1), w.WriteBcd(4, 1), w.WriteBcd(4, 2);
        w.WriteCountedText("Gate"), w.WriteCountedText("North gate"), w.WriteCountedText("live2.jpg");
        w.WriteBcd(4, 1), w.WriteBcd(4, 2), w.WriteBcd(4, 1);
        w.WriteCountedText(""), w.WriteCountedText(""), w.WriteCountedText("");
    });
    std::vector<CCommandProcessor::SCameraNameRecord> records;
    ASSERT_TRUE(CCommandProcessor::ParseCameraNamesReply(reply.data(), Length(reply), records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].camera, 2);
    EXPECT_EQ(records[0].caption, "North gate");
    EXPECT_EQ(records[1].channel, 2);

    CCommandProcessor::SCameraNameRecord record;
    // Offset 4 skips two header bytes and the record count. Seven bytes hold the three numbers but
    // not a whole text count, and 0 reports a record that does not fit.
    EXPECT_EQ(CCommandProcessor::ParseCameraNameRecord(reply.data() + 4, 7, record), 0);
    EXPECT_EQ(CCommandProcessor::ParseCameraNameRecord(reply.data() + 4, 34, record), 0); // the file name cut
    // The return value is the size used, which leads to the next record: 6 bytes of numbers, then
    // 2 + 4, 2 + 10 and 2 + 9 for the texts with their counts, 35 together.
    EXPECT_EQ(CCommandProcessor::ParseCameraNameRecord(reply.data() + 4, Length(reply) - 4, record), 35);

    Bytes lying = reply;
    lying[2] = 0x99; // 9900 records in a frame of 70 bytes
    records.clear();
    EXPECT_FALSE(CCommandProcessor::ParseCameraNamesReply(lying.data(), Length(lying), records));
    EXPECT_FALSE(CCommandProcessor::ParseCameraNamesReply(reply.data(), Length(reply) - 1, records));
}
