#include "protocol/CommandSocket.h"

#include "platform/MessagePump.h"
#include "platform/ProgramStop.h"
#include "platform/Tick.h"
#include "platform/Timeouts.h"
#include "protocol/CallBackListener.h"
#include "protocol/CommandAttempts.h"
#include "protocol/LogOnDefaults.h"
#include "protocol/PasswordScrambler.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Reads take at least this much room at a time, so a stream of blocks
// arrives in few reads; the held bytes start with room for a few such
// reads, so that what is left of a frame is seldom moved to the front.
constexpr size_t kReadRoom = 64 * 1024;
constexpr size_t kFirstSize = 4 * kReadRoom;
constexpr size_t kHeaderSize = 8;
constexpr uint32_t kDialogueTime = 50000;
// How long one listen waits for a unit's call-back.
constexpr uint32_t kCallBackWait = 30000;
// A port number with nothing behind it yet is complete once the line stays
// quiet this long.
constexpr uint32_t kPortQuietTime = 200;
constexpr size_t kMaxPortDigits = 5;
constexpr uint32_t kWaitSlice = 10;
constexpr int kMaxFlushReads = 1024;
constexpr uint8_t kAbortCode = 0x02;
const char kFrameMagic[] = "KVMsg";

const char* const kPrompts[] = {"Open Port ", "About to reset system",
                                "login: ", "Password: ", "Command Processor logged on"};

void PutBcd(uint8_t* out, uint32_t value, int digits)
{
    for (int p = (digits - 1) / 2; p >= 0; --p) {
        out[p] = static_cast<uint8_t>(value % 10);
        value /= 10;
        if (!(p == 0 && digits % 2)) {
            out[p] |= static_cast<uint8_t>((value % 10) << 4);
            value /= 10;
        }
    }
}

uint32_t GetBcd(const uint8_t* in, int digits)
{
    uint32_t result = 0;
    for (int b = 0; b < (digits + 1) / 2; ++b) {
        if (!(b == 0 && digits % 2))
            result = result * 10 + (in[b] >> 4);
        result = result * 10 + (in[b] & 0x0F);
    }
    return result;
}

void AppendCountedText(std::vector<uint8_t>& out, const std::string& text)
{
    const size_t at = out.size();
    out.resize(at + 2);
    PutBcd(out.data() + at, static_cast<uint32_t>(text.size()), 4);
    out.insert(out.end(), text.begin(), text.end());
}

uint32_t Remaining(uint32_t start, uint32_t limit)
{
    const uint32_t elapsed = TicksSince(start);
    return elapsed >= limit ? 0 : limit - elapsed;
}

// The longest prompt less one byte: what a read can end with when a prompt
// is split between it and the next read.
size_t TailToKeep()
{
    size_t longest = 0;
    for (const char* prompt : kPrompts)
        longest = std::max(longest, std::strlen(prompt));
    return longest - 1;
}

size_t LeadingDigits(const std::string& text)
{
    size_t count = 0;
    while (count < text.size() && text[count] >= '0' && text[count] <= '9')
        ++count;
    return count;
}

} // namespace

CCommandSocket::~CCommandSocket()
{
    Close();
}

std::string CCommandSocket::AddressText(uint32_t address)
{
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                  address & 0xFF);
    return text;
}

bool CCommandSocket::IsFrameHeader(const uint8_t* data, int length)
{
    return data && length >= 8 && std::memcmp(data, kFrameMagic, 5) == 0;
}

int CCommandSocket::GetFrameLength(const uint8_t* data, int length)
{
    return IsFrameHeader(data, length) ? static_cast<int>(GetBcd(data + 5, 6)) : 0;
}

bool CCommandSocket::LogOnCancelled() const
{
    return Cancelled() || ProgramStopRequested();
}

void CCommandSocket::Close()
{
    m_broken = false;
    m_replyState = EReplyState::unknown;
    m_accepted.Close();
    m_acceptedInUse = false;
    m_socket.Close();
    DropReceived();
}

void CCommandSocket::CloseUnlessAccepted()
{
    if (!m_acceptedInUse)
        m_socket.Close();
}

bool CCommandSocket::IsConnected() const
{
    return !m_broken && (m_acceptedInUse ? m_accepted.IsOpen() : m_socket.IsOpen());
}

