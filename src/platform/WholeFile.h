#pragma once

#include <cstddef>
#include <string>

// Reads the whole file into bytes; false (with the reason in error) when it
// cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error = nullptr);

// The next line of text from start, without its line end: LF, CR LF, or a
// CR alone (the line ends of other systems' editors). start moves past the
// line; false at the end.
bool NextTextLine(const std::string& text, size_t& start, std::string& line);

// Replaces the file by bytes without ever leaving a half-written file,
// through a CReplacingFile created with the given permission bits. false
// (with the reason in error) when any step fails; the old file is then
// untouched and the temporary file removed.
bool WriteWholeFileAtomically(const std::string& path, const std::string& bytes, unsigned mode,
                              std::string* error = nullptr);
