#include "platform/WholeFile.h"

#include "platform/ReplacingFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Fail(std::string* error, const std::string& what, const std::string& path, int code)
{
    if (error)
        *error = what + " " + path + ": " + std::strerror(code);
    return false;
}

} // namespace

bool NextTextLine(const std::string& text, size_t& start, std::string& line)
{
    if (start >= text.size())
        return false;
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos)
        end = text.size();
    line.assign(text, start, end - start);
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error)
{
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(error, "cannot open", path, errno);
    // A regular file is read straight into room for its size (one byte more
    // shows its end), so a large file is neither copied nor grown step by
    // step; whatever else it is, or a file that grows meanwhile, is read on
    // in steps.
    struct stat info {};
    size_t room = 65536;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        room = static_cast<size_t>(info.st_size) + 1;
    bytes.resize(room);
    size_t used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(used + std::max<size_t>(65536, used));
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            bytes.clear();
            return Fail(error, "cannot read", path, code);
        }
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(used);
    return true;
}

bool WriteWholeFileAtomically(const std::string& path, const std::string& bytes, unsigned mode, std::string* error)
{
    CReplacingFile file;
    if (file.Open(path, mode) && file.Write(bytes.data(), bytes.size()) && file.Commit())
        return true;
    if (error)
        *error = file.GetError();
    return false;
}