bool CCommandSocket::CreateAndConnect(const std::string& host, uint16_t port, uint16_t localPort, uint32_t eventWait)
{
    m_eventError = kSocketOk;
    if (!m_socket.Create(localPort)) {
        m_eventError = m_socket.LastError();
        return false;
    }
    int result = m_socket.Connect(host, port);
    if (result == kSocketWouldBlock) {
        const uint32_t start = GetTickCount();
        do {
            PumpMessages();
            result = m_socket.WaitConnected(std::min(kWaitSlice, Remaining(start, eventWait)));
        } while (result == kSocketWouldBlock && Remaining(start, eventWait) > 0 && !LogOnCancelled());
    }
    m_eventError = result;
    return result == kSocketOk;
}

bool CCommandSocket::AcceptCallBack(uint16_t port, uint32_t expectedPeer)
{
    const int result =
        CCallBackListener::Await(port, expectedPeer, ScaledTimeout(kCallBackWait), m_cancel, m_accepted, m_peerName);
    m_eventError = result;
    if (result != kSocketOk)
        return false;
    m_acceptedInUse = true;
    return true;
}

bool CCommandSocket::RunDialogue(const std::string& userName, const std::string& password, uint16_t port, int& newPort)
{
    const LogOnDefaults defaults = CurrentLogOnDefaults();
    const uint32_t limit = ScaledTimeout(kDialogueTime);
    const uint32_t start = GetTickCount();
    std::string text; // the unmatched tail of earlier reads, then this read
    uint8_t chunk[512];
    while (Remaining(start, limit) > 0) {
        // ReceiveRaw applies the multiplier; the dialogue's own limit does not.
        const int n = ReceiveRaw(chunk, sizeof chunk, std::max<uint32_t>(1, Remaining(start, limit) / m_multiplier));
        if (n <= 0)
            return false;
        text.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(n));

        size_t found = std::string::npos;
        int which = -1;
        for (int i = 0; i < 5 && which < 0; ++i) {
            found = text.find(kPrompts[i]);
            if (found != std::string::npos)
                which = i;
        }
        if (which < 0) {
            if (text.size() > TailToKeep())
                text.erase(0, text.size() - TailToKeep());
            continue;
        }
        std::string after = text.substr(found + std::strlen(kPrompts[which]));
        text.clear();
        switch (which) {
        case 0: {
            // The number may come in later reads than the prompt: it ends at
            // a byte that is no digit, at its fifth digit, when the link
            // closes or when the line stays quiet.
            while (LeadingDigits(after) == after.size() && after.size() < kMaxPortDigits &&
                   Remaining(start, limit) > 0) {
                const uint32_t quiet = std::min(ScaledTimeout(kPortQuietTime), Remaining(start, limit));
                const int more = ReceiveRaw(chunk, sizeof chunk, std::max<uint32_t>(1, quiet / m_multiplier));
                if (more <= 0)
                    break;
                after.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(more));
            }
            const size_t digits = LeadingDigits(after);
            newPort = digits == 0 || digits > kMaxPortDigits ? 0 : std::atoi(after.substr(0, digits).c_str());
            return true;
        }
        case 1:
            return true;
        case 2: {
            const std::string& user = userName.empty() ? defaults.userName : userName;
            if (Active().Send(user.data(), user.size()) < 0)
                return false;
            break;
        }
        case 3: {
            const std::string& secret = password.empty() ? defaults.password : password;
            if (Active().Send(secret.data(), secret.size()) < 0)
                return false;
            break;
        }
        default:
            newPort = port;
            return true;
        }
    }
    return false;
}

bool CCommandSocket::FailLogOn(ELogOnFailure why)
{
    m_logOnFailure = why;
    return false;
}

CCommandSocket::ELogOnFailure CCommandSocket::ConnectFailure() const
{
    return m_eventError == kSocketFailed && m_socket.LastErrno() == ECONNREFUSED ? ELogOnFailure::Refused
                                                                                 : ELogOnFailure::NoAnswer;
}

