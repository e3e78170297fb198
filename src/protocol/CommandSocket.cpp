#include "protocol/CommandSocket.h"

#include "platform/MessagePump.h"
#include "platform/Tick.h"
#include "platform/Timeouts.h"
#include "protocol/LogOnDefaults.h"
#include "protocol/PasswordScrambler.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kScratchSize = 8192;
constexpr uint32_t kDialogueTime = 50000;
constexpr uint32_t kWaitSlice = 10;
constexpr uint8_t kAbortCode = 0x02;
const char kFrameMagic[] = "KVMsg";

const char* const kPrompts[] = {"Open Port ", "About to reset system", "login: ", "Password: ",
                                "Command Processor logged on"};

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

void CCommandSocket::Close()
{
    m_broken = false;
    m_accepted.Close();
    m_acceptedInUse = false;
    m_socket.Close();
    m_pending.clear();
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
        } while (result == kSocketWouldBlock && Remaining(start, eventWait) > 0);
    }
    m_eventError = result;
    return result == kSocketOk;
}

bool CCommandSocket::AcceptCallBack(uint16_t port, uint32_t expectedPeer)
{
    m_eventError = kSocketOk;
    if (!m_socket.Create(port)) {
        m_eventError = m_socket.LastError();
        return false;
    }
    if (!m_socket.Listen(5)) {
        m_eventError = m_socket.LastError();
        m_socket.Close();
        return false;
    }
    // The log-on sends the site's user name and password, so only the unit
    // the relay service named may have it; anyone else is closed unanswered
    // and the wait goes on.
    const uint32_t wait = ScaledTimeout(30000);
    const uint32_t start = GetTickCount();
    int result;
    for (;;) {
        PumpMessages();
        result = m_socket.Accept(m_accepted, std::min(kWaitSlice, Remaining(start, wait)));
        if (result == kSocketOk && (expectedPeer == 0 || m_accepted.PeerAddress() != expectedPeer)) {
            m_accepted.Close();
            result = kSocketWouldBlock;
        }
        if (result != kSocketWouldBlock || Remaining(start, wait) == 0)
            break;
    }
    // The listener lives only while the call-back is awaited.
    m_socket.Close();
    if (result != kSocketOk) {
        m_eventError = result == kSocketWouldBlock ? kSocketFailed : result;
        return false;
    }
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
        const std::string after = text.substr(found + std::strlen(kPrompts[which]));
        text.clear();
        switch (which) {
        case 0:
            newPort = std::atoi(after.c_str());
            return true;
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
    m_pending.clear();
    if (!CreateAndConnect(host, static_cast<uint16_t>(newPort), static_cast<uint16_t>(newPort), eventWait))
        return FailLogOn(ConnectFailure());
    return true;
}

bool CCommandSocket::ConnectAndLogOn(uint32_t address, uint16_t port, const std::string& userName,
                                     const std::string& password, bool resetMode, bool slowLink, bool listen)
{
    const uint32_t eventWait = ScaledTimeout(slowLink ? 20000 : 5000);
    bool ok = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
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
    for (int attempt = 0; attempt < 3; ++attempt) {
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

int CCommandSocket::SendFrame(const uint8_t* payload, int length, int /*flags*/)
{
    if (length < 0 || (length > 0 && !payload) || length > 999999 - 8)
        return 0;
    std::vector<uint8_t> frame(static_cast<size_t>(length) + 8);
    std::memcpy(frame.data(), kFrameMagic, 5);
    PutBcd(frame.data() + 5, static_cast<uint32_t>(length + 8), 6);
    if (length > 0)
        std::memcpy(frame.data() + 8, payload, static_cast<size_t>(length));
    const int sent = Active().Send(frame.data(), frame.size());
    if (sent < 0)
        m_broken = true;
    return sent;
}

namespace {
std::atomic<uint64_t> g_replyWaitMicroseconds{0};

// Adds the time from its making to its end to the reply wait.
class CReplyWait {
public:
    CReplyWait()
        : m_start(std::chrono::steady_clock::now())
    {
    }
    ~CReplyWait()
    {
        const auto took = std::chrono::steady_clock::now() - m_start;
        g_replyWaitMicroseconds +=
            static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(took).count());
    }
    CReplyWait(const CReplyWait&) = delete;
    CReplyWait& operator=(const CReplyWait&) = delete;

private:
    std::chrono::steady_clock::time_point m_start;
};
} // namespace

uint64_t CCommandSocket::ReplyWaitMicroseconds()
{
    return g_replyWaitMicroseconds.load();
}

int CCommandSocket::ReceiveRaw(uint8_t* buffer, int length, uint32_t timeoutMs)
{
    const CReplyWait wait;
    if (!buffer || length <= 0)
        return -1;
    std::memset(buffer, 0x55, static_cast<size_t>(length));
    CTcpSocket& socket = Active();
    const uint64_t scaled = static_cast<uint64_t>(timeoutMs) * static_cast<uint64_t>(m_multiplier);
    const uint32_t limit = scaled > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<uint32_t>(scaled);
    const uint32_t start = GetTickCount();
    for (;;) {
        const int n = socket.Receive(buffer, static_cast<size_t>(length));
        if (n > 0)
            return n;
        // A closed link is reported at once, not taken as silence.
        if (n == 0 || socket.LastError() != kSocketWouldBlock) {
            m_broken = true;
            return -1;
        }
        const uint32_t left = Remaining(start, limit);
        if (left == 0)
            return 0;
        PumpMessages();
        socket.WaitReadable(std::min(kWaitSlice, left));
    }
}

void CCommandSocket::Flush()
{
    uint8_t discard[1024];
    CTcpSocket& socket = Active();
    while (socket.Receive(discard, sizeof discard) > 0) {
    }
    m_pending.clear();
}

bool CCommandSocket::WaitForData(uint32_t timeoutMs)
{
    const int total = GetFrameLength(m_pending.data(), static_cast<int>(m_pending.size()));
    if (total >= 8 && static_cast<size_t>(total) <= m_pending.size())
        return true;
    PumpMessages();
    return Active().WaitReadable(timeoutMs);
}

int CCommandSocket::TakeFrame(uint8_t* buffer, int capacity)
{
    for (;;) {
        // Bytes that cannot begin a frame are skipped up to the next frame
        // header, so garbage on the link does not block a reply.
        size_t at = 0;
        while (at + 5 <= m_pending.size() && std::memcmp(m_pending.data() + at, kFrameMagic, 5) != 0)
            ++at;
        if (at + 5 > m_pending.size())
            at = m_pending.size() > 4 ? m_pending.size() - 4 : 0;
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(at));
        if (m_pending.size() < 8)
            return 0;
        const int total = GetFrameLength(m_pending.data(), static_cast<int>(m_pending.size()));
        if (total < 8) {
            // A length that cannot be: drop this header and look for the next.
            m_pending.erase(m_pending.begin(), m_pending.begin() + 5);
            continue;
        }
        if (static_cast<size_t>(total) > m_pending.size())
            return 0;
        const auto end = m_pending.begin() + total;
        // A frame too big for the caller is passed over whole, so the frames
        // behind it still arrive.
        if (total >= capacity) {
            m_pending.erase(m_pending.begin(), end);
            continue;
        }
        std::memcpy(buffer, m_pending.data() + 8, static_cast<size_t>(total - 8));
        m_pending.erase(m_pending.begin(), end);
        return total - 8;
    }
}


int CCommandSocket::ReceiveFrame(uint8_t* buffer, int capacity, uint32_t timeoutMs, int /*expectedCommand*/)
{
    if (!buffer || capacity <= 0)
        return -2;
    const uint64_t scaled = static_cast<uint64_t>(timeoutMs) * static_cast<uint64_t>(m_multiplier);
    const uint32_t limit = scaled > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<uint32_t>(scaled);
    const uint32_t start = GetTickCount();
    uint8_t chunk[kScratchSize];
    for (;;) {
        const int taken = TakeFrame(buffer, capacity);
        if (taken > 0)
            return taken;
        const int n = ReceiveRaw(chunk, kScratchSize, Remaining(start, limit) / m_multiplier);
        if (n < 0)
            return -2;
        if (n > 0) {
            // An abort reply on its own ends whatever was being gathered.
            if (n == 10 && IsFrameHeader(chunk, n) && chunk[8] == kAbortCode)
                m_pending.clear();
            m_pending.insert(m_pending.end(), chunk, chunk + n);
            continue;
        }
        // With a time-out of 0 the reads go on only while bytes keep coming.
        if (timeoutMs == 0 || Remaining(start, limit) == 0)
            return 0;
    }
}
