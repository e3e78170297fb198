#include "platform/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Fail(std::string* error, const std::string& what, const std::string& path, int code)
{
    if (error)
        *error = what + " " + path + ": " + std::strerror(code);
    return false;
}

std::string FolderOf(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    errno = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool NextTextLine(const std::string& text, size_t& start, std::string& line)
{
    if (start >= text.size())
        return false;
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
        end = text.size();
    line.assign(text, start, end - start);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    start = end + 1;
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error)
{
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(error, "cannot open", path, errno);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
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
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool WriteWholeFileAtomically(const std::string& path, const std::string& bytes, unsigned mode, std::string* error)
{
    const std::string folder = FolderOf(path);
    std::string temp = folder + "/." + std::filesystem::path(path).filename().string() + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(error, "cannot create a temporary file in", folder, errno);

    int code = 0;
    const char* step = nullptr;
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0)
        code = errno, step = "cannot set the permissions of";
    else if (!WriteAll(fd, bytes))
        code = errno ? errno : EIO, step = "cannot write";
    else if (::fsync(fd) != 0)
        code = errno, step = "cannot flush";
    if (::close(fd) != 0 && !step)
        code = errno, step = "cannot close";
    if (!step && ::rename(temp.c_str(), path.c_str()) != 0)
        code = errno, step = "cannot replace";
    if (step) {
        ::unlink(temp.c_str());
        return Fail(error, step, path, code);
    }
    // Make the rename itself durable; the new file is complete either way.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