bool CCommandSocket::AttemptLogOn(uint32_t address, uint16_t port, const std::string& userName,
                                  const std::string& password, bool resetMode, uint32_t eventWait, bool listen)
{
    const std::string host = AddressText(address);
    Close();
    m_logOnFailure = ELogOnFailure::None;
    if (listen) {
        if (!AcceptCallBack(port, address))
            return FailLogOn(ELogOnFailure::NoAnswer);
    } else if (!CreateAndConnect(host, port, 0, eventWait)) {
        return FailLogOn(ConnectFailure());
    }

    const char* opening = resetMode ? "Reset System" : "Open Command Socket";
    if (Active().Send(opening, std::strlen(opening)) < 0)
        return FailLogOn(ELogOnFailure::LogOnRefused);

    int newPort = 0;
    // A unit that refuses the log-on closes the link; silence is no answer.
    if (!RunDialogue(userName, password, port, newPort))
        return FailLogOn(m_broken ? ELogOnFailure::LogOnRefused : ELogOnFailure::NoAnswer);
    if (newPort == port)
        return true;

    // The unit hands the session to another port: reconnect there from the
    // same local port number, as the unit expects.
    m_socket.Close();
    m_accepted.Close();
    m_acceptedInUse = false;
    if (resetMode)
        return true;
    if (newPort < 1 || newPort > 65535)
        return FailLogOn(ELogOnFailure::LogOnRefused);
    Sleep(50);
    Sleep(50);
    DropReceived();
    // The unit may close the first link right behind the port number.
    m_broken = false;
    if (!CreateAndConnect(host, static_cast<uint16_t>(newPort), static_cast<uint16_t>(newPort), eventWait))
        return FailLogOn(ConnectFailure());
    return true;
}

bool CCommandSocket::ConnectAndLogOn(uint32_t address, uint16_t port, const std::string& userName,
                                     const std::string& password, bool resetMode, bool slowLink, bool listen)
{
    const uint32_t eventWait = ScaledTimeout(slowLink ? 20000 : 5000);
    bool ok = false;
    for (int attempt = 0; attempt < kCommandAttempts; ++attempt) {
        ok = AttemptLogOn(address, port, userName, password, resetMode, eventWait, listen);
        if (!ok)
            CloseUnlessAccepted();
        if (ok || m_eventError != kSocketAddressInUse)
            break;
    }
    if (!ok)
        Close();
    return ok;
}

bool CCommandSocket::RelayLogOn(uint32_t address, uint16_t port, const std::string& userName,
                                const std::string& password)
{
    const std::string host = AddressText(address);
    for (int attempt = 0; attempt < kCommandAttempts; ++attempt) {
        Close();
        if (!CreateAndConnect(host, port, 0, ScaledTimeout(5000)))
            continue;

        std::string user = userName;
        std::string secret = password;
        CPasswordScrambler::ScramblePassword(user);
        CPasswordScrambler::ScramblePassword(secret);
        std::vector<uint8_t> payload = {0x10, 0x01};
        AppendCountedText(payload, user);
        AppendCountedText(payload, secret);
        if (SendFrame(payload.data(), static_cast<int>(payload.size())) <= 0)
            continue;

        const uint32_t limit = ScaledTimeout(kDialogueTime);
        const uint32_t start = GetTickCount();
        uint8_t reply[512];
        for (;;) {
            const uint32_t left = Remaining(start, limit);
            const int n = left > 0 ? ReceiveFrame(reply, sizeof reply, std::max<uint32_t>(1, left / m_multiplier)) : 0;
            if (n <= 0)
                break;
            if (n == 2 && reply[0] == 0x10 && reply[1] == 0x00)
                return true;
        }
    }
    Close();
    return false;
}

bool CCommandSocket::AppendFrame(std::vector<uint8_t>& frames, const uint8_t* payload, int length)
{
    if (length < 0 || (length > 0 && !payload) || length > 999999 - static_cast<int>(kHeaderSize))
        return false;
    const size_t at = frames.size();
    frames.resize(at + kHeaderSize + static_cast<size_t>(length));
    uint8_t* frame = frames.data() + at;
    std::memcpy(frame, kFrameMagic, 5);
    PutBcd(frame + 5, static_cast<uint32_t>(length + static_cast<int>(kHeaderSize)), 6);
    if (length > 0)
        std::memcpy(frame + kHeaderSize, payload, static_cast<size_t>(length));
    return true;
}

int CCommandSocket::SendFrame(const uint8_t* payload, int length, int /*flags*/)
{
    m_sendBuffer.clear();
    if (!AppendFrame(m_sendBuffer, payload, length))
        return 0;
    return SendFrames(m_sendBuffer);
}

