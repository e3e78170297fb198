#pragma once

#include <cstddef>
#include <string>

// Reads the whole file into bytes; false (with the reason in error) when it
// cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error = nullptr);

// A file that others may put in the program's way (a parameter file, the
// time-zone file) read whole, at most maxBytes of it: opened without waiting,
// so that a FIFO or a device in its place cannot hold the caller, and checked
// on what was opened (a regular file), so that nothing is swapped in between.
struct SFileRead {
    enum class EResult { Read, CannotOpen, NotRegular, TooLarge, CannotRead };
    EResult result = EResult::CannotOpen;
    // For the operator, without a full stop: "it cannot be opened (No such
    // file or directory)", "it is not a regular file", "it is larger than
    // 1 MiB", "it cannot be read (...)"; empty when read.
    std::string reason;
    // The permission bits of the file opened (0 when none was).
    unsigned mode = 0;
};
SFileRead ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes);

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
