#pragma once

#include <cstdint>
#include <string>

// How long one reply may take in all, however many frames it has. Each read
// of a reply waits up to its command's time-out; a unit that keeps sending
// "more follows" (status 8) meets every one of them and would hold the
// command, and every command queued behind it, for as long as it sends.
// Started when the request goes out, before the time-outs are scaled.
class CReplyBound {
public:
    // A reply may take this many of its command's read time-outs: the
    // slowest reply of a sound unit (a flash commit, a history search) takes
    // a few of them.
    static constexpr uint32_t kReadTimeOuts = 12;

    // timeoutMs: the command's read time-out; multiplier: the link's
    // time-out multiplier, which every read of the link is waited with.
    CReplyBound(uint32_t timeoutMs, int multiplier);

    bool Passed() const;
    uint32_t LimitMs() const { return m_limit; }
    // The limit as the operator reads it: "60 s", "1.2 s".
    std::string LimitText() const;

private:
    uint32_t m_start;
    uint32_t m_limit;
};

// A time as the operator reads it: "60 s", "1.2 s".
std::string SecondsText(uint32_t milliseconds);
