/*
 * Provokes file errors for tests through permissions, size limits and small mounts, and takes them
 * back in the destructors. FullTemporaryFolder builds on the two classes before it, using the size
 * limit where the tmpfs does not mount. The environment, signal handler and limits belong to the
 * whole process, so overlapping objects must end in reverse order.
 */
#include "support/FileFaults.h"

#include <csignal>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <linux/capability.h>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Returns whether the capability was effective before the call, and false when a system call
// fails. Only the effective set changes: the permitted bit stays, which is what lets a later call
// raise it again.
bool SetOverrideCapability(bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    const unsigned bit = 1u << CAP_DAC_OVERRIDE;
    const bool was = (data[0].effective & bit) != 0;
    if (on)
        data[0].effective |= bit & data[0].permitted;
    else
        data[0].effective &= ~bit;
    if (syscall(SYS_capset, &header, data) != 0)
        return false;
    return was;
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(std::string path)
    : m_path(std::move(path))
{
    struct stat info;
    if (stat(m_path.c_str(), &info) != 0 || chmod(m_path.c_str(), info.st_mode & 0555) != 0)
        throw std::runtime_error("cannot make " + m_path + " read-only");
    // Keeps the full mode from before the chmod: a folder of 0755 becomes 0555 and later gets 0755
    // back.
    m_mode = info.st_mode & 07777;
    m_droppedCapability = SetOverrideCapability(false);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (m_droppedCapability)
        SetOverrideCapability(true);
    chmod(m_path.c_str(), m_mode);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &m_previous);
    // A write past the limit raises SIGXFSZ, which would end the test.
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_previous;
    // Only the soft limit drops, since raising a lowered hard limit again would need privilege.
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("cannot limit the file size");
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler);
}

SmallTmpfs::SmallTmpfs(std::string path, size_t bytes)
    : m_path(std::move(path))
{
    std::filesystem::create_directories(m_path);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    m_mounted =
        geteuid() == 0 && mount("kv-test-tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallTmpfs::~SmallTmpfs()
{
    // Detaching works even while a file on the mount is still open.
    if (m_mounted)
        umount2(m_path.c_str(), MNT_DETACH);
}

bool SmallTmpfs::Fill()
{
    if (!m_mounted)
        return false;
    const std::string filler = m_path + "/.filler";
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Down to single bytes, so that not even a page is left.
    static const char block[65536] = {};
    for (size_t size = sizeof block; size > 0; size /= 2)
        while (write(fd, block, size) == static_cast<ssize_t>(size)) {
        }
    // The last loop ends on a failed one-byte write, so errno is from that write.
    const bool full = errno == ENOSPC;
    close(fd);
    return full;
}

void SmallTmpfs::Free()
{
    unlink((m_path + "/.filler").c_str());
}

FullTemporaryFolder::FullTemporaryFolder(const std::string& folder, size_t room)
    : m_tmpfs(folder, room)
{
    if (const char* previous = std::getenv("TMPDIR")) {
        m_previous = previous;
        m_hadPrevious = true;
    }
    setenv("TMPDIR", folder.c_str(), 1);
    if (!m_tmpfs.Mounted())
        m_limit = std::make_unique<FileSizeLimit>(static_cast<rlim_t>(room));
}

FullTemporaryFolder::~FullTemporaryFolder()
{
    // The limit goes first; the tmpfs member unmounts after this body, when TMPDIR no longer names
    // it.
    m_limit.reset();
    if (m_hadPrevious)
        setenv("TMPDIR", m_previous.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

std::string FullTemporaryFolder::Cause() const
{
    return std::strerror(m_tmpfs.Mounted() ? ENOSPC : EFBIG);
}
