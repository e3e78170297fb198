#pragma once

#include <functional>
#include <string>
#include <vector>

// Shows a warning to the operator (a message box in the application). The
// core holds no window, so the application installs the way to show it.
using WarningSink = std::function<void(const std::string& text)>;
void InstallWarningSink(WarningSink sink);
void ShowWarning(const std::string& text);

// While one lives on a thread, the warnings that thread shows are kept in it
// instead, in order, for its owner to show later: units that connect side by
// side so reach the operator in the units' order.
class CWarningHold {
public:
    CWarningHold();
    ~CWarningHold();
    CWarningHold(const CWarningHold&) = delete;
    CWarningHold& operator=(const CWarningHold&) = delete;

    // The warnings held so far, which are then no longer held.
    std::vector<std::string> Take();

private:
    friend void ShowWarning(const std::string& text);
    CWarningHold* m_outer;
    std::vector<std::string> m_held;
};
