#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// Runs the simulated unit (tools/unitsim) for a test: starts it with the
// given arguments, waits a bounded time for its "LISTENING <port>" or
// "CONNECTED" line, and stops and reaps it when the object goes.
class UnitSim {
public:
    UnitSim() = default;
    ~UnitSim();
    UnitSim(const UnitSim&) = delete;
    UnitSim& operator=(const UnitSim&) = delete;

    // False when the program could not start or did not report in time.
    bool Start(const std::vector<std::string>& arguments);
    // The port it listens on (after "LISTENING"), 0 otherwise.
    uint16_t Port() const { return m_port; }
    bool Connected() const { return m_connected; }
    bool IsRunning() const { return m_pid > 0; }
    // Asks it to stop with SIGTERM (SIGKILL after a few seconds) and reaps
    // it: its exit status, or -1 when a signal ended it or none ran.
    int Stop();
    // Kills it at once with SIGKILL, as a unit that loses its power, and
    // reaps it.
    void Kill();
    // Halts it with SIGSTOP, as a unit that hangs while connected, and
    // returns once it has stopped: its links stay open and take what is
    // sent, and nothing is answered until Thaw.
    void Freeze();
    void Thaw();

    static const char* ProgramPath();

private:
    pid_t m_pid = -1;
    int m_output = -1;
    uint16_t m_port = 0;
    bool m_connected = false;
};

// A TCP port that is free on the address at the moment of the call.
uint16_t FreePort(const std::string& address);

// Writes a unit description into the folder and returns the file's path.
std::string WriteUnitFile(const std::string& folder, const std::string& json, const std::string& name = "unit.json");

// The lines of a --frame-log file that begin with prefix ("RX 1 33",
// "EV 1 search").
std::vector<std::string> FrameLogLines(const std::string& path, const std::string& prefix);
