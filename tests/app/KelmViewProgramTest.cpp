// The kelmview program itself, started as an operator's unattended station
// starts it: off-screen, logged on by the command line, connected to a site
// of one simulated unit with four live panes and told to reconnect. The unit
// loses its power three times; each time the program must connect again and
// show the four cameras, and at the end a stop signal must close it as its
// window would. The ThreadSanitizer build runs this program under the
// sanitizer, so what the workers, the keep-alive and the connects do to each
// other across real reconnects is checked in the program as it ships.
#include "shell/DesktopIntegration.h"
#include "platform/WholeFile.h"
#include "shell/PasswordListData.h"
#include "site/sitelist/SiteListData.h"
#include "support/LogTexts.h"
#include "support/ProgramSpawn.h"
#include "support/SimSite.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <netinet/in.h>
#include <optional>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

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
        m_pid = SpawnWithOutput(std::move(arguments), OutputPath());
        return m_pid > 0;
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

    // Until the program's log has a line that starts with the text (it stays
    // running meanwhile).
    ::testing::AssertionResult LogsLine(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPhaseWait;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!Running())
                return ::testing::AssertionFailure() << "the program ended:\n" << Output();
            const std::vector<std::string> log = LogTexts(LogPath());
            if (std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(text); }))
                return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ::testing::AssertionFailure() << "no \"" << text << "\" in the log; output:\n" << Output();
    }

    // Sends the signal and waits, up to the bound and no longer, for the
    // program to end of itself with status 0.
    ::testing::AssertionResult EndsOnSignalWithin(int signal, std::chrono::milliseconds bound)
    {
        const auto start = std::chrono::steady_clock::now();
        if (::kill(m_pid, signal) != 0)
            return ::testing::AssertionFailure() << "no program to signal";
        while (Running() && std::chrono::steady_clock::now() - start < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (Running())
            return ::testing::AssertionFailure()
                   << "still running " << bound.count() << " ms after signal " << signal << ":\n"
                   << Output();
        if (!WIFEXITED(m_status) || WEXITSTATUS(m_status) != 0)
            return ::testing::AssertionFailure() << "ended with status " << m_status << ":\n" << Output();
        return ::testing::AssertionSuccess();
    }

    std::string LogPath() const { return m_home.File("kelmview.log"); }

    // The site's one unit is the one at the address and port instead.
    ::testing::AssertionResult PointSiteAt(uint32_t address, uint16_t port)
    {
        CSiteListData sites;
        sites.Load();
        if (sites.FindSite("Acme", "Depot") < 0 || !sites.SetUnits({address}, {port}, {true}, "op", "pw") ||
            !sites.Save())
            return ::testing::AssertionFailure() << "the site list was not written";
        return ::testing::AssertionSuccess();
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

// How long a stop may take: the operator's few seconds, more where the
// sanitizer runs the program many times slower.
#if defined(__SANITIZE_THREAD__)
constexpr std::chrono::milliseconds kStopBound(15000);
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr std::chrono::milliseconds kStopBound(15000);
#else
constexpr std::chrono::milliseconds kStopBound(3000);
#endif
#else
constexpr std::chrono::milliseconds kStopBound(3000);
#endif

// The log of a stopped run: the stop once, then the exit as its last line.
void ExpectStopLogged(const std::vector<std::string>& log, const std::string& signalName)
{
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.starts_with("Stopping"); }), 1);
    EXPECT_NE(std::find(log.begin(), log.end(), "Stopping KelmView: " + signalName + " received"), log.end());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Closing KelmView");
}

// A stop signal while the start-up waits for the operator (the first user's
// dialog of a new installation, the log-on dialog, the box of a user list
// that cannot be used, the box of a wrong password) ends the program within
// a few seconds, with status 0: each dialog is cancelled, the box that
// would follow it is not shown (its text goes to the log), and nothing is
// written to the user list. Before, the process stayed until KILL.
TEST_F(KelmViewProgram, AStopSignalEndsEveryDialogAndBoxOfTheStart)
{
    const std::string users = CPasswordListData::FilePath();
    std::string list;
    ASSERT_TRUE(ReadWholeFile(users, list));
    const std::string damaged = "not a user list\n";
    struct SCase {
        const char* moment;
        std::optional<std::string> userList; // none: a new installation
        std::vector<std::string> arguments;
        const char* logged; // the line after which the program waits
        int signal;
        const char* signalName;
    };
    const SCase cases[] = {
        {"the first user's dialog", std::nullopt, {}, "Starting KelmView", SIGTERM, "SIGTERM"},
        {"the log-on dialog", list, {}, "Starting KelmView", SIGTERM, "SIGTERM"},
        {"the log-on dialog, on a hang-up", list, {}, "Starting KelmView", SIGHUP, "SIGHUP"},
        {"the box of a user list that cannot be used", damaged, {}, nullptr, SIGTERM, "SIGTERM"},
        {"the box of a wrong password", list, {"/User:bob", "/Password:wrong"}, "Starting KelmView", SIGINT, "SIGINT"},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.moment);
        std::filesystem::remove(LogPath());
        std::filesystem::remove(users);
        if (test.userList)
            std::ofstream(users, std::ios::binary) << *test.userList;
        ASSERT_TRUE(StartProgram(test.arguments));
        const std::string waitsAfter = test.logged ? test.logged : "The user list " + users + " cannot be used: ";
        ASSERT_TRUE(LogsLine(waitsAfter));
        // The dialog or box opens right behind that line and waits there.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ASSERT_TRUE(EndsOnSignalWithin(test.signal, kStopBound));
        std::string after;
        EXPECT_EQ(ReadWholeFile(users, after), test.userList.has_value());
        EXPECT_EQ(after, test.userList.value_or(""));
        const std::vector<std::string> log = LogTexts(LogPath());
        ExpectStopLogged(log, test.signalName);
        if (!test.userList) {
            EXPECT_NE(std::find(log.begin(), log.end(),
                                "Not shown, as KelmView is stopping: KelmView cannot be used without a user. The "
                                "program ends now; start it again to create the first user."),
                      log.end());
        }
    }
}

