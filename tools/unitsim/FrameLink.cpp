/*
 * Carries payloads as marked, length-prefixed frames over one TCP socket. ReadFrame gathers
 * received bytes in m_input until TakeFrame can cut a whole frame from its front; what follows
 * that frame stays there for the next call. SendReplies builds frames in m_output, damages them as
 * the fault plan says and passes them to Write, which may split them. SendPlain and SendEndless
 * write to the socket directly.
 */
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
constexpr uint32_t kJunkMs = 30000;
const Bytes kGarbage = {0x00, 0xFF, 'K', 'V', 0x13, 0x37, 0x42, 0x00, 0x55, 0xAA, 'g', 'a', 'r', 'b', 0x0D, 0x0A};

// The total includes the 8 header bytes, so a 4-byte payload is announced as 12. Totals above
// kMaxTotal are written as kMaxTotal.
void WriteLengthField(uint8_t* frame, uint64_t total)
{
    IntToBcd(std::min(total, kMaxTotal), frame + kMagic.size(), 6);
}

// Appends the frame of the payload to out: the payload's one copy.
void AppendFrame(Bytes& out, const Bytes& payload)
{
    // An offset, not a pointer: out may already hold earlier frames, and resize can move them.
    const size_t at = out.size();
    out.resize(at + kHeaderSize + payload.size());
    std::copy(kMagic.begin(), kMagic.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    WriteLengthField(out.data() + at, payload.size() + kHeaderSize);
    // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes.
    if (!payload.empty())
        std::memcpy(out.data() + at + kHeaderSize, payload.data(), payload.size());
}

} // namespace

CFrameLink::CFrameLink(CTcpSocket& socket, int connection, CFrameLog& log, CFaultPlan& faults)
    : m_socket(socket)
    , m_connection(connection)
    , m_log(log)
    , m_faults(faults)
{
}

Bytes CFrameLink::BuildFrame(const Bytes& payload)
{
    Bytes frame;
    AppendFrame(frame, payload);
    return frame;
}

// False with malformed unset means more bytes are needed. With malformed set, the bad header stays
// in m_input, so another call would report it again.
bool CFrameLink::TakeFrame(Bytes& payload, bool& malformed)
{
    malformed = false;
    // Bytes in front of a header are no frame: drop them up to the next one.
    const auto start = std::search(m_input.begin(), m_input.end(), kMagic.begin(), kMagic.end());
    const size_t skip = static_cast<size_t>(start - m_input.begin());
    // The last 4 bytes may be the start of a marker split between two reads. With 10 bytes of
    // noise ending in "KV", 6 are dropped and the "KV" waits for the rest.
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
    // A total below 8 would not even cover the header and would give the payload copy below a
    // reversed range.
    if (!IsValidBcd(field, 6) || total < kHeaderSize) {
        malformed = true;
        return false;
    }
    // Nothing is consumed while the frame is incomplete; the next call parses the same header
    // again.
    if (m_input.size() < total)
        return false;
    payload.assign(m_input.begin() + kHeaderSize, m_input.begin() + static_cast<std::ptrdiff_t>(total));
    m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(total));
    m_log.Frame("RX", m_connection, payload);
    return true;
}

// A timeout of 0 waits without a deadline. The stop flag and the deadline are looked at between
// waits, so either may be noticed a little late.
CFrameLink::EReadResult CFrameLink::ReadFrame(Bytes& payload, uint32_t timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    uint8_t chunk[8192];
    for (;;) {
        bool malformed = false;
        // Buffered bytes come first: one receive can bring several frames, and the later ones must
        // not wait for new data on the socket.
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
        // Zero means the peer closed the connection. A would-block error only means there was
        // nothing to read after all, so the loop goes on.
        if (n > 0)
            m_input.insert(m_input.end(), chunk, chunk + n);
        else if (n == 0 || m_socket.LastError() != kSocketWouldBlock)
            return EReadResult::Closed;
    }
}

// With a split size, each piece is a send of its own: 10 bytes at split=4 go out as 4, 4 and 2,
// with a pause between them. A stop request during a pause also returns false.
bool CFrameLink::Write(const uint8_t* data, size_t size)
{
    const size_t chunk = m_faults.SplitChunk();
    if (chunk == 0)
        return m_socket.Send(data, size, kSendTimeoutMs) == static_cast<int>(size);
    for (size_t sent = 0; sent < size; sent += chunk) {
        if (sent > 0 && !SleepUnlessStopped(kSplitPauseMs))
            return false;
        const size_t piece = std::min(chunk, size - sent);
        if (m_socket.Send(data + sent, piece, kSendTimeoutMs) != static_cast<int>(piece))
            return false;
    }
    return true;
}

