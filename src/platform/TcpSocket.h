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

// A non-blocking IPv4 stream socket waited on with poll.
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

    int m_fd = -1;
    int m_lastError = kSocketOk;
    int m_lastErrno = 0;
};
