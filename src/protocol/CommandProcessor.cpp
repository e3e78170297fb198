/*
 * Runs the commands of one unit over one socket: connecting and logging on, the lock that keeps
 * commands apart, the request and reply exchange, and the cache of command versions. Connect makes
 * a fresh socket for each attempt, may ping the unit, then fills the cache with a single query, so
 * that later version checks seldom need the line. A command takes the lock through CLockedCommand,
 * which also marks the processor busy, and sends its request through Exchange. The version cache
 * has a mutex of its own, which is not held during an exchange.
 */
#include "protocol/CommandProcessor.h"

#include "platform/MessagePump.h"
#include "platform/ProgramStop.h"
#include "platform/Tick.h"
#include "platform/Timeouts.h"
#include "protocol/AutoTestStatus.h"
#include "protocol/CommandSocket.h"
#include "protocol/FieldReader.h"
#include "protocol/FieldWriter.h"
#include "protocol/UnitDirectory.h"
#include "protocol/UserWarning.h"

#include <algorithm>
#include <cstdio>

namespace {

// In milliseconds, before ScaledTimeout adapts it; the longest wait for another thread's command
// to end.
constexpr uint32_t kLockWait = 30000;
// Frames read after each ping for its answer before the ping is sent again;
// a frame that is not a ping's answer is passed over. Not an attempt count:
// each of the kCommandAttempts pings reads this many.
constexpr int kPingReads = 3;

// Shared by every processor of the program.
std::atomic<uint32_t> g_pingSequence{0};

// One command the program needs to agree on with the unit: highest is the newest version accepted,
// and optional lets a unit pass that reports version 0 for it.
struct CompatibilityRow {
    uint32_t code;
    int highest;
    bool optional;
};

const std::vector<CompatibilityRow>& CompatibilityTable()
{
    // Built once, at the first call. The order counts: CheckCompatibility stops at the first row
    // that fails, so that row decides its answer.
    static const std::vector<CompatibilityRow> rows = [] {
        const uint32_t order[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x10, 0x11, 0x12,
                                  0x13, 0x14, 0x15, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x40, 0x41, 0x42, 0x43,
                                  0x48, 0x49, 0x4A, 0x4B, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x5A, 0x56, 0x57, 0x58,
                                  0x59, 0x60, 0x61, 0x78, 0x79, 0x7A, 0x80, 0x81, 0x82, 0x84, 0x85, 0x86, 0x87, 0x88,
                                  0x89, 0x90, 0x91, 0x92, 0x68, 0x6F, 0x69, 0x67, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E};
        const std::vector<uint32_t> two = {0x10, 0x11, 0x12, 0x13, 0x34, 0x41, 0x50,
                                           0x51, 0x52, 0x68, 0x6E, 0x6F, 0x84, 0x85};
        const std::vector<uint32_t> three = {0x35, 0x36, 0x7A};
        const std::vector<uint32_t> optional = {0x07, 0x0A, 0x0B, 0x36, 0x43, 0x54, 0x59, 0x5A,
                                                0x79, 0x81, 0x86, 0x87, 0x89, 0x90, 0x91, 0x92};
        auto has = [](const std::vector<uint32_t>& list, uint32_t code) {
            return std::find(list.begin(), list.end(), code) != list.end();
        };
        std::vector<CompatibilityRow> table;
        for (uint32_t code : order) {
            // A code in neither list gets 1, except 0x88. So 0x10 gets 2, 0x35 gets 3, 0x88 gets 6
            // and 0x01 gets 1.
            const int highest = has(two, code) ? 2 : has(three, code) ? 3 : code == 0x88 ? 6 : 1;
            table.push_back({code, highest, has(optional, code)});
        }
        return table;
    }();
    return rows;
}

} // namespace

// ---- lock helper --------------------------------------------------------

CCommandProcessor::CLockedCommand::CLockedCommand(CCommandProcessor& processor)
    : m_processor(processor)
    , m_held(processor.AcquireLock(ScaledTimeout(kLockWait)))
{
    // Without the lock the busy mark is left alone, as it may belong to the command that holds the
    // lock.
    if (m_held)
        m_processor.MarkBusy();
}

