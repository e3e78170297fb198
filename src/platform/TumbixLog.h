#pragma once

#include "platform/DataRoot.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

// The log file object behind the program's log (AppLog.h): one line per
// event, "dd/mm/yyyy hh:mm:ss text", appended with a single write so that
// the lines of several threads, or of two running programs, never mix.
//
// It is bounded: a line that would take the file past its limit first moves
// the file to "<path>.1" (replacing the one before) and starts a new one, so
// the log never takes more than twice the limit. Where the file cannot be
// moved (something else holds "<path>.1"), it is emptied instead, with a
// line that says why, and standard error is told once. A line that repeats the one
// before word for word within the repeat window is counted instead of written,
// and the count follows as a line of its own before the next other line (or
// when the log closes), so a failure that recurs many times a second costs no
// disk and pushes nothing older out.
//
// Only a regular file is written: a FIFO, a device or a symbolic link in the
// log's place is refused at Open (without waiting on it). Bytes no text
// prints (control characters, escape sequences) are written as "\x1b".
//
// Every operation is thread-safe and never throws; a line that cannot be
// written is lost without a word (the log is where words would go).
class CTumbixLog {
public:
    static constexpr uint64_t kDefaultLimit = 4u << 20;
    static constexpr uint32_t kRepeatWindowMs = 10000;

    explicit CTumbixLog(std::string path = LogFilePath(), uint64_t limit = kDefaultLimit,
                        uint32_t repeatWindowMs = kRepeatWindowMs);
    ~CTumbixLog();
    CTumbixLog(const CTumbixLog&) = delete;
    CTumbixLog& operator=(const CTumbixLog&) = delete;

    const std::string& Path() const { return m_path; }
    // Creates the file's folder and opens the file for appending. False, with
    // the reason in GetError, when it cannot be opened.
    bool Open();
    bool IsOpen() const;
    std::string GetError() const;
    // Writes the text as one line, with the time before it; line breaks in the
    // text become blanks, other bytes no text prints "\xhh". Nothing while
    // the file is not open.
    void WriteLine(std::string_view text) noexcept;
    // Writes a pending repeat count and closes the file.
    void Close() noexcept;

private:
    // All with the lock held.
    void Append(const std::string& line);
    // Makes room for the next line, keeping the bound: false when the line
    // must not be written.
    bool Rotate();
    void WriteAll(const std::string& line);
    void WriteRepeats();

    const std::string m_path;
    const uint64_t m_limit;
    const uint32_t m_repeatWindow;
    mutable std::mutex m_mutex;
    int m_fd = -1;
    uint64_t m_size = 0;
    std::string m_error;
    // The text of the line written last, when it was written, and how often
    // it came again since without being written.
    std::string m_last;
    uint32_t m_lastTick = 0;
    uint64_t m_repeats = 0;
    // Standard error was told that the file cannot be moved.
    bool m_rotationTold = false;
};
