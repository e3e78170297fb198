/*
 * Runs an AVI writer on a thread of its own, fed through a ring of frame slots. The composing
 * thread fills the slot from Next and then calls Submit, after which Run writes it and frees it.
 * Stop lets the queue drain and joins the thread, so Close and Abandon have the writer to
 * themselves.
 */
#include "viewcore/avi/AVIEncodeQueue.h"

#include "viewcore/avi/AVIFile.h"

CAVIEncodeQueue::CAVIEncodeQueue(std::unique_ptr<CAVIFile> writer)
    : m_writer(std::move(writer))
    , m_thread([this] { Run(); })
{
}

CAVIEncodeQueue::~CAVIEncodeQueue()
{
    Stop();
}

SAVIQueuedFrame& CAVIEncodeQueue::Next()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_queued < kSlots; });
    // With m_head 2 and one slot queued this is slot 0. If the encoder finishes meanwhile, head 0
    // and none queued still name slot 0.
    return m_slots[(m_head + m_queued) % kSlots];
}

void CAVIEncodeQueue::Submit()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_queued;
    }
    m_changed.notify_all();
}

void CAVIEncodeQueue::Run()
{
    for (;;) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_queued > 0 || m_stopping; });
        // Stopping ends the loop only once the queue is empty.
        if (m_queued == 0)
            return;
        // The slot stays counted as queued while it is encoded, so that the
        // composing thread does not write into it.
        SAVIQueuedFrame& frame = m_slots[m_head];
        lock.unlock();
        m_writer->AddPixels(frame.pixels.data(), frame.width, frame.height, frame.time, frame.milliseconds,
                            frame.framePeriodMs);
        lock.lock();
        m_head = (m_head + 1) % kSlots;
        --m_queued;
        lock.unlock();
        m_changed.notify_all();
    }
}

void CAVIEncodeQueue::Stop()
{
    // Already joined, as when the destructor follows Close.
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool CAVIEncodeQueue::Close(std::string& error)
{
    Stop();
    const bool ok = m_writer->Close();
    error = ok ? std::string() : m_writer->LastError();
    return ok;
}

void CAVIEncodeQueue::Abandon()
{
    Stop();
    m_writer->Abandon();
}