CCommandProcessor::CLockedCommand::~CLockedCommand()
{
    // A kept command leaves with the lock and the busy mark still set; FinishCommand, called on
    // the same thread, ends both.
    if (m_held && !m_kept) {
        m_processor.ClearBusy();
        m_processor.ReleaseLock();
    }
}

// ---- construction and connection -----------------------------------------

CCommandProcessor::CCommandProcessor() = default;

CCommandProcessor::~CCommandProcessor()
{
    // The log-off is waited for even after a cancel: the unit reads it only
    // behind the requests it still answers.
    SetCancelFlag(nullptr);
    if (m_socket) {
        // Takes the lock and gives it back, which lets a command still running on another thread
        // end before the log-off is sent.
        AttachToCurrentThread(false);
        LogOff();
        Sleep(20);
        m_socket->Close();
    }
}

const std::vector<uint32_t>& CCommandProcessor::ConnectTimeCodes()
{
    // Connect stores the answers by position in this list. A code that is not here, such as 0x86,
    // is asked for when GetCommandVersion first needs it.
    static const std::vector<uint32_t> codes = {
        0x01, 0x02, 0x03, 0x04, 0x0A, 0x0B, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x30, 0x31, 0x32, 0x33, 0x34,
        0x40, 0x41, 0x42, 0x43, 0x48, 0x49, 0x4A, 0x4B, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x5A, 0x56, 0x57,
        0x58, 0x59, 0x60, 0x61, 0x68, 0x6F, 0x69, 0x67, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x78, 0x79, 0x7A, 0x7B,
        0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x88, 0x89, 0x90, 0x91, 0x92, 0x38, 0x39, 0x3A, 0x3B};
    return codes;
}

bool CCommandProcessor::IsConnected() const
{
    return m_socket && m_socket->IsConnected();
}

void CCommandProcessor::DropSocket()
{
    m_socket.reset();
}

// Each socket starts with the processor's time-out multiplier and cancel flag, so a retry on a
// fresh socket behaves as the attempt before it did.
void CCommandProcessor::NewSocket()
{
    DropSocket();
    m_socket = std::make_unique<CCommandSocket>();
    m_socket->SetTimeoutMultiplier(m_multiplier);
    m_socket->SetCancelFlag(m_cancel);
}

void CCommandProcessor::SetCancelFlag(const std::atomic<bool>* cancel)
{
    // Kept as well as passed on, because NewSocket gives it to sockets made later. Only the
    // pointer is held: the flag must outlive its use here, or be replaced by null first.
    m_cancel = cancel;
    if (m_socket)
        m_socket->SetCancelFlag(cancel);
}

void CCommandProcessor::SetRelayAccount(const std::string& customer, const std::string& site)
{
    m_relayCustomer = customer;
    m_relaySite = site;
}

