#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CFtpConnection;
class CHttpConnection;

// The error numbers the callers of the FTP and HTTP operations act on.
enum EInternetError : int {
    kInternetOk = 0,
    kInternetTimeout = 12002,
    kInternetExtendedError = 12003, // the server refused the step
    kInternetFailed = 12004,        // any other failure
    kInternetCannotConnect = 12029,
    kInternetConnectionAborted = 12030,
    kInternetConnectionReset = 12031,
    kInternetTransferInProgress = 12110,
};

// The program's Internet session on libcurl: its user agent and connect
// time-out, handed to every FTP and HTTP connection opened from it.
class CInternetSession {
public:
    explicit CInternetSession(std::string agent);
    ~CInternetSession();
    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;

    // False when libcurl could not be set up; the session then opens nothing.
    bool IsOpen() const { return m_open; }
    const std::string& Agent() const { return m_agent; }
    void SetConnectTimeout(uint32_t milliseconds) { m_connectTimeout = milliseconds; }
    uint32_t ConnectTimeout() const { return m_connectTimeout; }

    // Logs on to the FTP server: the connection, or null with error set.
    std::unique_ptr<CFtpConnection> GetFtpConnection(const std::string& server, const std::string& userName,
                                                     const std::string& password, uint16_t port, bool passive,
                                                     int& error) const;
    std::unique_ptr<CHttpConnection> GetHttpConnection(const std::string& server, uint16_t port,
                                                       const std::string& userName = {},
                                                       const std::string& password = {}) const;

    // The error number of a libcurl result.
    static int ErrorFromCurl(int curlCode);

private:
    std::string m_agent;
    uint32_t m_connectTimeout = 15000;
    bool m_open = false;
};
