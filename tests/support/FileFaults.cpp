#include "support/FileFaults.h"

#include <csignal>
#include <linux/capability.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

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
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("cannot limit the file size");
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler);
}
