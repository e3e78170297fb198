/*
 * Tests a log file with a size limit and the process-wide hook that passes lines to it, using real
 * files in a temporary home. Lines count only between Open and Close, and LogTexts reads their
 * texts back for comparison. The log's default path lies in the temporary home, so TempHome has to
 * be constructed before the log. Other tests put FIFOs, links or folders in the log's way and
 * check both the reported error and that nothing else was touched. Where the log complains on
 * standard error, CapturedStandardError diverts that stream into a file for the length of the
 * test.
 */
#include "platform/AppLog.h"
#include "platform/TumbixLog.h"
#include "support/LogTexts.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using namespace std::string_literals;

// A file that cannot be opened reads as an empty string, so a caller cannot tell a missing file
// from an empty one.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the process writes to standard error while the object lives, read
// back by Text once it is done.
class CapturedStandardError {
public:
    explicit CapturedStandardError(std::string path)
        : m_path(std::move(path))
    {
        // Text still buffered belongs to the real standard error, so it is flushed before the
        // descriptor changes.
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        // Close-on-exec applies to this descriptor only. The copy that dup2 puts in place of
        // standard error does not inherit it, and the original is closed once the copy exists.
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~CapturedStandardError() { Restore(); }
    CapturedStandardError(const CapturedStandardError&) = delete;
    CapturedStandardError& operator=(const CapturedStandardError&) = delete;

    std::string Text()
    {
        // Standard error goes back first, so nothing written after this call can reach the
        // captured file.
        Restore();
        return FileBytes(m_path);
    }

private:
    // Runs from both Text and the destructor. Setting m_saved to -1 makes the second run do
    // nothing, so a descriptor number that has been reused meanwhile is not closed by mistake.
    void Restore()
    {
        if (m_saved < 0)
            return;
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    std::string m_path;
    int m_saved = -1;
};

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
    // Line breaks inside a text become single spaces, CR LF counting as one break, so one call
    // gives one line in the file.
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
    // A folder stands where the log file should be. Open has to fail with the path in its error,
    // and the WriteLine after it must be harmless.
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
    // A hundred lines are far more than two files of 400 bytes can hold, so the log must rotate
    // several times and drop its oldest lines.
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
    // Which line is the oldest one left depends on the rotation, so its number is read from the
    // file: substr(8) skips "attempt ", and "attempt 57" would give 57. The lines after it must
    // count up without a gap, also from one file to the next.
    const int first = std::stoi(lines.front().substr(8));
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], "attempt " + std::to_string(first + static_cast<int>(i)));
    EXPECT_EQ(lines.back(), "attempt 99");
}

// Each is put where the log goes by someone else; none may hold the start
// (an open of a FIFO waits for its reader) or get the program's lines.
TEST(TumbixLog, WritesOnlyARegularFileOfItsNameAndNeverWaitsToOpenOne)
{
    TempHome home;
    ASSERT_EQ(::mkfifo(home.File("unread.log").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(home.File("read.log").c_str(), 0600), 0);
    // A non-blocking open for reading succeeds without a writer. With this reader present, an open
    // for writing would succeed too, so the log can refuse this FIFO only by its file type.
    const int reader = ::open(home.File("read.log").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::ofstream(home.File("other.txt"), std::ios::binary) << "someone else's\n";
    std::filesystem::create_symlink(home.File("other.txt"), home.File("linked.log"));
    // An open that creates files would follow this link and make nowhere.txt, so the test checks
    // at the end that it does not exist.
    std::filesystem::create_symlink(home.File("nowhere.txt"), home.File("dangling.log"));
    struct SCase {
        const char* name;
        const char* reason;
    };
    const SCase cases[] = {
        {"unread.log", "it is not a regular file"},
        {"read.log", "it is not a regular file"},
        {"linked.log", "it is a symbolic link"},
        {"dangling.log", "it is a symbolic link"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTumbixLog log(home.File(c.name));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(log.Open());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_NE(log.GetError().find(home.File(c.name)), std::string::npos) << log.GetError();
        EXPECT_NE(log.GetError().find(c.reason), std::string::npos) << log.GetError();
        log.WriteLine("Unit 1: the unit did not answer");
    }
    char byte = 0;
    // A read of 0 means that no byte is waiting and no writer has the FIFO open. A line that got
    // through would give 1.
    EXPECT_EQ(::read(reader, &byte, 1), 0) << "the FIFO's reader got a line";
    ::close(reader);
    EXPECT_EQ(FileBytes(home.File("other.txt")), "someone else's\n");
    EXPECT_FALSE(std::filesystem::exists(home.File("nowhere.txt")));
}

TEST(TumbixLog, KeepsItsBoundAndSaysSoOnceWhereTheOlderFileCannotBeReplaced)
{
    TempHome home;
    constexpr uint64_t kLimit = 400;
    const std::string path = home.File("kelmview.log");
    ASSERT_TRUE(std::filesystem::create_directory(path + ".1"));
    // With a file inside, the folder can be neither replaced by a rename nor removed as an empty
    // one.
    std::ofstream(path + ".1/kept", std::ios::binary) << "kept";
    CapturedStandardError standardError(home.File("stderr.txt"));
    {
        // The log lives in a block of its own, so whatever it reports while closing is still
        // captured before Text is called.
        CTumbixLog log(path, kLimit);
        ASSERT_TRUE(log.Open()) << log.GetError();
        for (int i = 0; i < 100; ++i) {
            log.WriteLine("attempt " + std::to_string(i));
            // Checked after every line, because the limit must hold at each moment and not just at
            // the end.
            ASSERT_LE(std::filesystem::file_size(path), kLimit) << i;
        }
    }
    const std::string told = standardError.Text();
    const std::string expected = "KelmView: the log " + path + " cannot be moved to " + path + ".1 (Is a directory)";
    // Position 0 means the message opens the captured text. The search from position 1 then finds
    // no second message, and the single line break confirms that it was told once for all 100
    // lines.
    EXPECT_EQ(told.find(expected), 0u) << told;
    EXPECT_EQ(told.find("KelmView:", 1), std::string::npos) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;

    // The file holds the newest lines behind a line that says why the older
    // ones went; the folder in the way is left as it was.
    const Lines lines = LogTexts(path);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(),
              "(the log cannot be moved to " + path + ".1 (Is a directory); its older lines were dropped)");
    const int first = std::stoi(lines[1].substr(8));
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], "attempt " + std::to_string(first + static_cast<int>(i) - 1));
    EXPECT_EQ(lines.back(), "attempt 99");
    EXPECT_EQ(FileBytes(path + ".1/kept"), "kept");
}

