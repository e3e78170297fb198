#include "FrameLink.h"

#include "FaultPlan.h"
#include "FrameLog.h"
#include "StopFlag.h"
#include "platform/TcpSocket.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kMagic = "KVMsg";
constexpr size_t kHeaderSize = 8;
constexpr uint64_t kMaxTotal = 999999; // what a BCD6 field holds
constexpr uint32_t kSplitPauseMs = 5;
constexpr uint32_t kSendTimeoutMs = 30000;
const Bytes kGarbage = {0x00, 0xFF, 'K', 'V', 0x13, 0x37, 0x42, 0x00, 0x55, 0xAA, 'g', 'a', 'r', 'b', 0x0D, 0x0A};

void WriteLengthField(Bytes& frame, uint64_t total)
{
    Bytes field;
    CFieldWriter(field).WriteBcd(6, std::min(total, kMaxTotal));
    std::copy(field.begin(), field.end(), frame.begin() + kMagic.size());
}

} // namespace

CFrameLink::CFrameLink(CTcpSocket& socket, int connection, CFrameLog& log, CFaultPlan& faults)
    : m_socket(socket), m_connection(connection), m_log(log), m_faults(faults)
{
}

Bytes CFrameLink::BuildFrame(const Bytes& payload)
{
    Bytes frame(kMagic.begin(), kMagic.end());
    frame.resize(kHeaderSize);
    WriteLengthField(frame, payload.size() + kHeaderSize);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

bool CFrameLink::TakeFrame(Bytes& payload, bool& malformed)
{
    malformed = false;
    // Bytes in front of a header are no frame: drop them up to the next one.
    const auto start = std::search(m_input.begin(), m_input.end(), kMagic.begin(), kMagic.end());
    const size_t skip = static_cast<size_t>(start - m_input.begin());
    const size_t keep = std::min(m_input.size(), kMagic.size() - 1);
    const size_t drop = start != m_input.end() ? skip : m_input.size() - keep;
    if (drop > 0) {
        m_log.Event(m_connection, "skipped " + std::to_string(drop) + " bytes that are no frame");
        m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    if (m_input.size() < kHeaderSize || !std::equal(kMagic.begin(), kMagic.end(), m_input.begin()))
        return false;
    const uint8_t* field = m_input.data() + kMagic.size();
    const uint64_t total = BcdToInt(field, 6);
    if (!IsValidBcd(field, 6) || total < kHeaderSize) {
        malformed = true;
        return false;
    }
    if (m_input.size() < total)
        return false;
    payload.assign(m_input.begin() + kHeaderSize, m_input.begin() + static_cast<std::ptrdiff_t>(total));
    m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(total));
    m_log.Frame("RX", m_connection, payload);
    return true;
}

CFrameLink::EReadResult CFrameLink::ReadFrame(Bytes& payload, uint32_t timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    uint8_t chunk[8192];
    for (;;) {
        bool malformed = false;
        if (TakeFrame(payload, malformed))
            return EReadResult::Frame;
        if (malformed) {
            m_log.Event(m_connection, "malformed frame header");
            return EReadResult::Malformed;
        }
        if (StopRequested())
            return EReadResult::Stopped;
        if (timeoutMs != 0 && std::chrono::steady_clock::now() >= deadline)
            return EReadResult::TimedOut;
        if (!m_socket.WaitReadable(kWaitSliceMs))
            continue;
        const int n = m_socket.Receive(chunk, sizeof chunk);
        if (n > 0)
            m_input.insert(m_input.end(), chunk, chunk + n);
        else if (n == 0 || m_socket.LastError() != kSocketWouldBlock)
            return EReadResult::Closed;
    }
}

bool CFrameLink::Write(const Bytes& data)
{
    const size_t chunk = m_faults.SplitChunk();
    if (chunk == 0)
        return m_socket.Send(data.data(), data.size(), kSendTimeoutMs) == static_cast<int>(data.size());
    for (size_t sent = 0; sent < data.size(); sent += chunk) {
        if (sent > 0 && !SleepUnlessStopped(kSplitPauseMs))
            return false;
        const size_t size = std::min(chunk, data.size() - sent);
        if (m_socket.Send(data.data() + sent, size, kSendTimeoutMs) != static_cast<int>(size))
            return false;
    }
    return true;
}

bool CFrameLink::SendPlain(const Bytes& payload)
{
    m_log.Frame("TX", m_connection, payload);
    const Bytes frame = BuildFrame(payload);
    return m_socket.Send(frame.data(), frame.size(), kSendTimeoutMs) == static_cast<int>(frame.size());
}

bool CFrameLink::SendReplies(const std::vector<Bytes>& replies)
{
    if (replies.empty())
        return true;
    if (m_faults.DelayMs() > 0 && !SleepUnlessStopped(m_faults.DelayMs()))
        return false;
    Bytes joined;
    for (const Bytes& reply : replies) {
        const uint64_t number = m_faults.NextReply();
        Bytes payload = reply;
        if (m_faults.WrongCode(number) && !payload.empty()) {
            payload[0] ^= 0x40;
            m_log.Event(m_connection, "fault wrong-code on reply " + std::to_string(number));
        }
        Bytes frame = BuildFrame(payload);
        if (m_faults.BadLength(number)) {
            WriteLengthField(frame, frame.size() + 16);
            m_log.Event(m_connection, "fault bad-length on reply " + std::to_string(number));
        }
        const bool truncate = m_faults.Truncate(number);
        if (truncate) {
            frame.resize(frame.size() / 2);
            m_log.Event(m_connection, "fault truncate on reply " + std::to_string(number));
        }
        Bytes out;
        if (m_faults.Garbage(number)) {
            out = kGarbage;
            m_log.Event(m_connection, "fault garbage before reply " + std::to_string(number));
        }
        out.insert(out.end(), frame.begin(), frame.end());
        m_log.Frame("TX", m_connection, payload);
        if (m_faults.Join())
            joined.insert(joined.end(), out.begin(), out.end());
        else if (!Write(out))
            return false;
        if (truncate)
            break;
    }
    return joined.empty() || Write(joined);
}
