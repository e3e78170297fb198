#pragma once

#include <cstdint>
#include <string>

// How long a file stream may take in all. Each block refreshes the stream's
// idle time, so a unit that sends empty or tiny blocks often enough would
// hold the transfer, and the command lock, for as long as it liked. The
// stream gets its read time-out for the first bytes and then as long again
// as the bytes that came take at kMinimumRate: a stream slower than that on
// average is stopped, and one that keeps the rate ends within its size at
// that rate. Started when the request goes out; the whole bound is scaled
// at once, as the reply bound is.
class CStreamBound {
public:
    // Bytes a second, on a link of multiplier 1: far below any link a unit
    // is reached over, far above a unit that only pretends to send.
    static constexpr uint32_t kMinimumRate = 1024;

    // graceMs: the stream's read time-out; multiplier: the link's time-out
    // multiplier, which slows the rate it must keep.
    void Start(uint32_t graceMs, int multiplier);

    // The stream has taken longer than received bytes allow.
    bool Passed(uint64_t received) const;
    uint32_t ElapsedMs() const;
    // The rate as the operator reads it: "1024 bytes a second".
    std::string RateText() const;

private:
    uint32_t LimitMs(uint64_t received) const;

    uint32_t m_start = 0;
    uint32_t m_grace = 0;
    int m_multiplier = 1;
};
