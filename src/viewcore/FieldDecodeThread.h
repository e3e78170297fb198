#pragma once

#include "viewcore/FieldDecoder.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

class CViewWorker;

// A field decoder with a thread of its own, so that a frame's second field
// decodes while the caller decodes the first. The thread starts with the
// first field handed over and ends with the object.
class CFieldDecodeThread {
public:
    CFieldDecodeThread();
    ~CFieldDecodeThread();
    CFieldDecodeThread(const CFieldDecodeThread&) = delete;
    CFieldDecodeThread& operator=(const CFieldDecodeThread&) = delete;

    // Decodes the field behind the headers (CFieldDecoder::DecodeField);
    // the bytes stay the caller's and must live until Wait returns.
    void Start(const uint8_t* headers, const uint8_t* field, size_t size);
    // The result of the decode started last; false when none was started.
    bool Wait();
    // The decoded picture, once Wait has returned.
    const CFieldDecoder& Decoder() const { return m_decoder; }

private:
    void Run();

    CFieldDecoder m_decoder;
    std::mutex m_lock;
    std::condition_variable m_changed;
    const uint8_t* m_headers = nullptr;
    const uint8_t* m_field = nullptr;
    size_t m_size = 0;
    bool m_pending = false; // handed over, not yet decoded
    bool m_busy = false;    // started and not yet waited for
    bool m_result = false;
    bool m_stopping = false;
    std::unique_ptr<CViewWorker> m_thread;
};
