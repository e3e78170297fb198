#pragma once

#include <cstddef>
#include <string>

// A file written in pieces that replaces its target only once it is whole:
// the bytes go to a temporary file in the target's folder, which Commit
// flushes and renames over the target. Until then, and when any step fails,
// the target is untouched; the temporary file is removed unless committed.
class CReplacingFile {
public:
    CReplacingFile() = default;
    ~CReplacingFile();
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    // Creates the temporary file for path; false when it cannot be created.
    bool Open(const std::string& path);
    // Appends count bytes; false (and every later step fails) when they
    // cannot all be written.
    bool Write(const void* data, size_t count);
    // Flushes, closes and renames the file over the target; false when a
    // write failed before or a step fails now.
    bool Commit();

private:
    void Discard();

    std::string m_path;
    std::string m_temp;
    int m_fd = -1;
    bool m_failed = false;
};
