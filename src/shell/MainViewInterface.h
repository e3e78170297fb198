#pragma once

#include <string>

// What the frame asks of the main view (form 101). The main view registers
// itself with the frame when it is created.
class IMainView {
public:
    virtual ~IMainView() = default;

    // The unattended-session options of a command-line log-on, handed over
    // once.
    virtual void StartUnattendedSession(const std::string& customer, const std::string& site,
                                        const std::string& camera, const std::string& view, const std::string& save,
                                        const std::string& reconnect, const std::string& histStart,
                                        const std::string& histEnd) = 0;
};
