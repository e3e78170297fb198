#pragma once

#include <functional>
#include <string>
#include <vector>

// What a dial-up link needs: the phone-book entry and the log-on the site
// gives for it.
struct SDialParameters {
    std::string entry;
    std::string phoneNumber;
    std::string userName;
    std::string password;
};

// The dial-up stand-in: lists the phone-book entries, dials one and hangs
// it up again. The connection manager holds one; tests install a fake.
class IDialler {
public:
    // The connection states a dial reports, numbered as the program's dial
    // notifier knows them.
    enum : int {
        kOpenPort = 0,
        kAuthenticate = 5,
        kAuthenticated = 14,
        kConnected = 8192,
        kDisconnected = 8193,
    };
    // Called, possibly from another thread, as the dial goes on: the state,
    // and an error code (0: none) with its text.
    using Notifier = std::function<void(int state, int error, const std::string& errorText)>;

    virtual ~IDialler() = default;
    // The names of the phone-book entries; false, with the reason, when they
    // cannot be listed.
    virtual bool ListEntries(std::vector<std::string>& names, std::string& error) = 0;
    // Starts dialling; the notifier reports the progress. False, with the
    // reason, when the dial cannot even start.
    virtual bool Dial(const SDialParameters& parameters, Notifier notifier, std::string& error) = 0;
    // Ends a dial still under way, or takes the link down; nothing without a
    // dial. It returns once no notifier call is left to come.
    virtual void HangUp() = 0;
};
