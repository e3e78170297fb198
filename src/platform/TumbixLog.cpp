#include "platform/TumbixLog.h"

#include "platform/Tick.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The log holds addresses and site names: its owner's to read.
constexpr mode_t kLogFileMode = 0600;

// Opens the log for appending, or -1 with the reason. Others may put
// something in its place: a FIFO (whose open would wait for a reader, and
// whose reader would get the lines), a device or a symbolic link to a file
// of someone else's are refused; only a regular file of this name is
// written.
int OpenForAppending(const std::string& path, std::string& reason)
{
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, kLogFileMode);
    if (fd < 0) {
        const int error = errno;
        struct stat link {};
        if (error == ELOOP && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            reason = "it is a symbolic link, which the log does not follow";
        else if (error == ENXIO)
            reason = "it is not a regular file";
        else
            reason = std::strerror(error);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        reason = "it is not a regular file";
        return -1;
    }
    // Writes to a regular file do not wait anyway; the flag only kept the
    // open from waiting.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// The bytes no Windows-1252 text prints: the control characters (C0 and
// DEL) and the five codes it leaves undefined. A unit's texts reach the log
// as they came; written raw, an escape sequence in them would act on the
// terminal of whoever reads the log.
bool IsUnprintable(unsigned char c)
{
    return c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

void TellStandardError(const std::string& text)
{
    const std::string line = "KelmView: " + text + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

// "dd/mm/yyyy hh:mm:ss " in local time.
std::string TimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const size_t n = std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S ", &local);
    return std::string(text, n);
}

} // namespace

CTumbixLog::CTumbixLog(std::string path, uint64_t limit, uint32_t repeatWindowMs)
    : m_path(std::move(path))
    , m_limit(limit)
    , m_repeatWindow(repeatWindowMs)
{
}

CTumbixLog::~CTumbixLog()
{
    Close();
}

bool CTumbixLog::Open()
{
    std::lock_guard lock(m_mutex);
    if (m_fd >= 0)
        return true;
    const std::string folder = std::filesystem::path(m_path).parent_path().string();
    if (!folder.empty())
        MakeFolders(folder);
    std::string reason;
    m_fd = OpenForAppending(m_path, reason);
    if (m_fd < 0) {
        m_error = "cannot open " + m_path + ": " + reason;
        return false;
    }
    struct stat info {};
    m_size = ::fstat(m_fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    m_error.clear();
    return true;
}

bool CTumbixLog::IsOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_fd >= 0;
}

std::string CTumbixLog::GetError() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

void CTumbixLog::WriteLine(std::string_view text) noexcept
{
    try {
        std::lock_guard lock(m_mutex);
        if (m_fd < 0)
            return;
        std::string line;
        line.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                continue;
            if (c == '\r' || c == '\n') {
                line += ' ';
            } else if (IsUnprintable(static_cast<unsigned char>(c))) {
                static constexpr char kHex[] = "0123456789abcdef";
                const auto code = static_cast<unsigned char>(c);
                line.append({'\\', 'x', kHex[code >> 4], kHex[code & 0x0F]});
            } else {
                line += c;
            }
        }
        if (line == m_last && TicksSince(m_lastTick) < m_repeatWindow) {
            ++m_repeats;
            return;
        }
        WriteRepeats();
        Append(TimeStamp() + line + "\n");
        m_last = std::move(line);
        m_lastTick = GetTickCount();
    } catch (...) {
        // Out of memory: the line is lost, the caller goes on.
    }
}

void CTumbixLog::Close() noexcept
{
    try {
        std::lock_guard lock(m_mutex);
        if (m_fd < 0)
            return;
        WriteRepeats();
        ::close(m_fd);
        m_fd = -1;
    } catch (...) {
    }
}

void CTumbixLog::WriteRepeats()
{
    if (m_repeats == 0)
        return;
    const uint64_t repeats = m_repeats;
    m_repeats = 0;
    Append(TimeStamp() + "(the line before came " + std::to_string(repeats) + " more " +
           (repeats == 1 ? "time" : "times") + ")\n");
}

bool CTumbixLog::Rotate()
{
    // The one rotation: the full file becomes "<path>.1", whose older lines
    // go.
    const std::string older = m_path + ".1";
    std::string reason;
    if (::rename(m_path.c_str(), older.c_str()) != 0) {
        reason = "cannot be moved to " + older + " (" + std::strerror(errno) + ")";
    } else {
        const int fd = OpenForAppending(m_path, reason);
        if (fd >= 0) {
            ::close(m_fd);
            m_fd = fd;
            m_size = 0;
            return true;
        }
        reason = "was moved to " + older + " but cannot be opened anew (" + reason + ")";
    }
    // The bound holds all the same: the file open is emptied and goes on,
    // so only its older lines are lost; where even that fails, the new ones.
    const bool emptied = ::ftruncate(m_fd, 0) == 0;
    if (!m_rotationTold) {
        m_rotationTold = true;
        TellStandardError("the log " + m_path + " " + reason + "; " +
                          (emptied ? "it is emptied whenever it reaches " : "no more lines are written past ") +
                          std::to_string(m_limit) + " bytes");
    }
    if (!emptied)
        return false;
    m_size = 0;
    WriteAll(TimeStamp() + "(the log " + reason + "; its older lines were dropped)\n");
    return true;
}

void CTumbixLog::Append(const std::string& line)
{
    if (m_size > 0 && m_size + line.size() > m_limit && !Rotate())
        return;
    WriteAll(line);
}

void CTumbixLog::WriteAll(const std::string& line)
{
    const char* bytes = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, bytes, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes += n;
        left -= static_cast<size_t>(n);
        m_size += static_cast<uint64_t>(n);
    }
}