int CCommandSocket::SendFrames(const std::vector<uint8_t>& frames)
{
    if (frames.empty())
        return 0;
    m_replyState = m_replyState == EReplyState::settled ? EReplyState::owed : EReplyState::unsure;
    const int sent = Active().Send(frames.data(), frames.size());
    if (sent < 0)
        m_broken = true;
    return sent;
}

void CCommandSocket::ReplyTaken()
{
    if (m_replyState == EReplyState::owed)
        m_replyState = EReplyState::settled;
}

int CCommandSocket::ReceiveRaw(uint8_t* buffer, int length, uint32_t timeoutMs)
{
    if (!buffer || length <= 0)
        return -1;
    std::memset(buffer, 0x55, static_cast<size_t>(length));
    const uint64_t scaled = static_cast<uint64_t>(timeoutMs) * static_cast<uint64_t>(m_multiplier);
    const uint32_t limit = scaled > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<uint32_t>(scaled);
    const uint32_t start = GetTickCount();
    // With a time-out the first read waits for the link, as a frame's does:
    // a prompt is seldom there the moment the line before it went, and a
    // read that finds nothing costs a call for nothing.
    uint32_t wait = limit > 0 && !LogOnCancelled() ? std::min(kWaitSlice, limit) : 0;
    if (wait > 0)
        PumpMessages();
    for (;;) {
        const int n = ReadLink(buffer, static_cast<size_t>(length), wait);
        if (n > 0)
            return n;
        // A closed link is reported at once, not taken as silence.
        if (n == 0 || Active().LastError() != kSocketWouldBlock) {
            m_broken = true;
            return -1;
        }
        const uint32_t left = Remaining(start, limit);
        if (left == 0 || LogOnCancelled())
            return 0;
        PumpMessages();
        wait = std::min(kWaitSlice, left);
    }
}

int CCommandSocket::ReadLink(uint8_t* buffer, size_t length, uint32_t waitMs)
{
    if (waitMs == 0)
        return Active().Receive(buffer, length);
    return Active().ReceiveWaiting(buffer, length, waitMs);
}

void CCommandSocket::Flush()
{
    // Bytes held beyond the last reply are not what a settled link brings:
    // the link is read then as well.
    const bool settled = m_replyState == EReplyState::settled && m_begin == m_end;
    DropReceived();
    if (settled)
        return;
    // What has arrived is dropped; a unit that never stops sending is read
    // for a bounded amount only, and what follows is skipped as no frame.
    uint8_t discard[1024];
    CTcpSocket& socket = Active();
    for (int reads = 0; reads < kMaxFlushReads && socket.Receive(discard, sizeof discard) > 0; ++reads) {
    }
    // Before the link's first request, what the log-on left is all there is.
    if (m_replyState == EReplyState::unknown)
        m_replyState = EReplyState::settled;
}

bool CCommandSocket::WaitForData(uint32_t timeoutMs)
{
    const uint8_t* front = m_received.get() + m_begin;
    const int total = GetFrameLength(front, static_cast<int>(m_end - m_begin));
    if (total >= static_cast<int>(kHeaderSize) && static_cast<size_t>(total) <= m_end - m_begin)
        return true;
    PumpMessages();
    // The wait is a read that sleeps until bytes come, into the held bytes:
    // a stream's block then takes one call, not a poll and a read. A closed
    // link is something to look at too; the next receive reports it.
    return ReadReceived(timeoutMs) != 0;
}

int CCommandSocket::ReadReceived(uint32_t waitMs)
{
    if (m_begin == m_end)
        DropReceived();
    if (m_receivedSize - m_end < kReadRoom) {
        // Move what is held to the front, and grow only when that does not
        // make the room.
        if (m_begin > 0) {
            std::memmove(m_received.get(), m_received.get() + m_begin, m_end - m_begin);
            m_end -= m_begin;
            m_begin = 0;
        }
        if (m_receivedSize - m_end < kReadRoom) {
            const size_t size = std::max({kFirstSize, m_receivedSize * 2, m_end + kReadRoom});
            // Left unset on purpose (not value-initialised): a socket makes
            // this room once, and a cleared quarter megabyte costs more than
            // the whole log-on.
            std::unique_ptr<uint8_t[]> grown(new uint8_t[size]);
            if (m_end > 0)
                std::memcpy(grown.get(), m_received.get(), m_end);
            m_received = std::move(grown);
            m_receivedSize = size;
        }
    }
    const int n = ReadLink(m_received.get() + m_end, m_receivedSize - m_end, waitMs);
    if (n > 0) {
        // An abort reply on its own ends whatever was being gathered.
        const uint8_t* chunk = m_received.get() + m_end;
        if (n == 10 && IsFrameHeader(chunk, n) && chunk[kHeaderSize] == kAbortCode)
            m_begin = m_end;
        m_end += static_cast<size_t>(n);
        return n;
    }
    // A closed link is reported at once, not taken as silence.
    if (n == 0 || Active().LastError() != kSocketWouldBlock) {
        m_broken = true;
        return -1;
    }
    return 0;
}