// Works in stages: find the endpoint, make up to kCommandAttempts connections, optionally ping,
// then read the command versions. The versions of the previous connection are forgotten first,
// since the unit may have changed since. With resetMode set it ends after the log-on.
bool CCommandProcessor::Connect(bool checkPing, bool resetMode, bool autoTestMode, CCommandProcessor* relayProcessor)
{
    m_connectError.clear();
    m_logOnRefused = false;
    ForgetVersions();
    IUnitDirectory* directory = IUnitDirectory::Current();
    if (!directory) {
        m_connectError = "No site list.";
        return false;
    }
    IUnitDirectory::Endpoint endpoint;
    if (!directory->GetUnitEndpoint(m_serverIndex, endpoint, m_connectError))
        return false;
    const std::string userName = directory->GetUserName();
    const std::string password = directory->GetPassword();
    DropSocket();

    bool listen = false;
    if (endpoint.viaRelay) {
        if (!relayProcessor) {
            m_connectError = "The unit is reached through the relay service, which is not connected.";
            return false;
        }
        // The address the relay service reported is the one the unit calls
        // back from; the call-back listener takes no other.
        if (endpoint.address == 0) {
            m_connectError = "The relay service reported no address for the unit.";
            return false;
        }
        listen = true;
        // The port becomes the program's own call-back port, as here the unit connects to the
        // program.
        endpoint.port = directory->CallBackPort();
    }

    bool connected = false;
    // A stop request ends the attempts as a cancel does.
    const auto cancelled = [this] { return IsCancelled() || ProgramStopRequested(); };
    for (int attempt = 0; attempt < kCommandAttempts && !connected && !cancelled(); ++attempt) {
        // Each listen waits for a call-back asked for anew: a unit that
        // missed the last request, or gave up on it, is not waited for in
        // vain.
        if (listen) {
            if (!relayProcessor->PellorinConnectOut(true, relayProcessor->RelayCustomer(), relayProcessor->RelaySite(),
                                                    m_serverIndex + 1, directory->CallBackAddress(), endpoint.port)) {
                // A refusal of the first request is reported as the relay's. After a later one the
                // loop ends, and the last socket's log-on failure gives the reason.
                if (attempt == 0) {
                    m_connectError = "The relay service did not accept the call-back request.";
                    return false;
                }
                break;
            }
            // Remembered so that Disconnect can make the matching call with false on the same
            // relay processor.
            m_relayProcessor = relayProcessor;
        }
        NewSocket();
        // Short: the status field that shows it is narrow, and a relay unit
        // has no address of its own to show.
        m_socket->SetPeerName("Unit " + std::to_string(m_serverIndex + 1));
        connected = m_socket->ConnectAndLogOn(endpoint.address, endpoint.port, userName, password, resetMode, checkPing,
                                              listen);
    }
    // LogOff looks at this and sends nothing for a connection made in reset mode.
    m_resetMode = resetMode;
    if (!connected) {
        // There is no socket when a cancel came before the first attempt; that takes the default
        // branch, which reports the cancel.
        switch (m_socket ? m_socket->LogOnFailure() : CCommandSocket::ELogOnFailure::NoAnswer) {
        case CCommandSocket::ELogOnFailure::Refused:
            m_connectError = "The unit refused the connection.";
            break;
        case CCommandSocket::ELogOnFailure::LogOnRefused:
            m_connectError = "The unit refused the log-on (user name or password).";
            m_logOnRefused = true;
            break;
        default:
            m_connectError = cancelled() ? "The connection was cancelled."
                             : listen    ? "The unit did not call back."
                                         : "The unit did not answer.";
            break;
        }
        DropSocket();
        return false;
    }
    // The log-on was all that was wanted, so success is returned with the socket already dropped
    // and no versions read.
    if (resetMode) {
        DropSocket();
        return true;
    }

    if (checkPing) {
        uint32_t elapsed = 0;
        const bool answered = PingTimed(true, elapsed);
        // Tested before the missing answer, so a ping that ran into its long time-out is reported
        // as slow too. A time of 2050 ms prints as "2.050 seconds".
        if (elapsed >= 2000) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "Response time from system is too long.\r\nIt is %u.%03u seconds.\r\nDisconnecting, please "
                          "try again later.",
                          elapsed / 1000, elapsed % 1000);
            m_connectError = text;
            if (autoTestMode) {
                if (CAutoTestStatus* status = CAutoTestStatus::Open())
                    status->AddLine(true, false, text);
            } else {
                ShowWarning(text);
            }
            return false;
        }
        if (!answered) {
            m_connectError = "The unit did not answer the ping.";
            return false;
        }
    }

    // A unit that does not answer still connects; its commands then all read
    // as version 0, not offered.
    std::vector<uint32_t> versions;
    const std::vector<uint32_t>& codes = ConnectTimeCodes();
    QueryCommandVersions(codes, versions);
    // Gives every code an entry even if the query left the list short, so the loop below can index
    // it.
    versions.resize(codes.size(), 0);
    std::lock_guard lock(m_versionMutex);
    // Codes that were not asked for go back to unknown, which is not the same as 0: unknown makes
    // GetCommandVersion ask the unit.
    m_versions = kNoVersions;
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i] < std::size(m_versions))
            m_versions[codes[i]] = static_cast<int32_t>(versions[i]);
    return true;
}

bool CCommandProcessor::Disconnect()
{
    // The log-off below has to run its course even when the caller has cancelled.
    SetCancelFlag(nullptr);
    if (m_relayProcessor) {
        // Must come before the pointer is cleared; the address and port are 0 because no call-back
        // is wanted any more.
        m_relayProcessor->PellorinConnectOut(false, m_relayProcessor->RelayCustomer(), m_relayProcessor->RelaySite(),
                                             m_serverIndex + 1, 0, 0);
        m_relayProcessor = nullptr;
    }
    if (m_socket) {
        LogOff();
        m_socket->CloseUnlessAccepted();
    }
    DropSocket();
    return true;
}

