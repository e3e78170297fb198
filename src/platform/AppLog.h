#pragma once

#include <string_view>

class CTumbixLog;

// The program's log, open to every layer: one line per event with its time,
// what it concerns (a unit, a site, a file) and the reason, as
//
//     WriteAppLog(IUnitDirectory::DescribeUnit(unit), "the unit did not answer");
//
// which writes "dd/mm/yyyy hh:mm:ss Unit 1 (10.0.0.2:5200): the unit did not
// answer". Thread-safe and never throwing; while no log is installed (tests,
// tools) a call returns at once. A log is for failures and the steps of an
// unattended session, not for every exchange; never hand it a password.
void WriteAppLog(std::string_view subject, std::string_view reason) noexcept;
// A line that names its subject itself.
void WriteAppLog(std::string_view message) noexcept;

// Makes the log the one the calls above write to (not owned; null: none) and
// returns the one it replaces. Once it returns, no call writes to the
// replaced log any more, so its owner may then close or delete it.
CTumbixLog* InstallAppLog(CTumbixLog* log) noexcept;
