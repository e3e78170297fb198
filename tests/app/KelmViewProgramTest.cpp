// The kelmview program itself, started as an operator's unattended station
// starts it: off-screen, logged on by the command line, connected to a site
// of one simulated unit with four live panes and told to reconnect. The unit
// loses its power three times; each time the program must connect again and
// show the four cameras, and at the end a stop signal must close it as its
// window would. The ThreadSanitizer build runs this program under the
// sanitizer, so what the workers, the keep-alive and the connects do to each
// other across real reconnects is checked in the program as it ships.
#include "shell/DesktopIntegration.h"
#include "shell/PasswordListData.h"
#include "site/sitelist/SiteListData.h"
#include "support/LogTexts.h"
#include "support/SimSite.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Generous: the sanitizer build runs the program many times slower, and the
// machine may be busy with other builds.
constexpr auto kPhaseWait = std::chrono::seconds(120);

class KelmViewProgram : public testing::Test {
protected:
    void SetUp() override
    {
        // Everything the program reads and writes stays in the test's folder.
        for (const char* folder : {"data", "config", "state", "cache", "runtime"})
            std::filesystem::create_directories(m_home.File(folder));
        ::chmod(m_home.File("runtime").c_str(), 0700);
        setenv("HOME", m_home.Path().c_str(), 1);
        setenv("XDG_DATA_HOME", m_home.File("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", m_home.File("config").c_str(), 1);
        setenv("XDG_STATE_HOME", m_home.File("state").c_str(), 1);
        setenv("XDG_CACHE_HOME", m_home.File("cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", m_home.File("runtime").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The keep-alive pings every second, so that it runs across every
        // reconnect.
        setenv("KELMVIEW_TIMEOUT_PERCENT", "10", 1);
        // A sanitizer's first report ends the program, so that the test
        // fails then instead of waiting out its phases.
        if (const char* options = std::getenv("TSAN_OPTIONS"))
            m_tsanOptions = options;
        const std::string halting = m_tsanOptions ? *m_tsanOptions + ":halt_on_error=1" : "halt_on_error=1";
        setenv("TSAN_OPTIONS", halting.c_str(), 1);

        // Installed already: the document type is registered, so start-up
        // runs no desktop tool (ThreadSanitizer's run-time of clang 14 fails
        // on the clone through which Qt starts another program).
        const std::string program = std::filesystem::canonical(KELMVIEW_PATH).string();
        std::filesystem::create_directories(m_home.File("data/mime/packages"));
        std::filesystem::create_directories(m_home.File("data/applications"));
        std::ofstream(m_home.File("data/mime/packages/kelmview.xml"), std::ios::binary) << DocumentMimeXml();
        std::ofstream(m_home.File("data/applications/kelmview.desktop"), std::ios::binary) << DesktopEntry(program);

        ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("Yard")));
        CPasswordListData users;
        ASSERT_TRUE(users.ParseLine("bob\t15\tpw", '\t'));
        ASSERT_TRUE(users.Save());
        CSiteListData sites;
        sites.Load();
        const IUnitDirectory::Endpoint& unit = m_site.Directory().units[0];
        ASSERT_TRUE(sites.AddSite() && sites.SetCustomer("Acme") && sites.SetSite("Depot") &&
                    sites.SetConnectionType(2) && sites.SetUnits({unit.address}, {unit.port}, {true}, "op", "pw") &&
                    sites.Save());
    }

    void TearDown() override
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                                 "XDG_RUNTIME_DIR", "KELMVIEW_TIMEOUT_PERCENT"})
            unsetenv(name);
        if (m_tsanOptions)
            setenv("TSAN_OPTIONS", m_tsanOptions->c_str(), 1);
        else
            unsetenv("TSAN_OPTIONS");
    }

    bool StartProgram(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), KELMVIEW_PATH);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, OutputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            m_pid = -1;
        return spawned == 0;
    }

    // What the program wrote, for a failure's message (the sanitizer's
    // report among it).
    std::string Output() const
    {
        std::ifstream in(OutputPath(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string OutputPath() const { return m_home.File("kelmview.out"); }

    // False once the program has ended (its status kept).
    bool Running()
    {
        if (m_pid <= 0)
            return false;
        if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_pid = -1;
        return m_pid > 0;
    }

    // Whether a sanitizer reported a fault: also while the report is still
    // being written and the program has not ended yet.
    bool SanitizerReported() const { return Output().find("ThreadSanitizer") != std::string::npos; }

    // The live files the unit was asked for (request 0x42) after the first
    // skip lines of its frame log.
    std::set<std::string> LiveFilesAfter(size_t skip) const
    {
        std::set<std::string> files;
        const std::vector<std::string> lines = FrameLogLines(m_site.LogPath(0), "RX");
        for (size_t i = skip; i < lines.size(); ++i) {
            std::istringstream fields(lines[i]);
            std::string direction, connection, code, length, hex;
            fields >> direction >> connection >> code >> length >> hex;
            if (code != "42")
                continue;
            std::string name;
            for (size_t at = 0; at + 1 < hex.size(); at += 2)
                name += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
            // The payload's path ("/live/c3.kvi"): its last part names the camera.
            const size_t slash = name.rfind('/');
            if (slash != std::string::npos)
                files.insert(name.substr(slash + 1, name.find('\0', slash) - slash - 1));
        }
        return files;
    }

    size_t LogLines() const { return FrameLogLines(m_site.LogPath(0), "RX").size(); }

    // Until the program asks for every camera of the four panes (it stays
    // running meanwhile).
    ::testing::AssertionResult ShowsFourCamerasAfter(size_t skip)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPhaseWait;
        std::set<std::string> files;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!Running() || SanitizerReported())
                return ::testing::AssertionFailure() << "the program ended or reported a fault:\n" << Output();
            files = LiveFilesAfter(skip);
            if (files.size() >= 4)
                return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::string asked;
        for (const std::string& file : files)
            asked += " " + file;
        return ::testing::AssertionFailure() << "live files asked for:" << asked << "; output:\n" << Output();
    }

    TempHome m_home;
    SimSite m_site{m_home.Path()};
    pid_t m_pid = -1;
    int m_status = 0;
    std::optional<std::string> m_tsanOptions;
};

