#pragma once

#include "platform/DateTime.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CAVIFile;

// One frame waiting for the encoder: 0x00RRGGBB pixels, top row first, in a
// block kept from one frame to the next, and where it goes in the movie.
struct SAVIQueuedFrame {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    CDateTime time;
    int32_t milliseconds = 0;
    int32_t framePeriodMs = -1;
};

// Hands composed frames to an AVI writer on a thread of its own, so that the
// encoder works while the next frame is decoded and composed. A few frame
// blocks go round between the composing thread and the encoder; the
// composing thread waits only when all of them are queued. The writer's own
// rules (size, repeats, splitting, failure) apply as they would on the
// caller's thread.
class CAVIEncodeQueue {
public:
    static constexpr size_t kSlots = 3;

    explicit CAVIEncodeQueue(std::unique_ptr<CAVIFile> writer);
    // Writes what is queued, then ends the thread; the writer is closed by
    // its own destructor.
    ~CAVIEncodeQueue();
    CAVIEncodeQueue(const CAVIEncodeQueue&) = delete;
    CAVIEncodeQueue& operator=(const CAVIEncodeQueue&) = delete;

    // The block to compose the next frame into (composing thread); waits
    // while every block is queued. Submit queues it.
    SAVIQueuedFrame& Next();
    void Submit();

    // Waits until every queued frame is written and ends the thread; then
    // closes the writer (Close) or drops its unfinished file (Abandon).
    // false and the reason when the writer failed at any point.
    bool Close(std::string& error);
    void Abandon();

private:
    void Run();
    void Stop();

    std::unique_ptr<CAVIFile> m_writer;
    std::array<SAVIQueuedFrame, kSlots> m_slots;
    std::mutex m_lock;
    std::condition_variable m_changed;
    size_t m_head = 0;   // next slot the encoder takes
    size_t m_queued = 0; // slots waiting for the encoder or in its hands
    bool m_stopping = false;
    // Last: it starts once everything it uses is made.
    std::jthread m_thread;
};
