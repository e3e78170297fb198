/*
 * Dials and hangs up NetworkManager connections by running nmcli as a child process. Listing the
 * entries records their types, which a later dial needs to decide how to pass the password. A dial
 * runs on a worker thread that reports through the notifier; hanging up cancels and joins that
 * thread before taking the connection down. One mutex guards the recorded types and the current
 * entry, the other keeps dialling and hanging up apart.
 */
#include "platform/NmcliDialler.h"

#include "platform/ChildProcess.h"

#include <utility>

namespace {

constexpr uint32_t kQueryMs = 15000;

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The secret setting nmcli takes a password for, by connection type.
std::string PasswordSetting(const std::string& type)
{
    // "gsm" gives "gsm.password"; a type outside this list gives an empty name, and then no
    // password is passed on.
    for (const char* known : {"gsm", "cdma", "pppoe"})
        if (type == known)
            return type + ".password";
    return {};
}

} // namespace

CNmcliDialler::CNmcliDialler(std::string program, uint32_t dialSeconds)
    : m_program(std::move(program))
    , m_dialSeconds(dialSeconds)
{
}

CNmcliDialler::~CNmcliDialler()
{
    HangUp();
}

// nmcli puts a backslash before a colon or backslash inside a value, so "Home\:1:gsm" splits into
// "Home:1" and "gsm". There is at least one field even for an empty line, which lets ListEntries
// look at the first unchecked.
std::vector<std::string> CNmcliDialler::SplitTerseLine(const std::string& line)
{
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size())
            fields.back() += line[++i];
        else if (line[i] == ':')
            fields.emplace_back();
        else
            fields.back() += line[i];
    }
    return fields;
}

bool CNmcliDialler::Run(const std::vector<std::string>& arguments, const std::string& input, uint32_t milliseconds,
                        std::string& output, std::string& error, int* exitCode)
{
    CChildProcess process;
    if (!process.Start(m_program, arguments, input, error)) {
        if (process.Missing())
            error = "Dial-up needs NetworkManager, but its command \"" + m_program + "\" is not installed.";
        return false;
    }
    if (!process.Wait(milliseconds, [this] { return m_cancel.load(); })) {
        process.Stop();
        // The wait ends early for a cancel as well as for the time limit; the flag tells which it
        // was.
        error = m_cancel ? "Dialling was cancelled." : "NetworkManager did not answer in time.";
        return false;
    }
    output = process.Output();
    // Stored before the failure test, so the caller gets a non-zero status too. It stays untouched
    // when the program did not start or was stopped.
    if (exitCode)
        *exitCode = process.ExitCode();
    if (process.ExitCode() != 0) {
        error = Trimmed(process.Errors());
        if (error.empty())
            error = "NetworkManager failed (nmcli exit status " + std::to_string(process.ExitCode()) + ").";
        return false;
    }
    return true;
}

bool CNmcliDialler::ListEntries(std::vector<std::string>& names, std::string& error)
{
    names.clear();
    std::string output;
    if (!Run({"-t", "-f", "NAME,TYPE", "connection", "show"}, {}, kQueryMs, output, error))
        return false;
    // Collected aside and moved in at the end, so the lock is not held while nmcli runs and a
    // failed listing keeps the earlier types.
    std::map<std::string, std::string> types;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::vector<std::string> fields = SplitTerseLine(output.substr(start, end - start));
        if (!fields[0].empty()) {
            names.push_back(fields[0]);
            // Types are nmcli's short names ("gsm") or the setting names
            // ("802-3-ethernet"); only the former carry a dial-up password.
            types[fields[0]] = fields.size() > 1 ? fields[1] : std::string();
        }
        start = end + 1;
    }
    std::lock_guard lock(m_mutex);
    m_types = std::move(types);
    return true;
}

bool CNmcliDialler::Dial(const SDialParameters& parameters, Notifier notifier, std::string& error)
{
    // Ends an earlier dial and its connection first. This has to come before the lock below, which
    // HangUp takes itself.
    HangUp();
    std::lock_guard hangUp(m_hangUpMutex);
    if (parameters.entry.empty()) {
        error = "No dial-up connection is named.";
        return false;
    }
    std::string setting;
    {
        std::lock_guard lock(m_mutex);
        // An entry that no listing has recorded has no known type, so its password is not sent.
        const auto it = m_types.find(parameters.entry);
        if (it != m_types.end())
            setting = PasswordSetting(it->second);
        m_entry = parameters.entry;
        // Set before nmcli starts, so that a dial cancelled or failed halfway is still taken down.
        m_mayBeUp = true;
    }
    std::vector<std::string> arguments = {"--wait",        std::to_string(m_dialSeconds), "connection", "up", "id",
                                          parameters.entry};
    std::string input;
    if (!setting.empty() && !parameters.password.empty()) {
        // The password goes through standard input as a line like "gsm.password:secret", because
        // command-line arguments can be seen by other processes.
        arguments.insert(arguments.end(), {"passwd-file", "/dev/stdin"});
        input = setting + ":" + parameters.password + "\n";
    }
    m_cancel = false;
    // Leaves nmcli 15 seconds beyond its own wait, so its own message normally arrives first: 60
    // seconds of dialling give a limit of 75000 ms.
    const uint32_t limit = (m_dialSeconds + 15) * 1000;
    // The thread works on copies, as the parameters may be gone by then. The notifier runs on this
    // thread and must not call Dial or HangUp, which would join the thread from within itself.
    m_dial = std::jthread([this, arguments, input, limit, notifier = std::move(notifier)] {
        notifier(kOpenPort, 0, {});
        std::string output;
        std::string failure;
        int exitCode = -1;
        if (Run(arguments, input, limit, output, failure, &exitCode)) {
            notifier(kConnected, 0, {});
            return;
        }
        // The code is still -1 when nmcli did not start or was stopped; that is reported as 1, so
        // a failure never carries 0.
        notifier(kDisconnected, exitCode > 0 ? exitCode : 1, failure);
    });
    return true;
}

void CNmcliDialler::TakeDown()
{
    std::string entry;
    {
        std::lock_guard lock(m_mutex);
        if (!m_mayBeUp)
            return;
        // Cleared under the lock, so a repeated hang-up does not run nmcli again.
        m_mayBeUp = false;
        entry = m_entry;
    }
    std::string output;
    std::string error;
    // The result is ignored, since the connection may never have come up.
    Run({"connection", "down", "id", entry}, {}, kQueryMs, output, error);
}

void CNmcliDialler::HangUp()
{
    std::lock_guard hangUp(m_hangUpMutex);
    m_cancel = true;
    if (m_dial.joinable())
        m_dial.join();
    // Has to be cleared before TakeDown, whose own nmcli run would otherwise be cancelled as well.
    m_cancel = false;
    TakeDown();
}
