#pragma once

#include "platform/TcpSocket.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The TCP transport of one command-port connection: opens the link to a unit
// (or accepts the unit's call-back), runs the unit's text log-on or the relay
// service's framed log-on, then carries "KVMsg" frames. One processor owns
// the socket and serialises its use.
class CCommandSocket {
public:
    CCommandSocket() = default;
    ~CCommandSocket();
    CCommandSocket(const CCommandSocket&) = delete;
    CCommandSocket& operator=(const CCommandSocket&) = delete;

    // Why the last ConnectAndLogOn failed: the unit refused the connection,
    // did not answer in time (no connection, no call-back or no end of the
    // log-on), or closed the link during the log-on.
    enum class ELogOnFailure { None, Refused, NoAnswer, LogOnRefused };

    // An empty user name or password means the site has none; the log-on
    // defaults are sent then. In listen mode the unit calls back: only a
    // connection from address is taken (0 takes none), on the given port.
    bool ConnectAndLogOn(uint32_t address, uint16_t port, const std::string& userName, const std::string& password,
                         bool resetMode, bool slowLink, bool listen);
    bool RelayLogOn(uint32_t address, uint16_t port, const std::string& userName, const std::string& password);

    // Sends one frame holding the payload: the bytes sent, -1 on a socket
    // error.
    int SendFrame(const uint8_t* payload, int length, int flags = 0);
    // Appends one frame holding the payload to frames, so that several go out
    // in one SendFrames; false (nothing appended) for a payload no frame holds.
    static bool AppendFrame(std::vector<uint8_t>& frames, const uint8_t* payload, int length);
    // Sends frames built with AppendFrame in one write: the bytes sent, -1 on
    // a socket error.
    int SendFrames(const std::vector<uint8_t>& frames);
    // The payload length of the next whole frame, moved to the start of
    // buffer; 0 when none arrived in time; -2 on a socket error or a closed
    // link.
    int ReceiveFrame(uint8_t* buffer, int capacity, uint32_t timeoutMs, int expectedCommand = 0);
    // The same without the copy: payload points at the frame's payload in the
    // received bytes, valid until the next receive, Flush or Close.
    int ReceiveFrameInPlace(const uint8_t*& payload, int capacity, uint32_t timeoutMs);
    // The next whole frame already received, without reading the link: as
    // ReceiveFrameInPlace, 0 when none is whole.
    int TakeReceivedFrame(const uint8_t*& payload, int capacity);
    // One read of up to length bytes: the count, 0 when nothing arrived in
    // time (or a log-on wait was cancelled), -1 on a socket error or a closed
    // link. The text log-on reads with it.
    int ReceiveRaw(uint8_t* buffer, int length, uint32_t timeoutMs);
    // Drops everything received and not yet taken, so a new request starts
    // from a clean receive state. The link is read only when something can
    // be waiting there: not while every request sent on it has had its whole
    // reply taken (see ReplyTaken).
    void Flush();
    // The caller has taken the whole reply to the request it sent last: the
    // unit owes nothing more for it. Only then may the next Flush skip its
    // read; once a request went out while the one before was still owed (a
    // time-out, a retry), a late reply can come at any time, and every Flush
    // of the link reads.
    void ReplyTaken();
    // Waits up to the time, pumping messages, until bytes are waiting to be
    // taken (reading them into the held bytes, where the next receive takes
    // them); true when some are, or the link closed.
    bool WaitForData(uint32_t timeoutMs);

    static bool IsFrameHeader(const uint8_t* data, int length);
    static int GetFrameLength(const uint8_t* data, int length);

    void Close();
    void CloseUnlessAccepted();
    bool IsConnected() const;

    // The unit as the operator knows it, for the call-back waits shown.
    void SetPeerName(const std::string& name) { m_peerName = name; }
    void SetTimeoutMultiplier(int multiplier) { m_multiplier = multiplier < 1 ? 1 : multiplier; }
    int TimeoutMultiplier() const { return m_multiplier; }
    // A flag, owned by the caller, that ends every wait of the socket (a
    // connect, a call-back, a read) as a time-out once it is set: how the
    // connect of a whole site is stopped at once. Null: none.
    void SetCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }
    bool Cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }
    // The error code of the last connect, listen or bind (kSocketOk, or
    // kSocketAddressInUse, ...).
    int EventError() const { return m_eventError; }
    ELogOnFailure LogOnFailure() const { return m_logOnFailure; }

    static std::string AddressText(uint32_t address);

private:
    bool AttemptLogOn(uint32_t address, uint16_t port, const std::string& userName, const std::string& password,
                      bool resetMode, uint32_t eventWait, bool listen);
    bool CreateAndConnect(const std::string& host, uint16_t port, uint16_t localPort, uint32_t eventWait);
    bool AcceptCallBack(uint16_t port, uint32_t expectedPeer);
    bool RunDialogue(const std::string& userName, const std::string& password, uint16_t port, int& newPort);
    CTcpSocket& Active() { return m_acceptedInUse ? m_accepted : m_socket; }
    // The waits of a connect, a call-back and the text log-on also end when
    // the program is asked to stop (ProgramStop.h), cancel flag or not; a
    // command's reply and the log-off are waited for as before.
    bool LogOnCancelled() const;
    // Notes why the log-on attempt failed; false.
    bool FailLogOn(ELogOnFailure why);
    ELogOnFailure ConnectFailure() const;
    // One read into the free end of the received bytes, waiting up to the
    // time for them: the count, 0 when nothing came, -1 on a socket error or
    // a closed link.
    int ReadReceived(uint32_t waitMs);
    // One read of the active link, waiting up to the time (0: none) and
    // counting the wait as reply wait: as CTcpSocket::Receive.
    int ReadLink(uint8_t* buffer, size_t length, uint32_t waitMs);
    void DropReceived() { m_begin = m_end = 0; }

    // What the link can still bring before the next request: unknown on a new
    // link (what the log-on left), nothing (settled), the reply to the last
    // request (owed), or, once a request went out while one was owed, late
    // replies at any time (unsure, for the rest of the link's life).
    enum class EReplyState { unknown, settled, owed, unsure };

    CTcpSocket m_socket;
    CTcpSocket m_accepted;
    bool m_acceptedInUse = false;
    // Set once a read or write found the link closed or failed; read by
    // IsConnected from other threads than the one using the link.
    std::atomic<bool> m_broken{false};
    EReplyState m_replyState = EReplyState::unknown;
    int m_eventError = 0;
    ELogOnFailure m_logOnFailure = ELogOnFailure::None;
    int m_multiplier = 1;
    const std::atomic<bool>* m_cancel = nullptr;
    std::string m_peerName;
    // Bytes received and not yet handed out, from m_begin to m_end: the rest
    // of a frame still arriving, and frames that came behind the one
    // returned. Reads land behind them directly; taking a frame moves
    // m_begin, so nothing is erased from the front. The room is not cleared
    // when it is made: only what a read brings is ever looked at.
    std::unique_ptr<uint8_t[]> m_received;
    size_t m_receivedSize = 0;
    size_t m_begin = 0;
    size_t m_end = 0;
    // Where SendFrame builds its frame, kept between sends.
    std::vector<uint8_t> m_sendBuffer;
};
