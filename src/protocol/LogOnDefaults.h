#pragma once

#include <functional>
#include <string>

// The user name and password a unit's log-on sends when the site has none.
// They are settings; the settings store installs its reader at start-up.
struct LogOnDefaults {
    std::string userName = "username";
    std::string password = "quibbler";
};

using LogOnDefaultsReader = std::function<LogOnDefaults()>;

void InstallLogOnDefaultsReader(LogOnDefaultsReader reader);
// What the installed reader gives, or the built-in defaults without one.
LogOnDefaults CurrentLogOnDefaults();
