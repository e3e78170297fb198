/*
 * Spawns the program, learns from its first line of output whether it listens or is connected, and
 * ends it with signals. A positive m_pid marks a child not yet reaped; once waitpid has taken the
 * child it goes back to -1, so no later signal can reach another process that was given the same
 * number. The free functions prepare a port and a description file for a run and pick lines out of
 * its log.
 */
#include "support/UnitSim.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Generous: a loaded machine running sanitizer builds starts programs slowly.
constexpr auto kStartWait = std::chrono::seconds(30);
constexpr auto kStopWait = std::chrono::seconds(5);

// Reads the first line of the program's output, waiting at most until the deadline.
bool ReadFirstLine(int fd, std::string& line)
{
    const auto deadline = std::chrono::steady_clock::now() + kStartWait;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // A negative time-out would make poll wait for ever, so an expired deadline must return
        // here.
        if (left.count() <= 0)
            return false;
        pollfd entry{fd, POLLIN, 0};
        // A time-out and an interrupted poll both go round again, where the time left is worked
        // out afresh.
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char c = 0;
        // One byte at a time, so the read never goes past the newline.
        const ssize_t n = ::read(fd, &c, 1);
        // Zero is the end of the output: the program ended before it finished a line.
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        line += c;
    }
}

} // namespace

const char* UnitSim::ProgramPath()
{
    return UNITSIM_PATH;
}

UnitSim::~UnitSim()
{
    Stop();
}

bool UnitSim::Start(const std::vector<std::string>& arguments)
{
    // Ends an earlier run, so the object can be started again with its port and connected state
    // cleared.
    Stop();
    int pipeFds[2];
    // Close-on-exec keeps both ends out of spawned programs; the copy that dup2 makes as standard
    // output does not carry the flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    std::vector<std::string> args = {ProgramPath()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // With the parent's write end closed, a program that dies early shows as end of output instead
    // of using up the whole wait.
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return false;
    }
    // Stored before the wait, so that Stop can reap the child when no usable line comes.
    m_pid = pid;
    m_output = pipeFds[0];
    std::string line;
    if (!ReadFirstLine(m_output, line)) {
        Stop();
        return false;
    }
    if (line == "CONNECTED") {
        m_connected = true;
        return true;
    }
    if (line.rfind("LISTENING ", 0) == 0) {
        // The prefix is 10 characters long: "LISTENING 5200" leaves "5200".
        m_port = static_cast<uint16_t>(std::stoul(line.substr(10)));
        return m_port != 0;
    }
    Stop();
    return false;
}

int UnitSim::Stop()
{
    // The read end is kept open until now because writing to a pipe without a reader would raise
    // SIGPIPE in the unit.
    if (m_output >= 0) {
        ::close(m_output);
        m_output = -1;
    }
    m_port = 0;
    m_connected = false;
    if (m_pid <= 0)
        return -1;
    // A halted unit takes the request to stop only once it runs again.
    ::kill(m_pid, SIGCONT);
    ::kill(m_pid, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + kStopWait;
    pid_t reaped = 0;
    // waitpid gives 0 while the child still runs, so the loop ends when it is reaped, on an error
    // or at the deadline.
    while ((reaped = ::waitpid(m_pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (reaped == 0) {
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        status = -1;
    }
    m_pid = -1;
    // An exit with status 3 gives 3; after SIGKILL above, reaped is still 0 and the result is -1.
    return reaped > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void UnitSim::Kill()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
    // With m_pid at -1 this only closes the pipe and clears the port and the connected flag.
    Stop();
}

void UnitSim::Freeze()
{
    if (m_pid <= 0 || ::kill(m_pid, SIGSTOP) != 0)
        return;
    // The unit stops once the signal is delivered, not when it is sent: on a
    // loaded machine it could still answer what the test sends next.
    int status = 0;
    pid_t waited;
    // WUNTRACED makes waitpid return for a stopped child as well as for an ended one.
    while ((waited = ::waitpid(m_pid, &status, WUNTRACED)) < 0 && errno == EINTR) {
    }
    if (waited == m_pid && !WIFSTOPPED(status))
        m_pid = -1; // it had ended, and is reaped now
}

void UnitSim::Thaw()
{
    if (m_pid > 0)
        ::kill(m_pid, SIGCONT);
}

uint16_t FreePort(const std::string& address)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // The port stays zero, which asks the system to choose one; getsockname then reads it back.
    // Any failure gives 0.
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    socklen_t size = sizeof bound;
    uint16_t port = 0;
    if (inet_pton(AF_INET, address.c_str(), &bound.sin_addr) == 1 &&
        ::bind(fd, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) == 0)
        port = ntohs(bound.sin_port);
    ::close(fd);
    return port;
}

std::string WriteUnitFile(const std::string& folder, const std::string& json, const std::string& name)
{
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << json;
    return path;
}

std::vector<std::string> FrameLogLines(const std::string& path, const std::string& prefix)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    // A missing file gives no lines, and a last line without its newline is still tested.
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}
