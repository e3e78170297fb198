#include "platform/WholeFile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

using FileLines = std::vector<std::string>;

FileLines SplitLines(const std::string& text)
{
    FileLines lines;
    std::string line;
    for (size_t at = 0; NextTextLine(text, at, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

// Every system's line ends: LF, CR LF and a CR alone (before, a file of CRs
// alone was one line).
TEST(WholeFile, NextTextLineEndsALineAtLfCrLfOrACrAlone)
{
    const struct {
        const char* text;
        FileLines lines;
    } cases[] = {
        {"", {}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\rb\r\nc\nd", {"a", "b", "c", "d"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"\n\n", {"", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

// A FIFO in a file's place once held its reader for good: it is refused at
// once, as is anything else that is no regular file or passes the bound.
TEST(WholeFile, ReadRegularFileRefusesWhatIsNoRegularFileOrTooLargeWithoutWaiting)
{
    TempHome home;
    const std::string fifo = home.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string small = home.File("small");
    std::ofstream(small, std::ios::binary) << "12345678";
    ::chmod(small.c_str(), 0640);
    const std::string dangling = home.File("dangling");
    std::filesystem::create_symlink(home.File("nowhere"), dangling);
    const struct {
        std::string path;
        size_t bound;
        SFileRead::EResult result;
        const char* reason;
    } cases[] = {
        {small, 8, SFileRead::EResult::Read, ""},
        {small, 7, SFileRead::EResult::TooLarge, "it is larger than 7 bytes"},
        {fifo, 1 << 20, SFileRead::EResult::NotRegular, "it is not a regular file"},
        {home.Path(), 1 << 20, SFileRead::EResult::NotRegular, "it is not a regular file"},
        {dangling, 1024, SFileRead::EResult::CannotOpen, "it cannot be opened (No such file or directory)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string bytes = "old";
        const auto start = std::chrono::steady_clock::now();
        const SFileRead read = ReadRegularFile(c.path, c.bound, bytes);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(read.result, c.result);
        EXPECT_EQ(read.reason, c.reason);
        EXPECT_EQ(bytes, c.result == SFileRead::EResult::Read ? "12345678" : "");
        EXPECT_EQ(read.mode,
                  c.result == SFileRead::EResult::Read || c.result == SFileRead::EResult::TooLarge ? 0640u : 0u);
    }
}
