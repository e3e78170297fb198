/*
 * Puts new contents in place through a temporary file that is renamed over the target. Open sweeps
 * leftovers, then creates and locks the file; Write appends to it; Commit flushes, closes and
 * renames it. Between these calls m_fd and m_temp say what still has to be closed and unlinked.
 * Discard clears both and can run at any point, so failures, reopening and destruction all clean
 * up through it.
 */
#include "platform/ReplacingFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// mkostemp's six characters.
constexpr size_t kUniqueLength = 6;

std::string FolderOf(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

std::string TemporaryPrefix(const std::string& path)
{
    return "." + std::filesystem::path(path).filename().string() + ".";
}

bool IsUniquePart(const std::string& text)
{
    // For target "a" the prefix is ".a.", which also starts ".a.b.XXXXXX", a temporary file of
    // target "a.b". Its remainder has eight characters, so it is left alone.
    if (text.size() != kUniqueLength)
        return false;
    for (const char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

} // namespace

CReplacingFile::~CReplacingFile()
{
    Discard();
}

bool CReplacingFile::Fail(const std::string& what, const std::string& path, int code)
{
    m_error = what + " " + path + ": " + std::strerror(code);
    return false;
}

void CReplacingFile::RemoveStaleTemporaries(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const std::string prefix = TemporaryPrefix(path);
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix) || !IsUniquePart(name.substr(prefix.size())))
            continue;
        // A writer holds its temporary file locked; one nobody holds was left
        // by a save that never finished.
        const std::string candidate = entry.path().string();
        // O_NOFOLLOW refuses a symbolic link under such a name, and O_NONBLOCK keeps a FIFO from
        // stalling the open.
        const int fd = ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(candidate.c_str());
        ::close(fd);
    }
}

bool CReplacingFile::Open(const std::string& path, unsigned mode)
{
    Discard();
    m_error.clear();
    RemoveStaleTemporaries(path);
    const std::string folder = FolderOf(path);
    // mkostemp overwrites the X's in place, so m_temp then holds the real name. The file must
    // share the target's folder because rename cannot cross file systems.
    m_temp = folder + "/" + TemporaryPrefix(path) + std::string(kUniqueLength, 'X');
    m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_temp.clear();
        return Fail("cannot create a temporary file in", folder, errno);
    }
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    // mkostemp makes the file private; the caller says who may read it.
    if (::fchmod(m_fd, static_cast<mode_t>(mode)) != 0) {
        // Discard closes and unlinks, which may change errno.
        const int code = errno;
        Discard();
        return Fail("cannot set the permissions of", path, code);
    }
    m_path = path;
    m_failed = false;
    return true;
}

bool CReplacingFile::Write(const void* data, size_t count)
{
    if (m_fd < 0 || m_failed)
        return false;
    const char* bytes = static_cast<const char*>(data);
    // A write that returns 0 sets no errno; clearing it first lets the fallback below report EIO
    // instead of an old code.
    errno = 0;
    while (count > 0) {
        const ssize_t n = ::write(m_fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            return Fail("cannot write", m_path, errno ? errno : EIO);
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool CReplacingFile::Commit()
{
    if (m_fd < 0) {
        if (m_error.empty())
            m_error = "no file is open";
        return false;
    }
    bool ok = !m_failed;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete contents.
    if (ok && ::fsync(m_fd) != 0)
        ok = Fail("cannot flush", m_path, errno);
    if (::close(m_fd) != 0 && ok)
        ok = Fail("cannot close", m_path, errno);
    // The descriptor is gone even when close failed; Discard must not close a number that may have
    // been reused.
    m_fd = -1;
    if (ok && ::rename(m_temp.c_str(), m_path.c_str()) != 0)
        ok = Fail("cannot replace", m_path, errno);
    if (!ok) {
        Discard();
        return false;
    }
    // The temporary name no longer exists, so a later Discard has nothing to unlink.
    m_temp.clear();
    // Make the rename itself durable; the new file is complete either way.
    if (const int dir = ::open(FolderOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void CReplacingFile::Discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // After a failed Commit the descriptor is already closed but the file remains, so the name is
    // checked separately.
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_temp.clear();
}