bool CCommandProcessor::ConnectRelay(const std::string& userName, const std::string& password, uint32_t address,
                                     uint16_t port)
{
    ForgetVersions();
    // Set before NewSocket, which hands the multiplier to the socket.
    m_multiplier = 1;
    DropSocket();
    for (int attempt = 0; attempt < kCommandAttempts; ++attempt) {
        NewSocket();
        if (m_socket->RelayLogOn(address, port, userName, password)) {
            // Allows LogOff to send its request on this connection.
            m_resetMode = false;
            return true;
        }
    }
    DropSocket();
    return false;
}

// ---- command lock -----------------------------------------------------------

bool CCommandProcessor::AcquireLock(uint32_t timeoutMs, const char* /*name*/)
{
    // A thread that already holds the lock would wait for itself: it fails at
    // once instead of waiting out the time-out.
    if (HoldsLock())
        return false;
    // A free lock is taken at once; the clock is read only for a wait.
    if (m_lock.Lock(0)) {
        m_lockHolder = std::this_thread::get_id();
        return true;
    }
    const uint32_t start = GetTickCount();
    for (;;) {
        const uint32_t elapsed = TicksSince(start);
        // With a time-out of 30000 and 29995 ms gone, 5 are left and the next wait is 5 ms. Once
        // the time is up, left is 0 and the lock gets one last try before the call fails.
        const uint32_t left = elapsed >= timeoutMs ? 0 : timeoutMs - elapsed;
        // Short waits between pumps keep the interface alive and the whole
        // wait bounded by the time-out.
        if (m_lock.Lock(std::min<uint32_t>(left, 10))) {
            m_lockHolder = std::this_thread::get_id();
            return true;
        }
        if (left == 0)
            return false;
        PumpMessages();
    }
}

void CCommandProcessor::ReleaseLock()
{
    // Cleared while the lock is still held; after the unlock it could wipe out the identity of the
    // next holder.
    m_lockHolder = std::thread::id();
    m_lock.Unlock();
}

bool CCommandProcessor::HoldsLock() const
{
    // The answer is stable for the caller, because a thread's own identity is stored and cleared
    // only by that thread.
    return m_lock.IsLocked() && m_lockHolder.load() == std::this_thread::get_id();
}

void CCommandProcessor::AttachToCurrentThread(bool lockAlreadyHeld)
{
    // When the caller says the lock is held and it is indeed locked, it is neither taken nor
    // released here; otherwise it is taken just for this call.
    const bool take = !(lockAlreadyHeld && m_lock.IsLocked());
    if (take && !AcquireLock(ScaledTimeout(kLockWait)))
        return;
    MarkBusy();
    ClearBusy();
    if (take)
        ReleaseLock();
}

bool CCommandProcessor::FinishCommand()
{
    // On a thread that does not hold the lock this does nothing and still returns true, so another
    // thread's command is not ended by mistake.
    if (HoldsLock()) {
        ClearBusy();
        ReleaseLock();
    }
    return true;
}

int CCommandProcessor::ReceiveReply(uint8_t* buffer, int capacity, uint32_t timeoutMs, int expectedCode)
{
    if (!m_socket)
        return -1;
    // The time-out is passed on as given, whereas Receive scales the one it gets.
    return m_socket->ReceiveFrame(buffer, capacity, timeoutMs, expectedCode);
}

// ---- the exchange pattern ------------------------------------------------------

bool CCommandProcessor::SendRequest(const std::vector<uint8_t>& request)
{
    if (!m_socket)
        return false;
    m_socket->Flush();
    return m_socket->SendFrame(request.data(), static_cast<int>(request.size())) > 0;
}

int CCommandProcessor::Receive(std::vector<uint8_t>& reply, int capacity, uint32_t timeoutMs)
{
    if (!m_socket)
        return -2;
    // Only the frame's bytes are copied: a reply buffer sized (and cleared)
    // to the capacity for every exchange cost more than the exchange.
    const uint8_t* payload = nullptr;
    const int n = m_socket->ReceiveFrameInPlace(payload, capacity, ScaledTimeout(timeoutMs));
    if (n > 0)
        reply.assign(payload, payload + n);
    else
        reply.clear();
    // A result of 0 or less comes with an empty reply, so the frame before it cannot be read again
    // by mistake.
    return n;
}

