/*
 * Builds the full http URL for an object and hands it to a request together with the log-on and
 * the session's agent and connect time-out, without any network traffic yet.
 */
#include "platform/HttpConnection.h"

#include "platform/HttpFile.h"
#include "platform/InternetSession.h"

CHttpConnection::CHttpConnection(const CInternetSession& session, std::string server, uint16_t port,
                                 std::string userName, std::string password)
    : m_session(session)
    , m_server(std::move(server))
    , m_port(port)
    , m_userName(std::move(userName))
    , m_password(std::move(password))
{
}

std::unique_ptr<CHttpFile> CHttpConnection::OpenRequest(const std::string& object) const
{
    // "index.htm" becomes "/index.htm", and an empty object becomes the root "/".
    const std::string path = object.empty() || object[0] != '/' ? "/" + object : object;
    return std::make_unique<CHttpFile>("http://" + m_server + ":" + std::to_string(m_port) + path, m_userName,
                                       m_password, m_session.Agent(), m_session.ConnectTimeout());
}