TEST(TumbixLog, WritesBytesThatNoTextPrintsEscaped)
{
    TempHome home;
    struct SCase {
        std::string text;
        std::string written;
    };
    // The s suffix on the second text keeps its NUL byte: as a plain literal the string would end
    // there. Backslashes that are already in a text, as in the last case, are not doubled.
    const SCase cases[] = {
        {"Unit 1: \x1b]0;owned\x07\x1b[2J", "Unit 1: \\x1b]0;owned\\x07\\x1b[2J"},
        {"nul \0 bell \a tab \t back \b del \x7f"s, "nul \\x00 bell \\x07 tab \\x09 back \\x08 del \\x7f"},
        // Windows-1252 text stays as it is: a euro sign, a single right
        // quotation mark, an e acute, a y diaeresis; its five undefined
        // codes do not.
        {"\x80 \x9b \xe9 \xff", "\x80 \x9b \xe9 \xff"},
        {"\x81\x8d\x8f\x90\x9d", "\\x81\\x8d\\x8f\\x90\\x9d"},
        {"line\r\nbreaks\rstay\nblanks", "line breaks stay blanks"},
        {"C:\\KelmView\\Site 1", "C:\\KelmView\\Site 1"},
    };
    CTumbixLog log(home.File("escaped.log"));
    ASSERT_TRUE(log.Open());
    Lines expected;
    for (const SCase& c : cases) {
        log.WriteLine(c.text);
        expected.push_back(c.written);
    }
    log.Close();
    EXPECT_EQ(LogTexts(home.File("escaped.log")), expected);
}

TEST(TumbixLog, CountsALineRepeatedAtOnceInsteadOfWritingIt)
{
    TempHome home;
    {
        CTumbixLog log(home.File("a.log"));
        ASSERT_TRUE(log.Open());
        // The first of the 1000 lines is written and the other 999 are only counted. The count
        // goes out when a different line arrives, ahead of that line.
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
    // Without an installed log the line is dropped, which the exact line count below confirms.
    WriteAppLog("Unit 1", "nothing installed");
    CTumbixLog log;
    ASSERT_TRUE(log.Open());
    // InstallAppLog returns the log that was installed before: none here, and this one when it is
    // taken out again.
    EXPECT_EQ(InstallAppLog(&log), nullptr);
    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    {
        // The jthreads join when the vector goes out of scope, so all their lines are written
        // before the closing line, which must come last.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < kLines; ++i)
                    WriteAppLog("Unit " + std::to_string(t), "line " + std::to_string(i));
            });
    }
    WriteAppLog("Closing KelmView");
    // The log is uninstalled before it is closed, so later calls no longer reach it.
    EXPECT_EQ(InstallAppLog(nullptr), &log);
    WriteAppLog("Unit 1", "after the log went");
    log.Close();

    const std::vector<std::string> lines = LogTexts(log.Path());
    // 8 threads with 300 lines each and the closing line make 2401.
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines + 1));
    // Holds the next line number expected from each thread. Lines of different threads may mix
    // freely, but each thread's own must run 0, 1, 2 and so on.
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
