#include "platform/ReplacingFile.h"
#include "platform/WholeFile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Text(const std::string& path)
{
    std::string text;
    ReadWholeFile(path, text);
    return text;
}

void Touch(const std::string& path)
{
    ASSERT_TRUE(WriteWholeFileAtomically(path, "left over", 0600));
}

} // namespace

// A save killed half way leaves its temporary file; the next save of the
// same file removes it, and only files of exactly that naming.
TEST(ReplacingFile, NextSaveRemovesWhatAKilledSaveLeft)
{
    TempHome home;
    const std::string target = home.File("list.dat");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CReplacingFile file;
        const bool started = file.Open(target) && file.Write("half", 4);
        ::_exit(started ? 0 : 1); // killed: no destructor runs
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(Entries(home.Path()).size(), 1u);

    // Names that only look alike belong to someone else.
    const std::vector<std::string> others = {".list.dat.AB", ".list.dat.ABCDEFG", "list.dat.ABCDEF",
                                             ".other.dat.ABCDEF", ".list.dat.AB-DEF"};
    for (const std::string& name : others)
        Touch(home.File(name));
    Touch(home.File(".list.dat.Zz0912")); // another stale one

    ASSERT_TRUE(WriteWholeFileAtomically(target, "whole", 0600));
    std::vector<std::string> expected = others;
    expected.push_back("list.dat");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(home.Path()), expected);
    EXPECT_EQ(Text(target), "whole");
}

// A save still in progress holds its temporary file: another save of the same
// file leaves it alone, and both complete.
TEST(ReplacingFile, ASaveInProgressKeepsItsFile)
{
    TempHome home;
    const std::string target = home.File("list.dat");
    CReplacingFile first;
    ASSERT_TRUE(first.Open(target, 0640)) << first.GetError();
    ASSERT_TRUE(first.Write("first", 5));
    ASSERT_TRUE(WriteWholeFileAtomically(target, "second", 0600));
    EXPECT_EQ(Text(target), "second");
    ASSERT_TRUE(std::filesystem::exists(first.TemporaryPath()));
    EXPECT_TRUE(first.Commit()) << first.GetError();
    EXPECT_EQ(Text(target), "first");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(Entries(home.Path()), std::vector<std::string>{"list.dat"});
}

// A writer that opens the temporary file by name (as the movie encoder does)
// writes into what Commit puts in place; Discard leaves the target as it was.
TEST(ReplacingFile, WriterByNameAndDiscard)
{
    TempHome home;
    const std::string target = home.File("movie.avi");
    Touch(target);
    {
        CReplacingFile file;
        ASSERT_TRUE(file.Open(target));
        const int fd = ::open(file.TemporaryPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "frames", 6), 6);
        ::close(fd);
        file.Discard();
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(Text(target), "left over");
    CReplacingFile file;
    ASSERT_TRUE(file.Open(target));
    const int fd = ::open(file.TemporaryPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "frames", 6), 6);
    ::close(fd);
    ASSERT_TRUE(file.Commit()) << file.GetError();
    EXPECT_EQ(Text(target), "frames");
    EXPECT_EQ(Entries(home.Path()), std::vector<std::string>{"movie.avi"});
}
