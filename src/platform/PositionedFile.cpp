/*
 * Repeats pwrite or pread until the range is done, since either may move less than asked; the
 * descriptor's own position is neither used nor moved.
 */
#include "platform/PositionedFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

size_t WrittenAt(int fd, const void* data, size_t count, int64_t offset)
{
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < count) {
        // After 300 of 1000 bytes, the next call takes 700 from bytes + 300 at offset + 300.
        const ssize_t n =
            ::pwrite(fd, bytes + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC; // nothing taken, and no reason given
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

bool WriteAt(int fd, const void* data, size_t count, int64_t offset)
{
    return WrittenAt(fd, data, count, offset) == count;
}

size_t ReadAt(int fd, void* data, size_t count, int64_t offset)
{
    char* bytes = static_cast<char*>(data);
    size_t done = 0;
    while (done < count) {
        const ssize_t n =
            ::pread(fd, bytes + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        // 0 is the end of the file and -1 an error; the count returned does not tell them apart.
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

int64_t FileLength(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}
