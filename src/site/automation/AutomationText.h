#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Limits and checks the automation files share.

// A file larger than this is refused before it is parsed.
constexpr size_t kMaxAutomationFileSize = 1u << 20;
// A line longer than this (its line feed not counted) is refused.
constexpr size_t kMaxAutomationLineLength = 1024;

// Whether a port, device or command name can stand in the files: no control
// character (TAB, CR, LF and the others would split or corrupt a line) and
// not longer than a line may be.
bool IsStorableAutomationName(const std::string& name);

// The lines of a file's text, split at line feeds, each without a carriage
// return just before its line feed; the rest after the last line feed is a
// line too. False, with why in error, for a file or a line that is too long.
bool SplitAutomationLines(const std::string& text, std::vector<std::string>& lines, std::string& error);
