#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One HTTP request and, once sent, its whole response.
class CHttpFile {
public:
    CHttpFile(std::string url, std::string userName, std::string password, std::string agent,
              uint32_t connectTimeoutMs);

    // Adds each "Name: value" line of the text (lines end with CR LF) whose
    // name is not among the request's headers yet.
    void AddRequestHeadersIfNew(const std::string& headers);
    // Sends the request and reads the response: false, with the error
    // number, when no response came.
    bool SendRequest(int& error);
    long QueryStatusCode() const { return m_status; }
    const std::string& RawHeaders() const { return m_rawHeaders; }
    // The next line of the body, without its line end, cut to at most
    // maxLength characters (the rest comes as the next line); false at the
    // end.
    bool ReadString(std::string& line, size_t maxLength);
    const std::string& Url() const { return m_url; }

private:
    std::string m_url;
    std::string m_userName;
    std::string m_password;
    std::string m_agent;
    uint32_t m_connectTimeout;
    std::vector<std::string> m_headers;
    long m_status = 0;
    std::string m_rawHeaders;
    std::string m_body;
    size_t m_read = 0;
};
