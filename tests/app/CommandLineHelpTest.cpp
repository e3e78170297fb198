// The kelmview program asked what it takes: "--help" and "-h" print every
// option it reads, a line each, "--version" its name and version; each ends
// with status 0 at once, without a window, a log or a file of its own.
#include "framework/StringTable.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct SHelpRun {
    int status = -1;
    std::string output;
};

// Runs the program with the argument, its output read; a program that waits
// for a log-on instead is ended by the time limit.
SHelpRun RunKelmView(const std::string& argument)
{
    const std::string command = "timeout 60 '" + std::string(KELMVIEW_PATH) + "' " + argument + " 2>/dev/null";
    SHelpRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, got);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::vector<std::string> OutputLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class CommandLineHelp : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_DATA_HOME", m_home.File("data").c_str(), 1);
        setenv("XDG_STATE_HOME", m_home.File("state").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_STATE_HOME");
    }

    // Nothing was written: no log, no settings, no desktop entry.
    void ExpectNothingWritten()
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home.Path()))
            ADD_FAILURE() << "written: " << entry.path().string();
    }

    TempHome m_home;
};

TEST_F(CommandLineHelp, HelpListsEveryOptionOnALineOfItsOwnAndEnds)
{
    for (const char* asked : {"--help", "-h", "/User:bob --help"}) {
        SCOPED_TRACE(asked);
        const SHelpRun run = RunKelmView(asked);
        EXPECT_EQ(run.status, 0) << run.output;
        const std::vector<std::string> lines = OutputLines(run.output);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(lines.front().starts_with("Usage: kelmview")) << lines.front();
        for (unsigned id = IDS_OPT_USER; id <= IDS_OPT_LIMIT_CAM_VIEW; ++id) {
            const std::string key = LoadString(id);
            ASSERT_FALSE(key.empty()) << id;
            const auto count = std::count_if(lines.begin(), lines.end(),
                                             [&](const std::string& line) { return line.starts_with("  " + key); });
            EXPECT_EQ(count, 1) << key << " in\n" << run.output;
        }
        for (const char* other : {"  -h, --help", "  --version", "  KELMVIEW_HOME"})
            EXPECT_NE(run.output.find(std::string("\n") + other), std::string::npos) << other;
        for (const std::string& line : lines)
            EXPECT_LE(line.size(), 120u) << line;
    }
    ExpectNothingWritten();
}

TEST_F(CommandLineHelp, VersionPrintsTheNameAndVersionAndEnds)
{
    const SHelpRun run = RunKelmView("--version");
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = OutputLines(run.output);
    ASSERT_EQ(lines.size(), 1u) << run.output;
    EXPECT_TRUE(lines[0].starts_with("KelmView V")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" (Linux)")) << lines[0];
    ExpectNothingWritten();
}

} // namespace
