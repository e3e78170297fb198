#pragma once

#include "platform/Dialler.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// Dial-up through NetworkManager: the phone-book entries are its
// connections, a dial brings one up and hanging up takes it down, each by a
// run of nmcli with every argument on its own. The phone number and user
// name are the connection's own settings; the site's password goes to nmcli
// on its standard input, never on its command line.
class CNmcliDialler : public IDialler {
public:
    // program: the nmcli to run (looked up on PATH).
    explicit CNmcliDialler(std::string program = "nmcli", uint32_t dialSeconds = 90);
    ~CNmcliDialler() override;
    CNmcliDialler(const CNmcliDialler&) = delete;
    CNmcliDialler& operator=(const CNmcliDialler&) = delete;

    bool ListEntries(std::vector<std::string>& names, std::string& error) override;
    bool Dial(const SDialParameters& parameters, Notifier notifier, std::string& error) override;
    void HangUp() override;

    // Splits nmcli's terse output lines ("name:type", ":" and "\" escaped
    // with "\") into fields.
    static std::vector<std::string> SplitTerseLine(const std::string& line);

private:
    // Runs nmcli bounded: true when it ran and exited with 0; error holds its
    // message otherwise.
    bool Run(const std::vector<std::string>& arguments, const std::string& input, uint32_t milliseconds,
             std::string& output, std::string& error, int* exitCode = nullptr);
    void TakeDown();

    std::string m_program;
    uint32_t m_dialSeconds;
    std::mutex m_mutex;
    std::mutex m_hangUpMutex;                   // one hang-up (or dial start) at a time
    std::map<std::string, std::string> m_types; // entry -> connection type, from the last listing
    std::jthread m_dial;
    std::atomic<bool> m_cancel{false};
    std::string m_entry;    // the entry dialled last
    bool m_mayBeUp = false; // its link may have come up
};
