/*
 * Runs FTP operations through libcurl, each on a new handle that Prepare sets up and the operation
 * completes with its own options. Perform runs and frees that handle, except in OpenFile, which
 * passes it to the file object. What lasts between operations is the current folder in m_folder,
 * which goes into each URL, and the connection cache in m_share. While the flag m_fileOpen is set,
 * Busy turns new operations away. Uploads go to a temporary name first and are renamed at the end.
 */
#include "platform/FtpConnection.h"

#include "platform/InternetFile.h"
#include "platform/InternetSession.h"
#include "platform/Timeouts.h"

#include <curl/curl.h>

#include <algorithm>
#include <vector>

namespace {

constexpr size_t kPiece = 4096;
// A transfer that moves less than a byte a second for this long has failed.
constexpr uint32_t kStallMs = 30000;

std::string Escaped(const std::string& text)
{
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    if (!escaped)
        return {};
    std::string result = escaped;
    curl_free(escaped);
    return result;
}

// The folder as a URL path: "%2F" marks an absolute one (libcurl's form),
// each name is escaped and followed by "/".
std::string FolderPath(const std::string& folder)
{
    // The folder "/clips/day 1" becomes "%2Fclips/day%201/". Empty pieces from leading, doubled or
    // trailing separators are dropped, so "a//b/" gives "a/b/".
    std::string path = !folder.empty() && (folder[0] == '/' || folder[0] == '\\') ? "%2F" : "";
    size_t start = 0;
    while (start <= folder.size()) {
        size_t end = folder.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = folder.size();
        if (end > start)
            path += Escaped(folder.substr(start, end - start)) + "/";
        start = end + 1;
    }
    return path;
}

std::string Joined(const std::string& current, const std::string& folder)
{
    // An absolute folder replaces the current one, and an empty one leads back to the folder the
    // log-on gives; "b" within "a" becomes "a/b".
    if (folder.empty() || folder[0] == '/' || folder[0] == '\\' || current.empty())
        return folder;
    return current + (current.back() == '/' ? "" : "/") + folder;
}

struct SUpload {
    const uint8_t* data;
    size_t length;
    size_t done = 0;
};

size_t ReadUpload(char* buffer, size_t size, size_t count, void* context)
{
    SUpload& upload = *static_cast<SUpload*>(context);
    const size_t n = std::min({size * count, kPiece, upload.length - upload.done});
    std::copy_n(upload.data + upload.done, n, buffer);
    // done drives the next piece and is also what PutFile compares with the full length. Once all
    // is sent, n is 0, which tells libcurl the upload is over.
    upload.done += n;
    return n;
}

// A name that would end the command line it is sent in.
bool BreaksCommand(const std::string& name)
{
    return name.find_first_of("\r\n") != std::string::npos || name.find('\0') != std::string::npos;
}

size_t Discard(char*, size_t size, size_t count, void*)
{
    // Claiming fewer bytes than were offered would make libcurl abort the transfer.
    return size * count;
}

} // namespace

CFtpConnection::CFtpConnection(const CInternetSession& session, std::string server, uint16_t port, std::string userName,
                               std::string password, bool passive)
    : m_session(session)
    , m_server(std::move(server))
    , m_port(port)
    , m_userName(std::move(userName))
    , m_password(std::move(password))
    , m_passive(passive)
{
    // The handles are short-lived, so the shared cache is what lets the next one reuse a logged-on
    // connection. No lock callbacks are set, so one object must not be used from two threads at
    // once. Without a share, operations still work but connect anew.
    CURLSH* share = curl_share_init();
    if (share)
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    m_share = share;
}

CFtpConnection::~CFtpConnection()
{
    // The share must be free of handles by now: Perform has cleaned up its own, and OpenFile takes
    // its handle off the share.
    if (m_share)
        curl_share_cleanup(static_cast<CURLSH*>(m_share));
}

std::string CFtpConnection::TemporaryName(const std::string& name)
{
    return name + ".kvpart";
}

std::string CFtpConnection::Url(const std::string& folder, const std::string& name) const
{
    return "ftp://" + m_server + ":" + std::to_string(m_port) + "/" + FolderPath(folder) + Escaped(name);
}

void* CFtpConnection::Prepare(const std::string& folder, const std::string& name) const
{
    CURL* easy = curl_easy_init();
    if (!easy)
        return nullptr;
    // libcurl copies string options, so the temporary URL may go once the call returns.
    curl_easy_setopt(easy, CURLOPT_URL, Url(folder, name).c_str());
    curl_easy_setopt(easy, CURLOPT_USERNAME, m_userName.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, m_password.c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, m_session.Agent().c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_session.ConnectTimeout()));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // A scaled time below 1000 ms would divide to 0, which turns the stall check off, so at least
    // one second is kept.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(std::max<uint32_t>(1, ScaledTimeout(kStallMs) / 1000)));
    // The whole path is entered with one CWD. The rename and delete commands give bare file names
    // and rely on the server being in that folder when they run.
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    // libcurl uses passive mode by default; "-" selects active mode with this machine's usual
    // address.
    if (!m_passive)
        curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");
    if (m_share)
        curl_easy_setopt(easy, CURLOPT_SHARE, static_cast<CURLSH*>(m_share));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
    return easy;
}

