/*
 * Wraps one IPv4 TCP descriptor whose waits go through poll, apart from the timed read that sleeps
 * in recv. A client calls Create, Connect and, while that is pending, WaitConnected; a server
 * calls Create, Listen and Accept, which fills a second socket object. Failures pass through
 * SetError, which keeps the raw errno and its classified code together. Sends and plain reads pass
 * MSG_DONTWAIT, so they return at once even after ReceiveWaiting has made the descriptor blocking.
 */
#include "platform/TcpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

namespace {

int Classify(int error)
{
    switch (error) {
    case 0:
        return kSocketOk;
    // Where the two names share one value, a second case label would not compile, hence the guard.
    case EAGAIN:
#if EAGAIN != EWOULDBLOCK
    case EWOULDBLOCK:
#endif
    case EINPROGRESS:
        return kSocketWouldBlock;
    case EADDRINUSE:
        return kSocketAddressInUse;
    default:
        return kSocketFailed;
    }
}

bool MakeAddress(const std::string& host, uint16_t port, sockaddr_in& address)
{
    address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // inet_pton takes only dotted IPv4 text; a host name fails here and is never looked up.
    return inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1;
}

// Returns the ready event bits, 0 when the time ran out, or a negative value with errno set. The
// bits can include POLLERR and POLLHUP, which poll reports without being asked.
int PollOne(int fd, short events, uint32_t milliseconds)
{
    pollfd entry{fd, events, 0};
    int result;
    do {
        result = ::poll(&entry, 1, static_cast<int>(milliseconds));
    } while (result < 0 && errno == EINTR);
    return result > 0 ? entry.revents : result;
}

} // namespace

CTcpSocket::~CTcpSocket()
{
    Close();
}

// The source is left closed with its read mode reset, so it can be created again and its
// destructor closes nothing.
CTcpSocket::CTcpSocket(CTcpSocket&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_lastError(other.m_lastError)
    , m_lastErrno(other.m_lastErrno)
    , m_waitsInRead(std::exchange(other.m_waitsInRead, false))
    , m_readTimeout(std::exchange(other.m_readTimeout, 0))
{
}

CTcpSocket& CTcpSocket::operator=(CTcpSocket&& other) noexcept
{
    // Without this check a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_lastError = other.m_lastError;
        m_lastErrno = other.m_lastErrno;
        m_waitsInRead = std::exchange(other.m_waitsInRead, false);
        m_readTimeout = std::exchange(other.m_readTimeout, 0);
    }
    return *this;
}

std::string CTcpSocket::LocalBindAddress()
{
    const char* address = std::getenv("KELMVIEW_BIND_ADDRESS");
    return address && *address ? address : "0.0.0.0";
}

void CTcpSocket::SetError(int error)
{
    m_lastErrno = error;
    m_lastError = Classify(error);
}

bool CTcpSocket::Create(uint16_t localPort)
{
    return Create(localPort, LocalBindAddress());
}

bool CTcpSocket::Create(uint16_t localPort, const std::string& bindAddress)
{
    Close();
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        SetError(errno);
        return false;
    }
    const int on = 1;
    // A listening port must be reusable at once after a previous run.
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address;
    if (!MakeAddress(bindAddress, localPort, address)) {
        // Malformed address text sets no errno, so a code is supplied.
        SetError(EINVAL);
        Close();
        return false;
    }
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        SetError(error);
        return false;
    }
    SetError(0);
    return true;
}

void CTcpSocket::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // Both describe the descriptor just closed; the next one starts out non-blocking with no read
    // time-out.
    m_waitsInRead = false;
    m_readTimeout = 0;
}

int CTcpSocket::Connect(const std::string& host, uint16_t port)
{
    sockaddr_in address;
    if (m_fd < 0 || !MakeAddress(host, port, address)) {
        SetError(m_fd < 0 ? EBADF : EINVAL);
        return m_lastError;
    }
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        SetError(0);
        return kSocketOk;
    }
    // On a non-blocking socket the usual outcome is EINPROGRESS, which becomes kSocketWouldBlock
    // and is followed up with WaitConnected.
    SetError(errno);
    return m_lastError;
}

int CTcpSocket::WaitConnected(uint32_t milliseconds)
{
    if (m_fd < 0) {
        SetError(EBADF);
        return m_lastError;
    }
    const int events = PollOne(m_fd, POLLOUT, milliseconds);
    if (events < 0) {
        SetError(errno);
        return m_lastError;
    }
    // A time-out returns without touching the stored error.
    if (events == 0)
        return kSocketWouldBlock;
    // The socket turns writable when a connect fails as well as when it succeeds; SO_ERROR tells
    // which. A refused connect gives ECONNREFUSED and so kSocketFailed.
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size);
    SetError(error);
    // A failed connect never reads as "still pending".
    return error == 0 ? kSocketOk : (m_lastError == kSocketWouldBlock ? kSocketFailed : m_lastError);
}

