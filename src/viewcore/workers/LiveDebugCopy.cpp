/*
 * Overwrites one open file with each buffer it is given; when that fails, it opens the path again
 * and retries once, then drops that buffer without telling the caller.
 */
#include "viewcore/workers/LiveDebugCopy.h"

#include "platform/DataRoot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CLiveDebugCopy::~CLiveDebugCopy()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool CLiveDebugCopy::WriteOnce(const uint8_t* file, size_t length)
{
    // A copy removed meanwhile is made afresh rather than written unseen.
    struct stat status {};
    if (fstat(m_fd, &status) != 0 || status.st_nlink == 0)
        return false;
    size_t written = 0;
    while (written < length) {
        const ssize_t n = pwrite(m_fd, file + written, length - written, off_t(written));
        if (n <= 0)
            return false;
        written += size_t(n);
    }
    // Cuts off what a longer file left behind: 900 bytes written over 1000 would otherwise keep
    // 100 old ones.
    return ftruncate(m_fd, off_t(length)) == 0;
}

void CLiveDebugCopy::Write(const uint8_t* file, size_t length)
{
    if (m_fd >= 0 && WriteOnce(file, length))
        return;
    if (m_fd >= 0)
        close(m_fd);
    m_fd = open(MapWindowsPath("C:\\KelmView\\Temp\\Tumb.X1").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd >= 0 && !WriteOnce(file, length)) {
        close(m_fd);
        // Makes the next Write open the file again.
        m_fd = -1;
    }
}
