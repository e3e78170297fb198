#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Runs another program with each argument passed to it on its own (never
// through a shell), feeds it a text on its standard input and collects what
// it writes. Every wait is bounded; the object ends the program it started
// when it goes.
class CChildProcess {
public:
    CChildProcess() = default;
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Starts the program, looked up on PATH. False, with the reason, when it
    // cannot be started (also when it is not installed: missing() then says
    // so).
    bool Start(const std::string& program, const std::vector<std::string>& arguments, const std::string& input,
               std::string& error);
    // Collects output until the program ends or the time is up: true when it
    // ended. cancelled, when given, is asked between slices and ends the wait
    // early with false.
    bool Wait(uint32_t milliseconds, const std::function<bool()>& cancelled = {});
    // Ends a program still running (SIGTERM, then SIGKILL) and reaps it.
    void Stop();

    bool Running() const { return m_pid > 0; }
    bool Missing() const { return m_missing; }
    // The exit status once it ended normally; -1 otherwise.
    int ExitCode() const { return m_exitCode; }
    const std::string& Output() const { return m_output; }
    const std::string& Errors() const { return m_errors; }

private:
    void CloseFds();
    bool Reap(bool block);
    void Drain(int timeoutMs);

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    bool m_missing = false;
    int m_exitCode = -1;
    std::string m_output;
    std::string m_errors;
};
