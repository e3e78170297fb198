#include "platform/AppLog.h"
#include "platform/TumbixLog.h"
#include "support/LogTexts.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

} // namespace

TEST(TumbixLog, WritesTimedLinesOnlyWhileOpenInThePrivateFileOfTheDataRoot)
{
    TempHome home;
    CTumbixLog log;
    EXPECT_EQ(log.Path(), home.Path() + "/kelmview.log");
    log.WriteLine("unseen");
    EXPECT_FALSE(std::filesystem::exists(log.Path()));
    ASSERT_TRUE(log.Open()) << log.GetError();
    log.WriteLine("seen");
    log.WriteLine("Unit 1: Response time from system is too long.\r\nIt is 2.500 seconds.\nDisconnecting");
    log.Close();
    log.WriteLine("after the close");
    EXPECT_EQ(LogTexts(log.Path()),
              (Lines{"seen", "Unit 1: Response time from system is too long. It is 2.500 seconds. Disconnecting"}));
    struct stat info {};
    ASSERT_EQ(::stat(log.Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Reopened, it appends; a folder that cannot hold it is told.
    ASSERT_TRUE(log.Open());
    log.WriteLine("again");
    log.Close();
    EXPECT_EQ(LogTexts(log.Path()).back(), "again");
    ASSERT_TRUE(std::filesystem::create_directory(home.File("taken")));
    CTumbixLog blocked(home.File("taken"));
    EXPECT_FALSE(blocked.Open());
    EXPECT_NE(blocked.GetError().find(home.File("taken")), std::string::npos) << blocked.GetError();
    blocked.WriteLine("nowhere");
}

TEST(TumbixLog, KeepsOneRotationWithinTwiceItsLimit)
{
    TempHome home;
    constexpr uint64_t kLimit = 400;
    CTumbixLog log(home.File("state/kelmview.log"), kLimit);
    ASSERT_TRUE(log.Open()) << log.GetError();
    for (int i = 0; i < 100; ++i)
        log.WriteLine("attempt " + std::to_string(i));
    log.Close();
    EXPECT_LE(std::filesystem::file_size(log.Path()), kLimit);
    EXPECT_LE(std::filesystem::file_size(log.Path() + ".1"), kLimit);
    EXPECT_FALSE(std::filesystem::exists(log.Path() + ".2"));
    // The newest lines, in order, across the two files, ending with the last.
    std::vector<std::string> lines = LogTexts(log.Path() + ".1");
    const std::vector<std::string> newer = LogTexts(log.Path());
    lines.insert(lines.end(), newer.begin(), newer.end());
    ASSERT_GE(lines.size(), 10u);
    const int first = std::stoi(lines.front().substr(8));
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], "attempt " + std::to_string(first + static_cast<int>(i)));
    EXPECT_EQ(lines.back(), "attempt 99");
}

TEST(TumbixLog, CountsALineRepeatedAtOnceInsteadOfWritingIt)
{
    TempHome home;
    {
        CTumbixLog log(home.File("a.log"));
        ASSERT_TRUE(log.Open());
        for (int i = 0; i < 1000; ++i)
            log.WriteLine("Unit 1: the live image was refused");
        log.WriteLine("Unit 2: the unit did not answer");
        log.WriteLine("Unit 2: the unit did not answer");
        log.WriteLine("Unit 2: the unit did not answer");
    } // the count that is still pending goes out when the log closes
    EXPECT_EQ(LogTexts(home.File("a.log")),
              (Lines{"Unit 1: the live image was refused", "(the line before came 999 more times)",
                     "Unit 2: the unit did not answer", "(the line before came 2 more times)"}));

    // Past the window, a repeat is written again.
    CTumbixLog log(home.File("b.log"), CTumbixLog::kDefaultLimit, 50);
    ASSERT_TRUE(log.Open());
    log.WriteLine("Unit 1: the unit did not answer");
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    log.WriteLine("Unit 1: the unit did not answer");
    log.Close();
    EXPECT_EQ(LogTexts(home.File("b.log")),
              (Lines{"Unit 1: the unit did not answer", "Unit 1: the unit did not answer"}));
}

TEST(AppLog, WritesSubjectAndReasonToTheInstalledLogFromAnyThread)
{
    TempHome home;
    WriteAppLog("Unit 1", "nothing installed");
    CTumbixLog log;
    ASSERT_TRUE(log.Open());
    EXPECT_EQ(InstallAppLog(&log), nullptr);
    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < kLines; ++i)
                    WriteAppLog("Unit " + std::to_string(t), "line " + std::to_string(i));
            });
    }
    WriteAppLog("Closing KelmView");
    EXPECT_EQ(InstallAppLog(nullptr), &log);
    WriteAppLog("Unit 1", "after the log went");
    log.Close();

    const std::vector<std::string> lines = LogTexts(log.Path());
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines + 1));
    std::vector<int> next(kThreads, 0);
    const std::regex form(R"(^Unit (\d): line (\d+)$)");
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, form)) << lines[i];
        // Each thread's lines whole and in its order.
        const int thread = std::stoi(match[1].str());
        EXPECT_EQ(std::stoi(match[2].str()), next[static_cast<size_t>(thread)]++) << lines[i];
    }
    EXPECT_EQ(lines.back(), "Closing KelmView");
}
