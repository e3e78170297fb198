#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Error codes reported by CTcpSocket. The two the program acts on keep the
// numbers the unit protocol's callers test for.
enum SocketError : int {
    kSocketOk = 0,
    kSocketWouldBlock = 10035,
    kSocketAddressInUse = 10048,
    kSocketFailed = -1, // any other failure; LastErrno tells which
};

// An IPv4 stream socket that never blocks past a bound: its calls return at
// once, waited on with poll, except ReceiveWaiting, which sleeps in the read
// itself up to its time.
class CTcpSocket {
public:
    CTcpSocket() = default;
    ~CTcpSocket();
    CTcpSocket(const CTcpSocket&) = delete;
    CTcpSocket& operator=(const CTcpSocket&) = delete;
    CTcpSocket(CTcpSocket&& other) noexcept;
    CTcpSocket& operator=(CTcpSocket&& other) noexcept;

    // The local address Create binds to: the setting KELMVIEW_BIND_ADDRESS
    // when set (the tests keep their links on one loopback address), else
    // "0.0.0.0", any.
    static std::string LocalBindAddress();

    // Creates the socket and binds it to the local port (0: any port).
    bool Create(uint16_t localPort = 0);
    // The same, bound to the given local address instead.
    bool Create(uint16_t localPort, const std::string& bindAddress);
    bool IsOpen() const { return m_fd >= 0; }
    void Close();

    // Starts a connect. kSocketOk when connected at once, kSocketWouldBlock
    // while it is under way, else the failure.
    int Connect(const std::string& host, uint16_t port);
    // Waits up to the time for a pending connect: kSocketOk once connected,
    // kSocketWouldBlock while still pending, else the failure.
    int WaitConnected(uint32_t milliseconds);

    bool Listen(int backlog);
    // Waits up to the time for an incoming connection and accepts it into
    // client: kSocketOk, kSocketWouldBlock when none came, or the failure.
    int Accept(CTcpSocket& client, uint32_t milliseconds);

    // Sends every byte, waiting for room up to the time-out between pieces.
    // Returns the count sent, or -1 on a failure.
    int Send(const void* data, size_t length, uint32_t milliseconds = 30000);
    // One read without waiting: the bytes read, 0 when the peer closed the
    // connection, -1 with LastError() kSocketWouldBlock when nothing waits,
    // or -1 on a failure.
    int Receive(void* buffer, size_t length);
    // Waits up to the time for data (or a close) and reads it in the same
    // call, where Receive after WaitReadable takes two: as Receive, with
    // kSocketWouldBlock when nothing came in time. The first such wait puts
    // the socket in blocking mode with a read time-out; every other call still
    // returns at once.
    int ReceiveWaiting(void* buffer, size_t length, uint32_t milliseconds);
    // Waits up to the time for data (or a close) to read.
    bool WaitReadable(uint32_t milliseconds);

    int LastError() const { return m_lastError; }
    int LastErrno() const { return m_lastErrno; }
    uint16_t LocalPort() const;
    // The IPv4 address of the connected peer (first octet in the top byte),
    // 0 when there is none.
    uint32_t PeerAddress() const;
    int Handle() const { return m_fd; }

private:
    void SetError(int error);
    int ReceiveWith(void* buffer, size_t length, int flags);

    int m_fd = -1;
    int m_lastError = kSocketOk;
    int m_lastErrno = 0;
    // Set once ReceiveWaiting took the socket out of non-blocking mode; the
    // read time-out it set last, so that an unchanged one is not set again.
    bool m_waitsInRead = false;
    uint32_t m_readTimeout = 0;
};
