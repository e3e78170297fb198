// cgi requests to a unit over its HTTP connection.
#include "site/comms/Comms.h"

#include "platform/HttpConnection.h"
#include "platform/HttpFile.h"

#include <cctype>
#include <cstdio>

namespace {

constexpr size_t kLineLength = 1023;
const char kRequestHeaders[] = "Accept: text/*\r\nUser-Agent: KelmView\r\n";

std::string EscapeValue(const std::string& value)
{
    // Upper-case digits indexed by the high and then the low half of a byte, so a space (0x20)
    // becomes "%20" and a slash (0x2F) "%2F".
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : value) {
        // The unsigned form is needed twice: isalnum is undefined for negative char values, and
        // the shift and mask below must give an index from 0 to 15.
        const unsigned char byte = static_cast<unsigned char>(c);
        // The 0x80 bound keeps a locale that counts high bytes as letters from letting them
        // through unescaped.
        if (std::isalnum(byte) && byte < 0x80) {
            escaped += c;
        } else {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0x0F];
        }
    }
    return escaped;
}

// Builds the object from its path and query values, each value escaped.
std::string ObjectWithQuery(const std::string& path, const std::vector<std::pair<std::string, std::string>>& values)
{
    // Names go in as given and only the values are escaped, so callers must pass names that need
    // no escaping.
    std::string object = path;
    for (size_t i = 0; i < values.size(); ++i)
        object += (i == 0 ? "?" : "&") + values[i].first + "=" + EscapeValue(values[i].second);
    return object;
}

} // namespace

// Escapes an object that is already put together, keeping its path and its "&" and first "="
// separators: "/a?x=b c&y" becomes "/a?x=b%20c&y". Not to be applied twice, since a "%" already
// there is escaped again and "%20" turns into "%2520".
std::string CComms::EscapeQuery(const std::string& object)
{
    const size_t mark = object.find('?');
    if (mark == std::string::npos)
        return object;
    std::string escaped = object.substr(0, mark + 1);
    size_t start = mark + 1;
    // Equality is allowed so that an empty last piece, as after a closing "&", still gets its
    // pass; start then moves beyond the size and the loop ends.
    while (start <= object.size()) {
        size_t end = object.find('&', start);
        if (end == std::string::npos)
            end = object.size();
        const std::string pair = object.substr(start, end - start);
        // Only the first "=" separates name from value; a later one belongs to the value and
        // becomes "%3D".
        const size_t equals = pair.find('=');
        if (equals == std::string::npos)
            escaped += EscapeValue(pair);
        else
            escaped += EscapeValue(pair.substr(0, equals)) + "=" + EscapeValue(pair.substr(equals + 1));
        if (end < object.size())
            escaped += '&';
        start = end + 1;
    }
    return escaped;
}

void CComms::AttachHTTPConnection(int unitIndex, std::unique_ptr<CHttpConnection> connection)
{
    if (unitIndex < 0)
        return;
    // Growing the list leaves empty slots for lower unit numbers, which SendRequest treats as
    // units without a connection.
    if (m_http.size() <= static_cast<size_t>(unitIndex))
        m_http.resize(static_cast<size_t>(unitIndex) + 1);
    m_http[static_cast<size_t>(unitIndex)] = std::move(connection);
}

std::unique_ptr<CHttpFile> CComms::SendHTTPRequest(int unitIndex, const std::string& object, int* error)
{
    // Callers hand in raw text here. CopyFile and DeleteFile go round this step because
    // ObjectWithQuery has escaped their values already.
    return SendRequest(unitIndex, EscapeQuery(object), error);
}

std::unique_ptr<CHttpFile> CComms::SendRequest(int unitIndex, const std::string& object, int* error)
{
    // Cleared before the early returns, so a null result with error still 0 can mean that nothing
    // was sent at all.
    if (error)
        *error = 0;
    if (!m_connectAllowed.IsSet())
        return nullptr;
    if (unitIndex < 0 || static_cast<size_t>(unitIndex) >= m_http.size() || !m_http[static_cast<size_t>(unitIndex)])
        return nullptr;
    std::unique_ptr<CHttpFile> request = m_http[static_cast<size_t>(unitIndex)]->OpenRequest(object);
    request->AddRequestHeadersIfNew(kRequestHeaders);
    int failure = 0;
    if (!request->SendRequest(failure)) {
        std::fprintf(stderr, "HTTP request %s failed: error %d\n", object.c_str(), failure);
        if (error)
            *error = failure;
        return nullptr;
    }
    return request;
}

bool CComms::RunCgi(int unitIndex, const std::string& object, bool readAnswer)
{
    // The result tells only whether the request was sent; what the unit answers is not looked at.
    std::unique_ptr<CHttpFile> request = SendRequest(unitIndex, object, nullptr);
    if (!request)
        return false;
    std::string line;
    // Reads the answer to its end and drops it, each line overwriting the one before.
    while (readAnswer && request->ReadString(line, kLineLength)) {
    }
    return true;
}

bool CComms::CopyFile(int unitIndex, const std::string& from, const std::string& to)
{
    return RunCgi(unitIndex, ObjectWithQuery("/cgi-bin/copyfile.cgi", {{"from", from}, {"to", to}}), true);
}

bool CComms::DeleteFile(int unitIndex, const std::string& fileName, const std::string* root)
{
    QueryValues values = {{"filename", fileName}};
    // A root that is given but empty is still sent, as "root=", which differs from leaving it out.
    if (root)
        values.emplace_back("root", *root);
    return RunCgi(unitIndex, ObjectWithQuery("/cgi-bin/delfile.cgi", values), true);
}

bool CComms::SendCommand(int unitIndex, const std::string& object)
{
    // The answer is not read: the request object is destroyed as soon as the sending has
    // succeeded.
    return RunCgi(unitIndex, EscapeQuery(object), false);
}