int CCommandSocket::TakeReceivedFrame(const uint8_t*& payload, int capacity)
{
    payload = nullptr;
    for (;;) {
        // Bytes that cannot begin a frame are skipped up to the next frame
        // header, so garbage on the link does not block a reply. The last
        // four are kept: they may begin a header still arriving.
        const uint8_t* data = m_received.get();
        size_t at = m_begin;
        while (m_end - at >= 5 && std::memcmp(data + at, kFrameMagic, 5) != 0) {
            const void* next = std::memchr(data + at + 1, kFrameMagic[0], m_end - at - 1);
            at = next ? static_cast<size_t>(static_cast<const uint8_t*>(next) - data) : m_end;
        }
        if (m_end - at < 5)
            at = std::max(m_begin, m_end >= 4 ? m_end - 4 : 0);
        m_begin = at;
        if (m_end - m_begin < kHeaderSize)
            return 0;
        const int total = GetFrameLength(data + m_begin, static_cast<int>(m_end - m_begin));
        if (total < static_cast<int>(kHeaderSize)) {
            // A length that cannot be: drop this header and look for the next.
            m_begin += 5;
            continue;
        }
        if (static_cast<size_t>(total) > m_end - m_begin)
            return 0;
        const size_t frame = m_begin;
        m_begin += static_cast<size_t>(total);
        // A frame too big for the caller is passed over whole, so the frames
        // behind it still arrive; an empty one carries nothing to return.
        if (total >= capacity || total == static_cast<int>(kHeaderSize))
            continue;
        payload = data + frame + kHeaderSize;
        return total - static_cast<int>(kHeaderSize);
    }
}

int CCommandSocket::ReceiveFrameInPlace(const uint8_t*& payload, int capacity, uint32_t timeoutMs)
{
    payload = nullptr;
    if (capacity <= 0)
        return -2;
    const uint64_t scaled = static_cast<uint64_t>(timeoutMs) * static_cast<uint64_t>(m_multiplier);
    const uint32_t limit = scaled > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<uint32_t>(scaled);
    const uint32_t start = GetTickCount();
    // With a time-out the first read waits for the link: a reply is seldom
    // there the moment its request has gone, and a read that finds nothing
    // costs a call for nothing. The read sleeps until bytes come, so that a
    // reply takes one call, not a poll and a read. Once bytes came, the next
    // read follows at once.
    bool readAtOnce = timeoutMs == 0;
    for (;;) {
        const int taken = TakeReceivedFrame(payload, capacity);
        if (taken > 0)
            return taken;
        if (!readAtOnce)
            PumpMessages();
        const int n = ReadReceived(readAtOnce ? 0 : std::min(kWaitSlice, Remaining(start, limit)));
        if (n < 0)
            return -2;
        readAtOnce = n > 0;
        // Bytes that make no frame (junk, or a frame that never ends) do not
        // hold the reply past its time-out; with a time-out of 0 the reads go
        // on while bytes keep coming, for one slice at most.
        if (n == 0 && timeoutMs == 0)
            return 0;
        // A read that ends a frame hands it out whatever the time: the clock
        // is read only while a frame is still coming.
        if (n > 0) {
            const int got = TakeReceivedFrame(payload, capacity);
            if (got > 0)
                return got;
        }
        if (Remaining(start, timeoutMs == 0 ? kWaitSlice : limit) == 0 || Cancelled())
            return 0;
    }
}

int CCommandSocket::ReceiveFrame(uint8_t* buffer, int capacity, uint32_t timeoutMs, int /*expectedCommand*/)
{
    if (!buffer || capacity <= 0)
        return -2;
    const uint8_t* payload = nullptr;
    const int n = ReceiveFrameInPlace(payload, capacity, timeoutMs);
    if (n > 0)
        std::memcpy(buffer, payload, static_cast<size_t>(n));
    return n;
}
