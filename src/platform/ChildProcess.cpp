/*
 * Spawns a program on three pipes, hands it its input and gathers its two output streams without
 * blocking for long. Start writes the input and keeps the reading ends; Wait then alternates
 * between pumping messages, draining the pipes and checking for the exit. A positive m_pid means a
 * child not yet reaped, and a descriptor of -1 means a closed pipe; the methods steer by these two
 * marks. Stop brings both back to that idle state, so Start and the destructor call it first.
 */
#include "platform/ChildProcess.h"

#include "platform/MessagePump.h"
#include "platform/Tick.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr uint32_t kSliceMs = 20;
constexpr uint32_t kStopGraceMs = 2000;

void CloseFd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Writes the input without risking SIGPIPE from a program that closed its
// end already: the signal is blocked on this thread and a pending one taken.
void WriteInput(int fd, const std::string& input)
{
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    size_t done = 0;
    while (done < input.size()) {
        const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    // A write to a closed pipe leaves SIGPIPE pending while it is blocked. It is taken here with a
    // zero time-out, as restoring the old mask would otherwise deliver it, and its default action
    // ends the process.
    const timespec none{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &none) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

} // namespace

CChildProcess::~CChildProcess()
{
    Stop();
}

void CChildProcess::CloseFds()
{
    CloseFd(m_out);
    CloseFd(m_err);
}

bool CChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input, std::string& error)
{
    Stop();
    m_missing = false;
    m_exitCode = -1;
    m_output.clear();
    m_errors.clear();

    int in[2], out[2], err[2];
    // O_CLOEXEC keeps the pipe ends themselves out of the child; the copies dup2 makes on 0, 1 and
    // 2 do not carry the flag. If the child inherited in[1], it would never see the end of its own
    // input.
    if (::pipe2(in, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        for (int fd : {in[0], in[1], out[0], out[1]})
            ::close(fd);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);

    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    // argv points into the strings of words, so words must not change from here until the spawn is
    // done.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int result = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (result != 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        // posix_spawnp returns the error number itself, so errno is not consulted here.
        m_missing = result == ENOENT;
        error = m_missing ? program + " is not installed" : program + ": " + std::strerror(result);
        return false;
    }
    m_pid = pid;
    m_out = out[0];
    m_err = err[0];
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    WriteInput(in[1], input);
    ::close(in[1]);
    return true;
}

void CChildProcess::Drain(int timeoutMs)
{
    pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
    // poll skips a negative descriptor and leaves its revents at 0, so a pipe closed earlier needs
    // no special case.
    if (::poll(fds, 2, timeoutMs) <= 0)
        return;
    char chunk[4096];
    for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        int& fd = i == 0 ? m_out : m_err;
        // After a hang-up the read first yields what is left and then 0, which closes the pipe.
        // Left open, it would make each later poll return at once.
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0)
            (i == 0 ? m_output : m_errors).append(chunk, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            CloseFd(fd);
    }
}

bool CChildProcess::Reap(bool block)
{
    if (m_pid <= 0)
        return true;
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    if (done == 0)
        return false;
    // A program ended by a signal is reaped too, but m_exitCode then stays at -1.
    if (done == m_pid && WIFEXITED(status))
        m_exitCode = WEXITSTATUS(status);
    m_pid = -1;
    return true;
}

// False leaves the program running and its pipes open, so the caller may wait again or call Stop.
// Slices are cut to the time left: with 50 ms allowed and 40 gone, the next one lasts at most 10
// ms, not 20.
bool CChildProcess::Wait(uint32_t milliseconds, const std::function<bool()>& cancelled)
{
    const uint32_t start = GetTickCount();
    while (m_pid > 0) {
        if (cancelled && cancelled())
            return false;
        const uint32_t elapsed = TicksSince(start);
        if (elapsed >= milliseconds)
            return false;
        PumpMessages();
        if (m_out >= 0 || m_err >= 0)
            Drain(static_cast<int>(std::min(kSliceMs, milliseconds - elapsed)));
        else
            Sleep(std::min(kSliceMs, milliseconds - elapsed));
        // The output is complete once both pipes closed; the program may end
        // a moment later.
        Reap(false);
    }
    // What is still in the pipes; bounded, as a program it left behind may
    // hold them open.
    const uint32_t drainStart = GetTickCount();
    while ((m_out >= 0 || m_err >= 0) && TicksSince(drainStart) < kStopGraceMs)
        Drain(static_cast<int>(kSliceMs));
    CloseFds();
    return true;
}

void CChildProcess::Stop()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        const uint32_t start = GetTickCount();
        while (!Reap(false) && TicksSince(start) < kStopGraceMs)
            Sleep(5);
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            // SIGKILL cannot be caught or ignored, so this reap may block; it keeps the child from
            // staying a zombie.
            Reap(true);
        }
    }
    CloseFds();
}
