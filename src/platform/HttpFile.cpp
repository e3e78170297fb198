/*
 * Runs one HTTP GET through a libcurl easy handle that lives only for the length of the send.
 * Headers gathered beforehand go out with the request, and the response headers and body are
 * collected whole in memory. Reading lines afterwards only moves a position through that stored
 * body, so it follows a successful send and never waits for the network.
 */
#include "platform/HttpFile.h"

#include "platform/InternetSession.h"
#include "platform/NoCase.h"
#include "platform/Timeouts.h"

#include <curl/curl.h>

namespace {

// A request that takes longer than this in all has failed.
constexpr uint32_t kRequestMs = 60000;

// libcurl takes any return value other than the number of bytes offered as a write error and ends
// the transfer, so the full count goes back.
size_t Append(char* data, size_t size, size_t count, void* text)
{
    static_cast<std::string*>(text)->append(data, size * count);
    return size * count;
}

std::string HeaderName(const std::string& line)
{
    return line.substr(0, line.find(':'));
}

} // namespace

CHttpFile::CHttpFile(std::string url, std::string userName, std::string password, std::string agent,
                     uint32_t connectTimeoutMs)
    : m_url(std::move(url))
    , m_userName(std::move(userName))
    , m_password(std::move(password))
    , m_agent(std::move(agent))
    , m_connectTimeout(connectTimeoutMs)
{
}

void CHttpFile::AddRequestHeadersIfNew(const std::string& headers)
{
    size_t start = 0;
    while (start < headers.size()) {
        size_t end = headers.find("\r\n", start);
        if (end == std::string::npos)
            end = headers.size();
        const std::string line = headers.substr(start, end - start);
        // After a last line without CR LF this lands beyond the end of the text, which ends the
        // loop.
        start = end + 2;
        if (line.find(':') == std::string::npos)
            continue;
        bool present = false;
        // Names are compared without regard to case, also against lines added earlier in this
        // call, so the first of two equal names wins.
        for (const std::string& header : m_headers)
            present = present || EqualNoCase(HeaderName(header), HeaderName(line));
        if (!present)
            m_headers.push_back(line);
    }
}

bool CHttpFile::SendRequest(int& error)
{
    // Clearing the old response lets the same object be sent again without mixing two answers.
    m_status = 0;
    m_rawHeaders.clear();
    m_body.clear();
    m_read = 0;
    CURL* easy = curl_easy_init();
    if (!easy) {
        error = kInternetFailed;
        return false;
    }
    // libcurl keeps only a pointer to this list, so it is freed after the transfer is over.
    curl_slist* headers = nullptr;
    for (const std::string& header : m_headers)
        headers = curl_slist_append(headers, header.c_str());
    curl_easy_setopt(easy, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, m_agent.c_str());
    if (!m_userName.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, m_userName.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, m_password.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connectTimeout));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(ScaledTimeout(kRequestMs)));
    // Keeps libcurl from using signals for its time-outs, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Append);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &m_rawHeaders);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &m_body);
    const CURLcode result = curl_easy_perform(easy);
    // An answer such as 404 also counts as success here; the caller tells it apart by the status
    // code.
    if (result == CURLE_OK)
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &m_status);
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    error = CInternetSession::ErrorFromCurl(result);
    return result == CURLE_OK;
}

bool CHttpFile::ReadString(std::string& line, size_t maxLength)
{
    line.clear();
    if (m_read >= m_body.size())
        return false;
    size_t end = m_body.find('\n', m_read);
    const size_t stop = end == std::string::npos ? m_body.size() : end;
    // With the body "abcdef\r\n" and maxLength 4, the first call gives "abcd" and the second takes
    // "ef\r", steps over the LF and drops the CR, giving "ef".
    const size_t length = std::min(stop - m_read, maxLength);
    line = m_body.substr(m_read, length);
    m_read += length;
    if (m_read == stop && end != std::string::npos)
        ++m_read;
    // The position is past stop only when an LF was consumed, so a CR at the very end of a body
    // without LF is kept.
    if (!line.empty() && line.back() == '\r' && m_read > stop)
        line.pop_back();
    return true;
}