// A stop signal while an unattended session connects to a unit that does
// not answer ends the program within a few seconds, the connect stopped and
// logged as such: a unit whose connect is never completed (a listener whose
// queue is full drops the program's SYN), one that takes the connection and
// never answers the log-on, and the manager's wait before a reconnect.
// Before, the connect's attempts went on for their whole time (150 s for a
// silent unit) after "Closing KelmView". Time-outs run at half their length
// here, so that no connect ends by itself while the test looks.
TEST_F(KelmViewProgram, AStopSignalEndsAConnectToAUnitThatDoesNotAnswer)
{
    setenv("KELMVIEW_TIMEOUT_PERCENT", "50", 1);
    // A listener that takes nothing from its queue, and the queue filled.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    std::vector<int> queued;
    for (int i = 0; i < 4; ++i) {
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(client, 0);
        ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        queued.push_back(client);
    }
    ASSERT_TRUE(m_site.AddUnit(SimSite::CompleteUnit("Stalled"), {"--fault", "stall"}));
    const IUnitDirectory::Endpoint stalled = m_site.Directory().units[1];
    const uint16_t closedPort = FreePort("127.0.0.1");

    // Whether a connect to the port from another than the test's own
    // queued ones waits for its SYN's answer: the program's.
    std::set<uint16_t> ownPorts;
    for (int client : queued) {
        sockaddr_in local{};
        socklen_t localSize = sizeof local;
        ASSERT_EQ(::getsockname(client, reinterpret_cast<sockaddr*>(&local), &localSize), 0);
        ownPorts.insert(ntohs(local.sin_port));
    }
    const auto synSent = [&](uint16_t port) {
        std::ifstream table("/proc/net/tcp");
        std::string line;
        std::getline(table, line);
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            const auto portOf = [](const std::string& field) {
                return field.size() > 5 ? std::stoul(field.substr(field.size() - 4), nullptr, 16) : 0ul;
            };
            if (state == "02" && portOf(remote) == port && !ownPorts.count(static_cast<uint16_t>(portOf(local))))
                return true;
        }
        return false;
    };
    const uint16_t queuePort = ntohs(address.sin_port);
    struct SCase {
        const char* moment;
        uint32_t address;
        uint16_t port;
        std::vector<std::string> extra; // arguments after the log-on and the site
        std::function<bool()> underWay; // true once the program waits there
    };
    const SCase cases[] = {
        {"a connect never completed", INADDR_LOOPBACK, queuePort, {}, [&] { return synSent(queuePort); }},
        {"a log-on never answered",
         stalled.address,
         stalled.port,
         {},
         [&] {
             const std::vector<std::string> events = FrameLogLines(m_site.LogPath(1), "EV");
             return std::any_of(events.begin(), events.end(),
                                [](const std::string& line) { return line.ends_with("fault stall"); });
         }},
        {"the wait before a reconnect",
         INADDR_LOOPBACK,
         closedPort,
         {"/Reconnect:1", "/ReconnectTime:60"},
         [&] {
             const std::vector<std::string> log = LogTexts(LogPath());
             return std::find(log.begin(), log.end(),
                              "Acme, Depot: attempt 1 to connect failed; the next follows in 0.1 s.") != log.end();
         }},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.moment);
        std::filesystem::remove(LogPath());
        ASSERT_TRUE(PointSiteAt(test.address, test.port));
        std::vector<std::string> arguments = {"/User:bob", "/Password:pw", "/Customer:Acme", "/Site:Depot"};
        arguments.insert(arguments.end(), test.extra.begin(), test.extra.end());
        ASSERT_TRUE(StartProgram(arguments));
        ASSERT_TRUE(LogsLine("Starting KelmView"));
        const auto deadline = std::chrono::steady_clock::now() + kPhaseWait;
        while (!test.underWay() && Running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(Running()) << Output();
        ASSERT_TRUE(test.underWay()) << Output();
        // Well inside the wait: its first attempt alone lasts 2.5 s or more.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ASSERT_TRUE(EndsOnSignalWithin(SIGTERM, kStopBound));
        const std::vector<std::string> log = LogTexts(LogPath());
        ExpectStopLogged(log, "SIGTERM");
        // The session logged its stop before the program's last line.
        EXPECT_NE(std::find(log.begin(), log.end(), "Acme, Depot: the connection was stopped."), log.end());
    }
    for (int client : queued)
        ::close(client);
    ::close(listener);
}

} // namespace
