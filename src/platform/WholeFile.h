#pragma once

#include <string>

// Reads the whole file into bytes; false (with the reason in error) when it
// cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error = nullptr);

// Replaces the file by bytes without ever leaving a half-written file: the
// bytes go to a temporary file in the same folder, created with the given
// permission bits, which is flushed to disk and then renamed over the file.
// false (with the reason in error) when any step fails; the old file is then
// untouched and the temporary file removed.
bool WriteWholeFileAtomically(const std::string& path, const std::string& bytes, unsigned mode,
                              std::string* error = nullptr);
