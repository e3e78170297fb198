/*
 * Prepares libcurl for the process and opens FTP and HTTP connections that share one agent and
 * connect time-out. Connections keep a reference to the session, so it must outlive them. An FTP
 * connection is handed out only after a successful log-on, while an HTTP one is made without
 * contacting the server. Results from libcurl are reduced here to the few error numbers that
 * callers act on.
 */
#include "platform/InternetSession.h"

#include "platform/FtpConnection.h"
#include "platform/HttpConnection.h"

#include <curl/curl.h>

#include <mutex>

namespace {

// libcurl is set up once for the process and left set up: its clean-up is
// not safe while other threads may still use it.
bool GlobalInit()
{
    // Threads arriving during the first set-up wait for it and then see the same result; a failure
    // is not tried again.
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

} // namespace

CInternetSession::CInternetSession(std::string agent)
    : m_agent(std::move(agent))
    , m_open(GlobalInit())
{
}

CInternetSession::~CInternetSession() = default;

std::unique_ptr<CFtpConnection> CInternetSession::GetFtpConnection(const std::string& server,
                                                                   const std::string& userName,
                                                                   const std::string& password, uint16_t port,
                                                                   bool passive, int& error) const
{
    // Covers the return for a session that is not open, where no log-on gets to set the error.
    error = kInternetFailed;
    if (!m_open)
        return nullptr;
    // Port 0 stands for the usual FTP port, 21.
    auto connection =
        std::make_unique<CFtpConnection>(*this, server, port == 0 ? 21 : port, userName, password, passive);
    if (!connection->LogOn(error))
        return nullptr;
    return connection;
}

std::unique_ptr<CHttpConnection> CInternetSession::GetHttpConnection(const std::string& server, uint16_t port,
                                                                     const std::string& userName,
                                                                     const std::string& password) const
{
    if (!m_open)
        return nullptr;
    // Port 0 stands for the usual HTTP port, 80.
    return std::make_unique<CHttpConnection>(*this, server, port == 0 ? 80 : port, userName, password);
}

int CInternetSession::ErrorFromCurl(int curlCode)
{
    // The parameter is a plain int so that the header does without libcurl's own.
    switch (curlCode) {
    case CURLE_OK:
        return kInternetOk;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return kInternetCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
        return kInternetTimeout;
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return kInternetConnectionAborted;
    case CURLE_RECV_ERROR:
        return kInternetConnectionReset;
    // From here on the server was reached but refused or failed a step, which tells these cases
    // apart from a lost link.
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_QUOTE_ERROR:
    case CURLE_UPLOAD_FAILED:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_COULDNT_USE_REST:
        return kInternetExtendedError;
    default:
        return kInternetFailed;
    }
}
