#pragma once

#include <functional>
#include <string>

// Shows a warning to the operator (a message box in the application). The
// core holds no window, so the application installs the way to show it.
using WarningSink = std::function<void(const std::string& text)>;
void InstallWarningSink(WarningSink sink);
void ShowWarning(const std::string& text);
