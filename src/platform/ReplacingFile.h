#pragma once

#include <cstddef>
#include <string>

// A file that replaces its target only once it is whole: the bytes go to a
// temporary file ".<name>.XXXXXX" in the target's folder, which Commit
// flushes and renames over the target, then flushes the folder so that the
// rename itself is durable. Until then, and when any step fails, the target
// is untouched; the temporary file is removed unless committed.
//
// The temporary file stays locked while this object holds it. Open first
// removes the unlocked temporary files of the same target, which a save
// that was killed half way left behind.
class CReplacingFile {
public:
    CReplacingFile() = default;
    ~CReplacingFile();
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    // Creates the temporary file for path with the given permission bits;
    // false (with the reason in GetError) when it cannot be created.
    bool Open(const std::string& path, unsigned mode = 0644);
    // The temporary file's path, for a writer that opens the file by name
    // itself (its writes land in the same file); empty when not open.
    const std::string& TemporaryPath() const { return m_temp; }
    // Appends count bytes; false (and every later step fails) when they
    // cannot all be written.
    bool Write(const void* data, size_t count);
    // Flushes, closes and renames the file over the target; false when a
    // write failed before or a step fails now.
    bool Commit();
    // Drops the temporary file; the target stays as it was.
    void Discard();
    // Why the last step failed.
    const std::string& GetError() const { return m_error; }

    // Removes the temporary files of path that no writer holds any more.
    static void RemoveStaleTemporaries(const std::string& path);

private:
    bool Fail(const std::string& what, const std::string& path, int code);

    std::string m_path;
    std::string m_temp;
    std::string m_error;
    int m_fd = -1;
    bool m_failed = false;
};
