#include "platform/WholeFile.h"

#include "platform/ReplacingFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

namespace {

std::string SizeText(size_t bytes)
{
    if (bytes % (1 << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes % 1024 == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// Reads the file to its end into bytes, starting with room bytes of room
// and growing in steps, but never past cap bytes: a file that reaches the
// cap shows as cap bytes. False, with the read's error code and no bytes,
// when a read fails.
bool ReadToEnd(int fd, std::string& bytes, size_t room, size_t cap, int& code)
{
    bytes.resize(std::min(room, cap));
    size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used == cap)
                break;
            bytes.resize(std::min(cap, used + std::max<size_t>(65536, used)));
        }
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            code = errno;
            bytes.clear();
            return false;
        }
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
    }
    bytes.resize(used);
    return true;
}

} // namespace

SFileRead ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    SFileRead read;
    const auto fail = [&](SFileRead::EResult result, const std::string& reason) {
        bytes.clear();
        read.result = result;
        read.reason = reason;
        return read;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(SFileRead::EResult::CannotOpen, std::string("it cannot be opened (") + std::strerror(errno) + ")");
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(SFileRead::EResult::NotRegular, "it is not a regular file");
    }
    read.mode = static_cast<unsigned>(info.st_mode & 07777);
    const std::string tooLarge = "it is larger than " + SizeText(maxBytes);
    if (static_cast<uint64_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return fail(SFileRead::EResult::TooLarge, tooLarge);
    }
    // Room for the file as it is; one byte more than the bound shows a file
    // that grew meanwhile.
    int code = 0;
    if (!ReadToEnd(fd, bytes, std::min<size_t>(static_cast<size_t>(info.st_size), maxBytes) + 1, maxBytes + 1, code)) {
        ::close(fd);
        return fail(SFileRead::EResult::CannotRead, std::string("it cannot be read (") + std::strerror(code) + ")");
    }
    ::close(fd);
    if (bytes.size() > maxBytes)
        return fail(SFileRead::EResult::TooLarge, tooLarge);
    read.result = SFileRead::EResult::Read;
    return read;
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
    int code = 0;
    const bool read = ReadToEnd(fd, bytes, room, SIZE_MAX, code);
    ::close(fd);
    if (!read)
        return Fail(error, "cannot read", path, code);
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
