#pragma once

#include <string>

// The auto-test status window as the protocol layer sees it. The viewer
// installs the open window; while none is installed, lines go nowhere.
class CAutoTestStatus {
public:
    virtual ~CAutoTestStatus() = default;
    // Appends a line: the date and time when timeStamp is set, "ERROR" when
    // error is set, then the text.
    virtual void AddLine(bool timeStamp, bool error, const std::string& text) = 0;

    // The window that is open, or null.
    static CAutoTestStatus* Open();
    static void Install(CAutoTestStatus* window);
};
