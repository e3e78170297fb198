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

int OpenForAppending(const std::string& path)
{
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kLogFileMode);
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
    m_fd = OpenForAppending(m_path);
    if (m_fd < 0) {
        m_error = "cannot open " + m_path + ": " + std::strerror(errno);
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
            line += c == '\r' || c == '\n' ? ' ' : c;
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

void CTumbixLog::Append(const std::string& line)
{
    // The one rotation: the full file becomes "<path>.1", whose older lines
    // go.
    if (m_size > 0 && m_size + line.size() > m_limit) {
        const std::string older = m_path + ".1";
        if (::rename(m_path.c_str(), older.c_str()) == 0) {
            const int fd = OpenForAppending(m_path);
            if (fd >= 0) {
                ::close(m_fd);
                m_fd = fd;
                m_size = 0;
            }
        }
    }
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
