// Image settings and camera names against the simulated unit.
#include "UnitFixture.h"

namespace {

using UnitImageSettings = UnitFixture;

// Card 1 with two channels of two cameras; card 2 with one channel.
const char* kCards = R"("cards": [
    {"name": "Cap1", "channels": [
        {"settings": [1, 2, 3, 4, 60, 1, 2, 11, 0, 1, 7, 1, 5],
         "cameras": [{"name": "Gate", "caption": "North", "file": "live1.jpg"}, {"name": "Yard"}]},
        {"holdsSettings": false, "cameras": [{"name": "Dock"}, {"name": "Roof"}]}]},
    {"name": "Cap2", "channels": [{"cameras": [{"name": "Till"}]}]}])";

// Lets a table entry stand directly inside a comparison. A missing entry is not reported
// separately, so the callers compare with text that is not empty.
std::string Name(const CStringTable3& table, int card, int channel, int camera)
{
    std::string text;
    GetTableString3(table, card, channel, camera, text);
    return text;
}

} // namespace

TEST_F(UnitImageSettings, ChannelSettingsOfBothVersions)
{
    for (int version : {1, 2}) {
        m_sim.Stop();
        StartUnit(std::string(kCards) + R"(, "versions": {"10": )" + std::to_string(version) + "}");
        SImageSettings settings;
        // Filling with -1 shows which values the call really wrote.
        settings.value.fill(-1);
        // Both flags start as true, so the call has to clear them when card and channel exist.
        bool noCard = true, noChannel = true;
        ASSERT_TRUE(m_processor.GetImageSettings(1, 1, settings, noCard, noChannel));
        EXPECT_FALSE(noCard);
        EXPECT_FALSE(noChannel);
        // The card description lists these as plain numbers: 60 is its fifth entry, 7 the eleventh
        // and 5 the last.
        EXPECT_EQ(settings.value[kImageQuality], 60);
        EXPECT_EQ(settings.value[kCaptureRate], 5);
        EXPECT_EQ(settings.value[kChannelValue], 7);
        // Version 1 carries the per-camera values too; version 2 leaves the defaults.
        EXPECT_EQ(settings.value[kBrightness], version == 1 ? 1 : 128);
        EXPECT_TRUE(m_processor.HasVideoMode());
        m_processor.Disconnect();
    }
    // Both units wrote to one log, so index 0 is the version 1 request and index 1 that of version
    // 2. The longer form ends in the mask 1FF0, which asks for nine settings and leaves out the
    // lowest four bits, where brightness (0x1) and hue (0x8) are.
    EXPECT_EQ(RequestBytes("10", 0), "108191");
    EXPECT_EQ(RequestBytes("10", 1), "10000100011FF0");
}

TEST_F(UnitImageSettings, StatusFourPushesTheDefaultsAndNineteenAndTwentyEndTheSearch)
{
    StartUnit(std::string(kCards) + R"(, "versions": {"10": 2, "11": 2})");
    SImageSettings settings;
    settings.value.fill(-1);
    bool noCard = false, noChannel = false;
    // Channel 2 exists but holds no settings. The call still succeeds: it fills in the defaults
    // and writes them to the unit.
    ASSERT_TRUE(m_processor.GetImageSettings(1, 2, settings, noCard, noChannel));
    EXPECT_EQ(settings.value[kImageQuality], 45);
    // The value without a default keeps the -1 from before.
    EXPECT_EQ(settings.value[kChannelValue], -1);
    // Eight settings are sent back; the 0x400 value, which has no default, is not.
    const std::vector<std::string> sets = Requests("11");
    // The mask 1FF0 covers nine settings, and leaving out 0x400 makes eight.
    ASSERT_EQ(sets.size(), 8u);
    // In the hex text the code takes 2 characters and card and channel 4 each, so the setting's
    // own number starts at 10.
    for (size_t i = 0; i < sets.size(); ++i)
        EXPECT_NE(RequestBytes("11", i).substr(10, 4), "0400");
    EXPECT_TRUE(m_processor.HasVideoMode());
    // The unit now holds them.
    ASSERT_TRUE(m_processor.GetImageSettings(1, 2, settings, noCard, noChannel));
    // The count has not grown, so the second read found the settings in the unit and did not push
    // them again.
    EXPECT_EQ(Requests("11").size(), 8u);

    settings.value.fill(-1);
    // An absent channel or card is an answer, not a failure: the call returns true, sets one flag
    // and leaves the settings alone. The next call also has to take back the flag set by this one.
    ASSERT_TRUE(m_processor.GetImageSettings(1, 3, settings, noCard, noChannel));
    EXPECT_TRUE(noChannel);
    EXPECT_FALSE(noCard);
    EXPECT_EQ(settings.value[kImageQuality], -1);
    ASSERT_TRUE(m_processor.GetImageSettings(3, 1, settings, noCard, noChannel));
    EXPECT_TRUE(noCard);
    EXPECT_FALSE(noChannel);
}

