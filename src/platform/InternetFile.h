#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A file being read from an FTP server, piece by piece as the caller asks:
// the transfer runs on libcurl's multi interface and pauses while the
// caller has a good deal of it still to take.
class CInternetFile {
public:
    // Takes over the prepared easy handle (a void* to keep libcurl out of
    // this header) and starts the transfer. busy is cleared when the file
    // closes.
    CInternetFile(void* easy, std::shared_ptr<std::atomic<bool>> busy);
    ~CInternetFile();
    CInternetFile(const CInternetFile&) = delete;
    CInternetFile& operator=(const CInternetFile&) = delete;

    // Up to size bytes: the count, 0 at the end of the file, -1 on a failure
    // (Error() tells which).
    int Read(uint8_t* buffer, size_t size);
    int Error() const { return m_error; }
    void Close();

private:
    static size_t OnData(char* data, size_t size, size_t count, void* self);
    void TakeResult();
    size_t Available() const { return m_pending.size() - m_offset; }

    void* m_easy = nullptr;
    void* m_multi = nullptr;
    std::shared_ptr<std::atomic<bool>> m_busy;
    std::vector<uint8_t> m_pending;
    size_t m_offset = 0;
    bool m_paused = false;
    bool m_done = false;
    int m_error = 0;
};