bool CCommandProcessor::Exchange(const std::vector<uint8_t>& request, int capacity, uint32_t timeoutMs,
                                 const ReplyReader& read, bool multiFrame, const ReplyReset& reset)
{
    return ExchangeFrames(
        request, capacity, timeoutMs,
        [&](const uint8_t* reply, int length) {
            const uint8_t status = reply[1];
            // Status 0 ends the exchange, and 8 announces further frames if multiFrame is set:
            // statuses 8, 8, 0 deliver three frames to read. Any other status asks for a retry, as
            // does a reader that returns false. The status is tested first, so read sees only
            // frames with an accepted one.
            if ((status != 0 && !(multiFrame && status == 8)) || (read && !read(reply, length)))
                return FrameVerdict::retry;
            return status == 0 ? FrameVerdict::done : FrameVerdict::more;
        },
        reset);
}

// ---- ping, abort, versions, log-off ---------------------------------------------------

bool CCommandProcessor::Ping()
{
    uint32_t elapsed = 0;
    return PingTimed(false, elapsed);
}

bool CCommandProcessor::PingTimed(bool checkPing, uint32_t& elapsedMs)
{
    return TryPing(checkPing, elapsedMs) == PingOutcome::answered;
}

CCommandProcessor::PingOutcome CCommandProcessor::TryPing(bool checkPing, uint32_t& elapsedMs)
{
    elapsedMs = 0;
    // A busy processor is reported at once instead of waiting for the lock, and its line is left
    // to the running command.
    if (m_busy)
        return PingOutcome::busy;
    CLockedCommand command(*this);
    if (!command.Held())
        return PingOutcome::busy;
    if (!m_socket)
        return PingOutcome::noAnswer;
    std::vector<uint8_t> reply;
    for (int attempt = 0; attempt < kCommandAttempts; ++attempt) {
        std::vector<uint8_t> request = {0x01};
        CFieldWriter(request).WriteBcd(6, ++g_pingSequence);
        // Taken anew for each attempt, so elapsedMs covers the last ping sent and not the failed
        // ones before it.
        const uint32_t tick = GetTickCount();
        if (SendRequest(request)) {
            for (int read = 0; read < kPingReads; ++read) {
                // The connect-time ping waits ten times longer, so that a slow line gets measured
                // instead of merely timing out.
                const int n = Receive(reply, 20, checkPing ? 20000 : 2000);
                elapsedMs = TicksSince(tick);
                // Status 3 counts as an answer just as 0 does, because the ping only asks whether
                // the unit responds.
                if (n >= 2 && reply[0] == 0x01 && (reply[1] == 0 || reply[1] == 3)) {
                    m_socket->ReplyTaken();
                    m_lastPingTime = elapsedMs;
                    return PingOutcome::answered;
                }
                // A negative result ends the reads for this ping; a frame of another kind uses up
                // one of them.
                if (n < 0)
                    break;
            }
        }
        // A failed attempt leaves 1000 ms as the last ping time until some later ping is answered.
        m_lastPingTime = 1000;
        if (!m_socket->IsConnected())
            break;
    }
    return PingOutcome::noAnswer;
}

// Takes no lock itself. Success is judged by the code 0x02 alone, not by the status behind it, and
// a negative read result ends the whole call without a further attempt.
bool CCommandProcessor::SendAbort()
{
    if (!m_socket)
        return false;
    const std::vector<uint8_t> request = {0x02};
    std::vector<uint8_t> reply(4096);
    for (int attempt = 0; attempt < kCommandAttempts; ++attempt) {
        if (!SendRequest(request))
            continue;
        // Frames of the exchange being aborted may still be on their way:
        // they are passed over until the abort's answer, within the time one
        // read would have had.
        const uint32_t limit = ScaledTimeout(3000);
        const uint32_t sent = GetTickCount();
        while (TicksSince(sent) < limit) {
            // The min keeps the unsigned subtraction from wrapping: with a limit of 3000 and 3001
            // ms gone it gives 0, not about four billion.
            const int n = m_socket->ReceiveFrame(reply.data(), 4096, limit - std::min(limit, TicksSince(sent)));
            if (n >= 2 && reply[0] == 0x02)
                return true;
            if (n < 0)
                return false;
        }
    }
    return false;
}

