#pragma once

#include <functional>
#include <string>

// Writes a line to the application's log. The core holds no log of its own,
// so the application installs the writer; without one nothing is written.
using AppLogSink = std::function<void(const std::string& message)>;
void InstallAppLogSink(AppLogSink sink);
void WriteAppLog(const std::string& message);
