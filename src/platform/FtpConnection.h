#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CInternetFile;
class CInternetSession;

// A logged-on FTP connection on libcurl with a current folder. The control
// connection is kept between operations; while a file of it is open, every
// other operation fails with kInternetTransferInProgress.
class CFtpConnection {
public:
    CFtpConnection(const CInternetSession& session, std::string server, uint16_t port, std::string userName,
                   std::string password, bool passive);
    ~CFtpConnection();
    CFtpConnection(const CFtpConnection&) = delete;
    CFtpConnection& operator=(const CFtpConnection&) = delete;

    // Reaches the server and logs on (the log-on folder becomes current).
    bool LogOn(int& error);
    const std::string& GetServerName() const { return m_server; }
    uint16_t GetPort() const { return m_port; }
    bool IsPassive() const { return m_passive; }

    // An absolute folder, or one relative to the current folder.
    bool SetCurrentDirectory(const std::string& folder, int& error);
    const std::string& GetCurrentDirectory() const { return m_folder; }
    // Opens a file of the current folder for reading, binary, fresh from
    // the server.
    std::unique_ptr<CInternetFile> OpenFile(const std::string& name, int& error);
    // Writes the data, in pieces of at most 4096 bytes, to a temporary name
    // in the current folder and renames it to the name once all of it is
    // there; a failed upload leaves a file already under the name as it was.
    bool PutFile(const std::string& name, const uint8_t* data, size_t length, int& error);
    bool Remove(const std::string& name, int& error);

    // The name a file is written under before it takes its own.
    static std::string TemporaryName(const std::string& name);

private:
    // A new easy handle for the URL with the connection's log-on and
    // time-outs; null when libcurl has none.
    void* Prepare(const std::string& folder, const std::string& name) const;
    std::string Url(const std::string& folder, const std::string& name) const;
    bool Busy(int& error) const;
    int Perform(void* easy) const;

    const CInternetSession& m_session;
    std::string m_server;
    uint16_t m_port;
    std::string m_userName;
    std::string m_password;
    bool m_passive;
    std::string m_folder;    // empty: the log-on folder
    void* m_share = nullptr; // the connection cache of every handle
    std::shared_ptr<std::atomic<bool>> m_fileOpen = std::make_shared<std::atomic<bool>>(false);
};