// Asks for many versions in one request: the byte 0x03, then one byte per code. The answers land
// in versions at the position of their code, and a code the unit leaves out stays 0.
bool CCommandProcessor::QueryCommandVersions(const std::vector<uint32_t>& codes, std::vector<uint32_t>& versions)
{
    std::vector<uint8_t> request;
    request.reserve(1 + codes.size());
    request.push_back(0x03);
    for (uint32_t code : codes)
        request.push_back(static_cast<uint8_t>(code));
    return Exchange(
        request, 500, 2000,
        [&](const uint8_t* reply, int length) {
            CFieldReader reader(reply, static_cast<size_t>(length));
            reader.Seek(2);
            // Each record is a code byte and four BCD digits in two bytes: 10 00 02 means version
            // 2 of command 0x10. A tail shorter than three bytes is ignored.
            while (reader.Remaining() >= 3) {
                uint8_t code = 0;
                uint32_t version = 0;
                reader.ReadByte(code);
                reader.ReadBcd(4, version);
                const auto at = std::find(codes.begin(), codes.end(), code);
                // A code that was not asked for is passed over, since it has no place in versions.
                if (at != codes.end())
                    versions[static_cast<size_t>(at - codes.begin())] = version;
            }
            return true;
        },
        false, [&] { versions.assign(codes.size(), 0); });
}

void CCommandProcessor::ForgetVersions()
{
    std::lock_guard lock(m_versionMutex);
    m_versions = kNoVersions;
}

// A command code is one byte of its request: a larger one is not kept, and
// is asked for each time.
bool CCommandProcessor::GetVersionFromCache(uint32_t code, int& version)
{
    if (code >= std::size(m_versions))
        return false;
    std::lock_guard lock(m_versionMutex);
    // A stored 0 is a real answer, a command not offered, and is returned as such.
    if (m_versions[code] == kUnknownVersion)
        return false;
    version = m_versions[code];
    return true;
}

// Returns the cached version if there is one and asks the unit otherwise. A query that fails gives
// -1 and is not stored, so the next call asks again.
int CCommandProcessor::GetCommandVersion(uint32_t code)
{
    int version = 0;
    if (GetVersionFromCache(code, version))
        return version;
    std::vector<uint32_t> versions;
    if (!QueryCommandVersions({code}, versions))
        return -1;
    if (code < std::size(m_versions)) {
        std::lock_guard lock(m_versionMutex);
        m_versions[code] = static_cast<int32_t>(versions[0]);
    }
    return static_cast<int>(versions[0]);
}

namespace {

bool VersionSupported(int version, int highestVersion, bool optional)
{
    // With highest 2, versions 1 and 2 pass, 3 fails, and 0 passes only if optional. The -1 of a
    // failed query never passes.
    return (version > 0 || (optional && version == 0)) && version <= highestVersion;
}

} // namespace

bool CCommandProcessor::IsCommandVersionSupported(uint32_t code, int highestVersion, bool optional)
{
    return VersionSupported(GetCommandVersion(code), highestVersion, optional);
}

bool CCommandProcessor::IsCompatible()
{
    return CheckCompatibility() == ECompatibility::Compatible;
}

// The first row that fails settles the result. A version above the row's highest makes the unit
// too new; a missing command or a failed query, 0 or -1, makes it too old.
CCommandProcessor::ECompatibility CCommandProcessor::CheckCompatibility()
{
    for (const CompatibilityRow& row : CompatibilityTable()) {
        const int version = GetCommandVersion(row.code);
        if (!VersionSupported(version, row.highest, row.optional))
            return version > row.highest ? ECompatibility::UnitTooNew : ECompatibility::UnitTooOld;
    }
    return ECompatibility::Compatible;
}

bool CCommandProcessor::LogOff()
{
    // After Connect the version of 0x04 comes from the cache; after ConnectRelay, which empties
    // it, the first log-off asks the unit for it.
    if (!m_socket || m_resetMode || GetCommandVersion(0x04) <= 0)
        return false;
    // No reader is passed, so a reply with status 0 is enough.
    return Exchange({0x04}, 20, 2000, {});
}
