/*
 * Lets a caller pull a download at its own pace from libcurl, which pushes data. Each read drives
 * the multi handle until enough bytes are buffered or the transfer ends; the callback fills the
 * buffer meanwhile and pauses the transfer when too much is waiting. Network progress is made only
 * inside a read.
 */
#include "platform/InternetFile.h"

#include "platform/InternetSession.h"
#include "platform/MessagePump.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

namespace {

// What may wait for the caller before the transfer pauses.
constexpr size_t kHighWater = 1 << 20;
constexpr int kPollMs = 50;

} // namespace

CInternetFile::CInternetFile(void* easy, std::shared_ptr<std::atomic<bool>> busy)
    : m_easy(easy)
    , m_busy(std::move(busy))
{
    CURL* handle = static_cast<CURL*>(m_easy);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CInternetFile::OnData);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    m_multi = curl_multi_init();
    if (!m_multi || curl_multi_add_handle(static_cast<CURLM*>(m_multi), handle) != CURLM_OK) {
        // A failed set-up is kept as a finished transfer with an error, so the first read reports
        // it.
        m_done = true;
        m_error = kInternetFailed;
    }
}

CInternetFile::~CInternetFile()
{
    Close();
}

void CInternetFile::Close()
{
    if (m_multi) {
        // The easy handle has to leave the multi handle before either is freed.
        if (m_easy)
            curl_multi_remove_handle(static_cast<CURLM*>(m_multi), static_cast<CURL*>(m_easy));
        curl_multi_cleanup(static_cast<CURLM*>(m_multi));
        m_multi = nullptr;
    }
    if (m_easy) {
        curl_easy_cleanup(static_cast<CURL*>(m_easy));
        m_easy = nullptr;
    }
    if (m_busy)
        *m_busy = false;
    m_done = true;
}

size_t CInternetFile::OnData(char* data, size_t size, size_t count, void* self)
{
    CInternetFile& file = *static_cast<CInternetFile*>(self);
    const size_t bytes = size * count;
    // libcurl keeps the refused block and delivers it again after the pause. The test comes before
    // the insert, so the buffer can pass the mark by up to one block.
    if (file.Available() >= kHighWater) {
        file.m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    file.m_pending.insert(file.m_pending.end(), data, data + bytes);
    return bytes;
}

void CInternetFile::TakeResult()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(static_cast<CURLM*>(m_multi), &left)) {
        if (message->msg == CURLMSG_DONE) {
            m_done = true;
            m_error = CInternetSession::ErrorFromCurl(message->data.result);
        }
    }
}

int CInternetFile::Read(uint8_t* buffer, size_t size)
{
    while (Available() < size && !m_done && m_multi) {
        // Taken bytes are dropped only once they make up half the buffer: with 600 of 1000 taken,
        // 400 are moved. This keeps small reads from shifting the whole buffer each time.
        if (m_offset > 0 && m_offset >= m_pending.size() / 2) {
            m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(m_offset));
            m_offset = 0;
        }
        if (m_paused) {
            // Cleared before resuming, because curl_easy_pause may itself call OnData, which can
            // set it again.
            m_paused = false;
            curl_easy_pause(static_cast<CURL*>(m_easy), CURLPAUSE_CONT);
        }
        int running = 0;
        if (curl_multi_perform(static_cast<CURLM*>(m_multi), &running) != CURLM_OK) {
            m_done = true;
            m_error = kInternetFailed;
            break;
        }
        TakeResult();
        if (!m_done && Available() < size) {
            // The poll lasts at most kPollMs, so messages are still handled while the server is
            // silent.
            PumpMessages();
            curl_multi_poll(static_cast<CURLM*>(m_multi), nullptr, 0, kPollMs, nullptr);
        }
    }
    if (m_error != kInternetOk)
        return -1;
    const size_t n = std::min(size, Available());
    if (n > 0)
        std::memcpy(buffer, m_pending.data() + m_offset, n);
    m_offset += n;
    return static_cast<int>(n);
}