TEST_F(KelmViewProgram, AnUnattendedStationOutlivesThreeUnitRestartsAndStopsCleanly)
{
    ASSERT_TRUE(StartProgram(
        {"/User:bob", "/Password:pw", "/Customer:Acme", "/Site:Depot", "/View:4", "/Reconnect:1", "/ReconnectTime:2"}));
    ASSERT_TRUE(ShowsFourCamerasAfter(0));
    for (int restart = 1; restart <= 3; ++restart) {
        SCOPED_TRACE(restart);
        const size_t before = LogLines();
        m_site.Sim(0).Kill();
        ASSERT_TRUE(m_site.RestartUnit(0));
        ASSERT_TRUE(ShowsFourCamerasAfter(before));
    }

    ASSERT_EQ(::kill(m_pid, SIGTERM), 0);
    const auto deadline = std::chrono::steady_clock::now() + kPhaseWait;
    while (Running() && !SanitizerReported() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(Running()) << "the program did not end on SIGTERM:\n" << Output();
    ASSERT_TRUE(WIFEXITED(m_status)) << "ended by signal " << WTERMSIG(m_status) << ":\n" << Output();
    EXPECT_EQ(WEXITSTATUS(m_status), 0) << Output();
    EXPECT_FALSE(SanitizerReported()) << Output();
    // On its way out it logged off from the unit (request 0x04).
    const std::vector<std::string> lines = FrameLogLines(m_site.LogPath(0), "RX");
    ASSERT_FALSE(lines.empty());
    std::istringstream last(lines.back());
    std::string direction, connection, code;
    last >> direction >> connection >> code;
    EXPECT_EQ(code, "04") << lines.back();
}

// Something put in the log's place by someone else: a FIFO (whose open
// would wait for a reader for ever, before any window) or a symbolic link
// (to a file the lines must not reach). The program says on standard error
// that it runs without a log, and runs.
TEST_F(KelmViewProgram, AFifoOrALinkInTheLogsPlaceIsToldAndTheProgramRunsWithoutALog)
{
    const std::string log = m_home.File("kelmview.log");
    const std::string other = m_home.File("other.txt");
    std::ofstream(other, std::ios::binary) << "someone else's\n";
    struct SCase {
        const char* name;
        std::function<void()> make;
        const char* reason;
    };
    const SCase cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }, "it is not a regular file"},
        {"link", [&] { std::filesystem::create_symlink(other, log); },
         "it is a symbolic link, which the log does not follow"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(log);
        c.make();
        const size_t before = LogLines();
        ASSERT_TRUE(StartProgram({"/User:bob", "/Password:pw", "/Customer:Acme", "/Site:Depot", "/View:4"}));
        ASSERT_TRUE(ShowsFourCamerasAfter(before));
        ASSERT_EQ(::kill(m_pid, SIGTERM), 0);
        const auto deadline = std::chrono::steady_clock::now() + kPhaseWait;
        while (Running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_FALSE(Running()) << "the program did not end on SIGTERM:\n" << Output();
        EXPECT_NE(Output().find("KelmView: the log " + log + " is not written: cannot open " + log + ": " + c.reason),
                  std::string::npos)
            << Output();
        EXPECT_TRUE(std::filesystem::is_fifo(log) || std::filesystem::is_symlink(log));
    }
    std::ifstream in(other, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's\n");
}

// A stop signal that comes while an unattended session saves its pictures
// to the "/Save:" file: the save under way is finished, the program ends as
// its window's closing would, and no temporary ".shown.jpg.XXXXXX" stays
// beside the picture (a program that died of the signal leaves the one it
// was writing). One that a run killed outright left is gone with the next
// run's first save. The program's log has the run from start to close.
TEST_F(KelmViewProgram, AStopSignalDuringAnUnattendedSaveLeavesNoTemporaryFile)
{
    const std::string folder = m_home.File("pictures");
    std::filesystem::create_directories(folder);
    const std::string picture = folder + "/shown.jpg";
    const std::string leftOver = ".shown.jpg.Ab12Cd";
    std::ofstream(folder + "/" + leftOver, std::ios::binary) << "half a picture";
    const auto temporaries = [&](bool withLeftOver) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(".shown.jpg.") && (withLeftOver || name != leftOver))
                names.push_back(name);
        }
        return names;
    };
    ASSERT_TRUE(StartProgram({"/User:bob", "/Password:pw", "/Customer:Acme", "/Site:Depot", "/Save:" + picture}));

    // The program is stopped at moments until one finds it in the middle of
    // a save, its temporary file there; the signal comes at that point.
    bool signalled = false;
    unsigned pause = 0;
    const auto deadline = std::chrono::steady_clock::now() + kPhaseWait;
    while (!signalled && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(Running()) << "the program ended:\n" << Output();
        ASSERT_EQ(::kill(m_pid, SIGSTOP), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(m_pid, &status, WUNTRACED), m_pid);
        ASSERT_TRUE(WIFSTOPPED(status)) << Output();
        if (std::filesystem::exists(picture) && !temporaries(false).empty()) {
            ASSERT_EQ(::kill(m_pid, SIGTERM), 0);
            signalled = true;
        }
        ASSERT_EQ(::kill(m_pid, SIGCONT), 0);
        std::this_thread::sleep_for(std::chrono::microseconds(200 + (pause++ * 997) % 3000));
    }
    ASSERT_TRUE(signalled) << "no save was found under way:\n" << Output();
    while (Running() && std::chrono::steady_clock::now() < deadline + kPhaseWait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(Running()) << "the program did not end on SIGTERM:\n" << Output();
    EXPECT_EQ(temporaries(true), std::vector<std::string>{}) << Output();
    ASSERT_TRUE(WIFEXITED(m_status)) << "ended by signal " << WTERMSIG(m_status) << ":\n" << Output();
    EXPECT_EQ(WEXITSTATUS(m_status), 0) << Output();
    // The picture is whole: a JPEG file from its start to its end.
    std::ifstream in(picture, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\xFF\xD9");
    const std::vector<std::string> log = LogTexts(m_home.File("kelmview.log"));
    ASSERT_FALSE(log.empty()) << Output();
    EXPECT_EQ(log.front(), "Starting KelmView");
    EXPECT_NE(std::find(log.begin(), log.end(), "Acme, Depot: connected."), log.end());
    EXPECT_EQ(log.back(), "Closing KelmView");
}

} // namespace
