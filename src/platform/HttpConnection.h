#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CHttpFile;
class CInternetSession;

// The HTTP server of one host and port, on libcurl. It holds no link of its
// own: each request opens (or reuses) one.
class CHttpConnection {
public:
    CHttpConnection(const CInternetSession& session, std::string server, uint16_t port, std::string userName,
                    std::string password);

    const std::string& GetServerName() const { return m_server; }
    uint16_t GetPort() const { return m_port; }
    // A GET request for the object (path and query, already escaped), not
    // sent yet. Redirects are not followed.
    std::unique_ptr<CHttpFile> OpenRequest(const std::string& object) const;

private:
    const CInternetSession& m_session;
    std::string m_server;
    uint16_t m_port;
    std::string m_userName;
    std::string m_password;
};
