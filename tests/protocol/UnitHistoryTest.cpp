// History days and history image requests against the simulated unit.
#include "platform/ManualResetEvent.h"

#include "UnitFixture.h"

namespace {

using UnitHistory = UnitFixture;

// A description body without the outer braces, so a test can append further members such as the
// versions.
const char* kFile = R"("historyFile": {"name": "/hist/a.kvh", "images": 40, "size": 123456, "progressFrames": 2,
                        "texts": [["Till 1"], ["Door", "Gate"]], "restart": "2024-03-01 11:00:00.20"})";

} // namespace

TEST_F(UnitHistory, DaysOfEveryFrameAreRead)
{
    // Four days with one duplicate, out of order and spread over three frames: the result is
    // sorted and holds the first of March once.
    StartUnit(R"("replyFrames": 3, "historyDays": ["2024-03-05", "2024-03-01", "2024-03-03", "2024-03-01"])");
    std::vector<CDateTime> days;
    ASSERT_TRUE(m_processor.GetHistoryDays(1, 1, 2, days));
    EXPECT_EQ(days, (std::vector<CDateTime>{CDateTime(2024, 3, 1, 0, 0, 0), CDateTime(2024, 3, 3, 0, 0, 0),
                                            CDateTime(2024, 3, 5, 0, 0, 0)}));
    // No frame of the reply was left behind to spoil the next exchange.
    ASSERT_TRUE(m_processor.GetHistoryDays(1, 1, 2, days));
    // Still three, not six: the list passed in is replaced on each call.
    EXPECT_EQ(days.size(), 3u);
}

TEST_F(UnitHistory, DaysWithACountLargerThanTheBytesFail)
{
    StartUnit(R"("rawReplies": {"78": ["7800000000000000099920240301"]})");
    // The day held beforehand makes it visible that a failure empties the list.
    std::vector<CDateTime> days = {CDateTime(2020, 1, 1, 0, 0, 0)};
    EXPECT_FALSE(m_processor.GetHistoryDays(1, 1, 1, days));
    EXPECT_TRUE(days.empty());
}

TEST_F(UnitHistory, ImageListByVersion)
{
    struct Case {
        int version;
        size_t groups;
        bool restart;
    };
    // The order of the cases matters. The frame log carries on over the restarts, so the request
    // of version n is found at index n - 1, and a reordered or added case would look at the wrong
    // one.
    for (const Case& c : {Case{1, 0, false}, Case{2, 2, false}, Case{3, 2, true}}) {
        m_sim.Stop();
        StartUnit(std::string(kFile) + R"(, "versions": {"7A": )" + std::to_string(c.version) + "}");
        std::vector<std::string> progress;
        CCommandProcessor::SHistoryFile file;
        ASSERT_TRUE(m_processor.GetHistoryImageList(
            1, 1, 2, CDateTime(2024, 3, 1, 10, 0, 0), 0, CDateTime(2024, 3, 1, 12, 0, 0), 0, 0, file, nullptr,
            [&](const std::string& text) { progress.push_back(text); }, "Requesting images... (Found %d) (%s)"))
            << c.version;
        EXPECT_EQ(file.fileName, "/hist/a.kvh");
        EXPECT_EQ(file.imageCount, 40u);
        EXPECT_EQ(file.fileSize, 123456u);
        EXPECT_EQ(file.texts.size(), c.groups);
        EXPECT_EQ(file.restartTime.IsValid(), c.restart);
        // Where no restart time is carried the milliseconds are -1, which keeps that apart from a
        // time on the full second. The description's .20 means hundredths and reads as 200.
        EXPECT_EQ(file.restartMilliseconds, c.restart ? 200 : -1);
        // The two progress frames report one and two thirds of the 40 images, rounded down to 13
        // and 26. The format takes the number first and the time second.
        EXPECT_EQ(progress, (std::vector<std::string>{"Requesting images... (Found 13) (01/03/2024 10:00:00)",
                                                      "Requesting images... (Found 26) (01/03/2024 10:00:00)"}));
        // Version 3 is told the download size: 3 bytes more.
        EXPECT_EQ(RequestLength("7A", static_cast<size_t>(c.version - 1)), c.version > 2 ? 32u : 29u);
        m_processor.Disconnect();
    }
}

TEST_F(UnitHistory, ImageListStopsWithAnAbortWhenTheRunEventIsReset)
{
    StartUnit(kFile);
    // The event starts set, which means keep going. Resetting it inside the first progress call
    // makes the stop happen at a known point, with no timing involved.
    CManualResetEvent run(true);
    CCommandProcessor::SHistoryFile file;
    int calls = 0;
    EXPECT_FALSE(m_processor.GetHistoryImageList(
        1, 1, 1, CDateTime(2024, 3, 1, 10, 0, 0), 0, CDateTime(2024, 3, 1, 12, 0, 0), 0, 0, file, &run,
        [&](const std::string&) {
            ++calls;
            run.Reset();
        },
        "%d"));
    // The unit has a second progress frame to send, but it must not reach the callback once the
    // event is reset.
    EXPECT_EQ(calls, 1);
    // Code 02 is the abort, and it is sent once.
    EXPECT_EQ(Requests("02").size(), 1u);
    EXPECT_TRUE(file.fileName.empty());
}

TEST_F(UnitHistory, SingleImageAndACutFinalFrame)
{
    StartUnit(kFile, {"--fault", "truncate=5"});
    CCommandProcessor::SHistoryFile file;
    ASSERT_TRUE(m_processor.GetHistoryImage(1, 1, 1, CDateTime(2024, 3, 1, 10, 0, 0), 500, file));
    EXPECT_EQ(file.imageCount, 40u);
    // The description has two text groups, yet a single image request reports none of them.
    EXPECT_TRUE(file.texts.empty());
    // Frames 2 to 4 answer the first request, 5 (cut) to 7 the second;
    // after the abort the request is made again.
    ASSERT_TRUE(m_processor.GetHistoryImage(1, 1, 1, CDateTime(2024, 3, 1, 10, 0, 0), 500, file));
    // One request for the first call, then two for the second because its first attempt was cut.
    EXPECT_EQ(Requests("7B").size(), 3u);
}
