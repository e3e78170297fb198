/*
 * Turns frames and events into text lines and appends them to one file shared by the connections.
 * Each line is built in full first, and the lock is held only while it is written and flushed, so
 * lines from different threads do not mix. Open comes before logging starts, since the file
 * pointer is read outside the lock; with no file open, the logging calls do nothing.
 */
#include "FrameLog.h"

#include <string_view>

namespace {

constexpr size_t kDumpBytes = 32;

std::string Hex(uint8_t byte)
{
    static const char digits[] = "0123456789ABCDEF";
    return {digits[byte >> 4], digits[byte & 0x0F]};
}

} // namespace

CFrameLog::~CFrameLog()
{
    if (m_file)
        std::fclose(m_file);
}

bool CFrameLog::Open(const std::string& path, bool wholeRequests)
{
    m_wholeRequests = wholeRequests;
    m_file = std::fopen(path.c_str(), "a");
    return m_file != nullptr;
}

void CFrameLog::Frame(const char* direction, int connection, const Bytes& payload)
{
    Frame(direction, connection, payload.data(), payload.size());
}

void CFrameLog::Frame(const char* direction, int connection, const uint8_t* payload, size_t length)
{
    if (!m_file)
        return;
    std::string line = std::string(direction) + " " + std::to_string(connection) + " " +
                       (length == 0 ? std::string("--") : Hex(payload[0])) + " " + std::to_string(length) + " ";
    // The direction is compared by content, not by pointer, so the text "RX" matches wherever the
    // caller keeps it.
    const bool whole = m_wholeRequests && std::string_view(direction) == "RX";
    for (size_t i = 0; i < length && (whole || i < kDumpBytes); ++i)
        line += Hex(payload[i]);
    Write(line);
}

void CFrameLog::Event(int connection, const std::string& text)
{
    if (m_file)
        Write("EV " + std::to_string(connection) + " " + text);
}

void CFrameLog::Write(const std::string& line)
{
    std::lock_guard lock(m_mutex);
    std::fputs((line + "\n").c_str(), m_file);
    std::fflush(m_file);
}
