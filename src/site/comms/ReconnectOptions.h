#pragma once

#include <cstdint>
#include <string>

// The command line's reconnect options, read here for both that use them:
// the connection manager waits "/ReconnectTime:" before an automatic
// reconnect, and the unattended session connects again after a failure or
// a disconnect when "/Reconnect:" asks it to, its waits counted from
// "/ReconnectTime:" too. Their numbers are read as OptionNumber reads.

// "/ReconnectTime:" (seconds between automatic reconnections).
struct SReconnectTime {
    // The option has a value at all.
    bool given = false;
    int seconds = 0;

    // The connection manager's wait before an automatic reconnect, in
    // milliseconds: none without a value (or for 0 or a non-numeric one),
    // 60 s for a negative number, the seconds otherwise (at most INT_MAX ms).
    uint32_t ManagerDelayMs() const;
};

SReconnectTime ParseReconnectTime(const std::string& option);
// "/Reconnect:": a number other than 0 keeps an unattended session connecting.
bool ParseReconnect(const std::string& option);