// True means the time ran out and the reply can follow; a stop request or a short send gives
// false.
bool CFrameLink::SendJunk()
{
    m_log.Event(m_connection, "fault junk starts");
    // As fast as the link takes it, and the first byte of a frame marker
    // over and over, which costs a reader the most to pass over: the client
    // finds bytes at every read.
    const Bytes junk(1u << 20, static_cast<uint8_t>(kMagic.front()));
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kJunkMs);
    while (std::chrono::steady_clock::now() < end) {
        if (StopRequested() || m_socket.Send(junk.data(), junk.size(), kSendTimeoutMs) != int(junk.size()))
            return false;
    }
    m_log.Event(m_connection, "fault junk ends");
    return true;
}

// Returns false on every path, since this reply has no regular end. The payload is a copy because
// its status byte is overwritten.
bool CFrameLink::SendEndless(Bytes payload)
{
    if (payload.size() < 2)
        return false;
    payload[1] = 8;
    m_log.Event(m_connection, "fault endless-more starts");
    m_log.Frame("TX", m_connection, payload);
    // Many frames to a write, so the unit sends them faster than a client
    // can take them.
    const Bytes frame = BuildFrame(payload);
    // Holds whole frames only, so writes can be repeated back to back: a 12-byte frame is copied
    // 5462 times, giving 65544 bytes.
    Bytes frames;
    while (frames.size() < 64 * 1024)
        frames.insert(frames.end(), frame.begin(), frame.end());
    uint64_t sent = 0;
    while (!StopRequested() && m_socket.Send(frames.data(), frames.size(), kSendTimeoutMs) == int(frames.size()))
        sent += frames.size() / frame.size();
    m_log.Event(m_connection, "fault endless-more ends after " + std::to_string(sent) + " frames");
    return false;
}

// Bypasses the fault plan: no delay, no split, and no reply number is used up.
bool CFrameLink::SendPlain(const Bytes& payload)
{
    m_log.Frame("TX", m_connection, payload);
    const Bytes frame = BuildFrame(payload);
    return m_socket.Send(frame.data(), frame.size(), kSendTimeoutMs) == static_cast<int>(frame.size());
}

// The delay applies once per call, not per reply. An empty list succeeds without delay or
// counting.
bool CFrameLink::SendReplies(const std::vector<Bytes>& replies)
{
    if (replies.empty())
        return true;
    if (m_faults.DelayMs() > 0 && !SleepUnlessStopped(m_faults.DelayMs()))
        return false;
    // Each reply is framed straight into the output, and its faults are
    // applied to the frame there.
    m_output.clear();
    for (const Bytes& reply : replies) {
        const uint64_t number = m_faults.NextReply();
        // start includes any garbage put before the frame, while frame below marks the header
        // itself; the faults that alter the frame must index from the latter.
        const size_t start = m_output.size();
        if (m_faults.Junk(number) && !SendJunk())
            return false;
        const bool garbage = m_faults.Garbage(number);
        if (garbage)
            m_output.insert(m_output.end(), kGarbage.begin(), kGarbage.end());
        const size_t frame = m_output.size();
        AppendFrame(m_output, reply);
        const size_t frameSize = m_output.size() - frame;
        // An empty reply has no code byte to change. The flip turns code 0x41 into 0x01, for
        // example.
        const bool wrongCode = m_faults.WrongCode(number) && !reply.empty();
        if (wrongCode) {
            m_output[frame + kHeaderSize] ^= 0x40;
            m_log.Event(m_connection, "fault wrong-code on reply " + std::to_string(number));
        }
        if (m_faults.BadLength(number)) {
            // A 12-byte frame claims 28, so a reader waits for 16 more bytes or takes them from
            // whatever follows.
            WriteLengthField(m_output.data() + frame, frameSize + 16);
            m_log.Event(m_connection, "fault bad-length on reply " + std::to_string(number));
        }
        // Cuts last, after the header and code were altered, since those writes need the full
        // frame. The length field keeps its value.
        const bool truncate = m_faults.Truncate(number);
        if (truncate) {
            m_output.resize(frame + frameSize / 2);
            m_log.Event(m_connection, "fault truncate on reply " + std::to_string(number));
        }
        if (garbage)
            m_log.Event(m_connection, "fault garbage before reply " + std::to_string(number));
        // The log shows the changed code as sent; for the other faults it shows the undamaged
        // reply.
        if (wrongCode) {
            Bytes sent = reply;
            sent[0] ^= 0x40;
            m_log.Frame("TX", m_connection, sent);
        } else {
            m_log.Frame("TX", m_connection, reply);
        }
        // Without join, each reply is written at once and removed again, so the final write finds
        // nothing left. With join, all replies gather in m_output for one write.
        if (!m_faults.Join()) {
            if (!Write(m_output.data() + start, m_output.size() - start))
                return false;
            m_output.resize(start);
        }
        // Replies after a truncated one are neither sent nor counted.
        if (truncate)
            break;
    }
    return m_output.empty() || Write(m_output.data(), m_output.size());
}
