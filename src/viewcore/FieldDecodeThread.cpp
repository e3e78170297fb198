/*
 * Decodes one field at a time on a worker thread, with one mutex and one condition variable
 * serving both directions. Start sets m_pending, which wakes Run; Run clears it, which wakes Wait.
 * There is room for one field only, so each Start needs its Wait before the next.
 */
#include "viewcore/FieldDecodeThread.h"

#include "viewcore/ViewWorker.h"

CFieldDecodeThread::CFieldDecodeThread() = default;

CFieldDecodeThread::~CFieldDecodeThread()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.reset();
}

void CFieldDecodeThread::Start(const uint8_t* headers, const uint8_t* field, size_t size)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_headers = headers;
        m_field = field;
        m_size = size;
        m_pending = true;
        m_busy = true;
    }
    if (!m_thread)
        m_thread = std::make_unique<CViewWorker>([this] { Run(); });
    m_changed.notify_all();
}

bool CFieldDecodeThread::Wait()
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_busy)
        return false;
    m_changed.wait(lock, [this] { return !m_pending; });
    // Another Wait without a new Start then returns false, not the old result.
    m_busy = false;
    return m_result;
}

void CFieldDecodeThread::Run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_pending || m_stopping; });
        // Testing m_pending, not m_stopping, lets a field already handed over be decoded before
        // the loop ends.
        if (!m_pending)
            return;
        const uint8_t* headers = m_headers;
        const uint8_t* field = m_field;
        const size_t size = m_size;
        lock.unlock();
        const bool result = m_decoder.DecodeField(headers, field, size);
        lock.lock();
        m_result = result;
        m_pending = false;
        m_changed.notify_all();
    }
}