bool CTcpSocket::Listen(int backlog)
{
    if (m_fd < 0 || ::listen(m_fd, backlog) != 0) {
        SetError(m_fd < 0 ? EBADF : errno);
        return false;
    }
    return true;
}

int CTcpSocket::Accept(CTcpSocket& client, uint32_t milliseconds)
{
    if (m_fd < 0) {
        SetError(EBADF);
        return m_lastError;
    }
    const int events = PollOne(m_fd, POLLIN, milliseconds);
    if (events <= 0) {
        if (events < 0)
            SetError(errno);
        return events == 0 ? kSocketWouldBlock : m_lastError;
    }
    // The accepted descriptor does not inherit the listener's non-blocking flag on Linux, so it is
    // asked for here.
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        SetError(errno);
        return m_lastError;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Closed only once a new connection is in hand, so a time-out or failure leaves the client's
    // old one alone.
    client.Close();
    client.m_fd = fd;
    client.SetError(0);
    return kSocketOk;
}

int CTcpSocket::Send(const void* data, size_t length, uint32_t milliseconds)
{
    if (m_fd < 0) {
        SetError(EBADF);
        return -1;
    }
    const char* bytes = static_cast<const char*>(data);
    size_t sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of a SIGPIPE that
        // could end the process.
        const ssize_t n = ::send(m_fd, bytes + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && Classify(errno) == kSocketWouldBlock) {
            // The time bounds each wait for room, not the whole send: with 30000 ms, a slow peer
            // that keeps draining data can hold the call longer.
            const int events = PollOne(m_fd, POLLOUT, milliseconds);
            if (events > 0 && !(events & (POLLERR | POLLHUP)))
                continue;
            // No room in time becomes ETIMEDOUT, a failed poll keeps its errno, and an error or
            // hang-up becomes EPIPE. Some bytes may already have gone out when -1 is returned.
            SetError(events == 0 ? ETIMEDOUT : (events < 0 ? errno : EPIPE));
            return -1;
        }
        SetError(n < 0 ? errno : EPIPE);
        return -1;
    }
    SetError(0);
    return static_cast<int>(sent);
}

int CTcpSocket::Receive(void* buffer, size_t length)
{
    return ReceiveWith(buffer, length, MSG_DONTWAIT);
}

int CTcpSocket::ReceiveWaiting(void* buffer, size_t length, uint32_t milliseconds)
{
    // A zero SO_RCVTIMEO means no limit, so a wait of 0 must take the non-waiting path. A closed
    // socket goes there too and gets EBADF.
    if (m_fd < 0 || milliseconds == 0)
        return Receive(buffer, length);
    if (!m_waitsInRead) {
        const int flags = ::fcntl(m_fd, F_GETFL);
        if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            SetError(errno);
            return -1;
        }
        m_waitsInRead = true;
    }
    if (milliseconds != m_readTimeout) {
        // 2500 ms becomes 2 s and 500000 microseconds.
        const timeval limit{static_cast<time_t>(milliseconds / 1000),
                            static_cast<suseconds_t>(milliseconds % 1000 * 1000)};
        if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0) {
            SetError(errno);
            return -1;
        }
        m_readTimeout = milliseconds;
    }
    // Without MSG_DONTWAIT recv sleeps until data, a close or the time-out, which arrives as
    // EAGAIN and so as kSocketWouldBlock.
    return ReceiveWith(buffer, length, 0);
}

int CTcpSocket::ReceiveWith(void* buffer, size_t length, int flags)
{
    if (m_fd < 0) {
        SetError(EBADF);
        return -1;
    }
    ssize_t n;
    do {
        n = ::recv(m_fd, buffer, length, flags);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        SetError(errno);
        return -1;
    }
    SetError(0);
    return static_cast<int>(n);
}

bool CTcpSocket::WaitReadable(uint32_t milliseconds)
{
    // A hang-up or socket error also counts as readable; the following read reports it.
    return m_fd >= 0 && PollOne(m_fd, POLLIN, milliseconds) > 0;
}

uint16_t CTcpSocket::LocalPort() const
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    // After a bind to port 0 this yields the port the system picked.
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 0;
    return ntohs(address.sin_port);
}

uint32_t CTcpSocket::PeerAddress() const
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (m_fd < 0 || ::getpeername(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        address.sin_family != AF_INET)
        return 0;
    // Octets 10, 1, 2, 3 become 0x0A010203.
    return ntohl(address.sin_addr.s_addr);
}