bool CFtpConnection::Busy(int& error) const
{
    if (!*m_fileOpen)
        return false;
    error = kInternetTransferInProgress;
    return true;
}

// Takes over the handle, which must not be used afterwards. Command lists and upload data set on
// it are not copied, so callers keep them alive until this returns.
int CFtpConnection::Perform(void* easy) const
{
    const CURLcode result = curl_easy_perform(static_cast<CURL*>(easy));
    curl_easy_cleanup(static_cast<CURL*>(easy));
    return CInternetSession::ErrorFromCurl(result);
}

bool CFtpConnection::LogOn(int& error)
{
    return SetCurrentDirectory(m_folder, error);
}

bool CFtpConnection::SetCurrentDirectory(const std::string& folder, int& error)
{
    if (Busy(error))
        return false;
    const std::string target = Joined(m_folder, folder);
    void* easy = Prepare(target, {});
    if (!easy) {
        error = kInternetFailed;
        return false;
    }
    // Without a body libcurl changes into the folder and stops there.
    curl_easy_setopt(static_cast<CURL*>(easy), CURLOPT_NOBODY, 1L);
    error = Perform(easy);
    if (error != kInternetOk)
        return false;
    // Stored only after the server accepted the folder, so a refused change leaves later transfers
    // where they were.
    m_folder = target;
    return true;
}

std::unique_ptr<CInternetFile> CFtpConnection::OpenFile(const std::string& name, int& error)
{
    if (Busy(error))
        return nullptr;
    void* easy = Prepare(m_folder, name);
    if (!easy) {
        error = kInternetFailed;
        return nullptr;
    }
    curl_easy_setopt(static_cast<CURL*>(easy), CURLOPT_TRANSFERTEXT, 0L);
    // The file may outlive this connection, so it keeps no part of it.
    curl_easy_setopt(static_cast<CURL*>(easy), CURLOPT_SHARE, static_cast<CURLSH*>(nullptr));
    *m_fileOpen = true;
    auto file = std::make_unique<CInternetFile>(easy, m_fileOpen);
    error = file->Error();
    if (error != kInternetOk)
        return nullptr;
    return file;
}

// Other readers of the folder do not see a half-written file under its final name, since the data
// arrives under the temporary one.
bool CFtpConnection::PutFile(const std::string& name, const uint8_t* data, size_t length, int& error)
{
    if (Busy(error))
        return false;
    if (BreaksCommand(name)) {
        error = kInternetFailed;
        return false;
    }
    const std::string temporary = TemporaryName(name);
    void* easy = Prepare(m_folder, temporary);
    if (!easy) {
        error = kInternetFailed;
        return false;
    }
    CURL* handle = static_cast<CURL*>(easy);
    SUpload upload{data, length};
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &ReadUpload);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(length));
    // The rename runs only after the upload succeeded.
    const std::string from = "RNFR " + temporary;
    const std::string to = "RNTO " + name;
    // The order counts: RNFR names the file that the RNTO right after it renames. A refused
    // command makes the whole operation fail.
    curl_slist* after = curl_slist_append(nullptr, from.c_str());
    after = curl_slist_append(after, to.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTQUOTE, after);
    error = Perform(easy);
    curl_slist_free_all(after);
    // Success also requires that all bytes were handed over; a shorter upload is reported as
    // kInternetFailed.
    if (error == kInternetOk && upload.done == length)
        return true;
    if (error == kInternetOk)
        error = kInternetFailed;
    // The clean-up gets its own error variable, so that the caller sees why the upload failed and
    // not how the removal went.
    int ignored = 0;
    Remove(temporary, ignored);
    return false;
}

bool CFtpConnection::Remove(const std::string& name, int& error)
{
    if (Busy(error))
        return false;
    if (BreaksCommand(name)) {
        error = kInternetFailed;
        return false;
    }
    // With no file name the URL means the folder itself; NOBODY then spares its listing, and DELE
    // runs once the folder is entered.
    void* easy = Prepare(m_folder, {});
    if (!easy) {
        error = kInternetFailed;
        return false;
    }
    const std::string command = "DELE " + name;
    curl_slist* commands = curl_slist_append(nullptr, command.c_str());
    curl_easy_setopt(static_cast<CURL*>(easy), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(static_cast<CURL*>(easy), CURLOPT_POSTQUOTE, commands);
    error = Perform(easy);
    curl_slist_free_all(commands);
    return error == kInternetOk;
}