TEST_F(UnitImageSettings, SettersByVersion)
{
    StartUnit(std::string(kCards) + R"(, "versions": {"10": 2, "11": 2, "12": 2, "13": 2})");
    // Brightness is a per-camera value from version 2: nothing is sent.
    EXPECT_FALSE(m_processor.SetImageSetting(1, 1, 0x1, 99));
    EXPECT_TRUE(Requests("11").empty());
    ASSERT_TRUE(m_processor.SetImageSetting(1, 1, 0x1000, 25));
    // Code, card 1, channel 1, setting 1000 and the value, where 25 is written as the decimal
    // digits 0025.
    EXPECT_EQ(RequestBytes("11"), "110001000110000025");

    // The setting 0x20 is not a per-camera one and is refused, while 0x8, the hue, is accepted.
    EXPECT_FALSE(m_processor.SetCameraImageSetting(1, 1, 2, 0x20, 1));
    ASSERT_TRUE(m_processor.SetCameraImageSetting(1, 1, 2, 0x8, 77));
    std::vector<uint32_t> cameras = {1, 2}, brightness, contrast, saturation, hue, fifth;
    ASSERT_TRUE(m_processor.GetCameraImageSettings(1, 1, cameras, brightness, contrast, saturation, hue, fifth));
    EXPECT_TRUE(m_processor.HasCameraSettings());
    EXPECT_EQ(cameras, (std::vector<uint32_t>{1, 2}));
    // Camera 1 still has the default of 128, and only camera 2 was changed to 77.
    EXPECT_EQ(hue, (std::vector<uint32_t>{128, 77}));
    EXPECT_TRUE(fifth.empty());
}

TEST_F(UnitImageSettings, UnitWithoutCameraSettingsIsAskedOnce)
{
    StartUnit(std::string(kCards) + R"(, "cameraSettings": false)");
    std::vector<uint32_t> cameras = {1}, b, c, s, h, f;
    EXPECT_FALSE(m_processor.GetCameraImageSettings(1, 1, cameras, b, c, s, h, f));
    EXPECT_FALSE(m_processor.HasCameraSettings());
    // A unit without the feature gets no second attempt, and the processor remembers the answer in
    // HasCameraSettings.
    EXPECT_EQ(Requests("12").size(), 1u);
}

TEST_F(UnitImageSettings, NamesOverSeveralFramesAndWrittenBack)
{
    StartUnit(std::string(kCards) + R"(, "replyFrames": 3, "versions": {"88": 5})");
    SSystemInfo info;
    // The system information is read before the names here and in the successful read of the next
    // test, so the processor knows which cards and channels the unit has.
    ASSERT_TRUE(m_processor.GetSystemInfo(info));
    CStringTable3 names, captions, files;
    // Zeros for card, channel and camera ask for the names of the whole unit.
    ASSERT_TRUE(m_processor.GetCameraNames(0, 0, 0, names, captions, files));
    EXPECT_EQ(Name(names, 1, 1, 1), "Gate");
    EXPECT_EQ(Name(captions, 1, 1, 1), "North");
    EXPECT_EQ(Name(files, 1, 1, 1), "live1.jpg");
    EXPECT_EQ(Name(names, 1, 2, 2), "Roof");
    EXPECT_EQ(Name(names, 2, 1, 1), "Till");

    SetTableString3(names, 1, 2, 1, "Loading dock");
    SetTableString3(captions, 2, 1, 1, "Front till");
    ASSERT_TRUE(m_processor.SetCameraNames(true, 0, 0, 0, names, captions));
    // Fresh tables for the second read, so that texts left from the first cannot satisfy the
    // checks.
    CStringTable3 names2, captions2, files2;
    ASSERT_TRUE(m_processor.GetCameraNames(0, 0, 0, names2, captions2, files2));
    EXPECT_EQ(Name(names2, 1, 2, 1), "Loading dock");
    EXPECT_EQ(Name(captions2, 2, 1, 1), "Front till");
    EXPECT_EQ(Name(names2, 1, 1, 2), "Yard");
}

TEST_F(UnitImageSettings, FailedNamesKeepTheOnesHeldAndForeignNumbersAreDropped)
{
    // A record for card 9999, channel 9999, camera 9999 and one for card 1.
    StartUnit(std::string(kCards) + R"(, "versions": {"88": 5}, "rawReplies": {"14": [
        "1400000299999999999900014E0000000000010001000100014100000000"]})",
              {"--fault", "truncate=2", "--fault", "truncate=3", "--fault", "truncate=4"});
    CStringTable3 names, captions, files;
    SetTableString3(names, 1, 1, 1, "Held");
    // The faults cut frames 2, 3 and 4, one for each of the three attempts, so this call fails as
    // a whole and the held name stays.
    EXPECT_FALSE(m_processor.GetCameraNames(0, 0, 0, names, captions, files));
    EXPECT_EQ(Name(names, 1, 1, 1), "Held");

    SSystemInfo info;
    ASSERT_TRUE(m_processor.GetSystemInfo(info));
    ASSERT_TRUE(m_processor.GetCameraNames(0, 0, 0, names, captions, files));
    // The number 9999 must not stretch the table. The record for card 1 in the same reply is still
    // taken and replaces the held name with A.
    EXPECT_EQ(names.size(), 1u);
    EXPECT_EQ(Name(names, 1, 1, 1), "A");
}
