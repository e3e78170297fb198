#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

// The faults the simulated unit injects, from the --fault switches.
//
// Numbered faults name the N-th reply frame or request frame, counted from 1
// over the whole run of the program, across connections. Log-on texts and
// the relay log-on frames are not counted. Each numbered fault therefore
// strikes exactly once: a client that retries or reconnects gets a sound
// answer the next time.
class CFaultPlan {
public:
    // Adds one switch value ("split=4", "join", "wrong-code=2" ...).
    bool Add(const std::string& fault, std::string& error);

    size_t SplitChunk() const { return m_splitChunk; }
    bool Join() const { return m_join; }
    uint32_t DelayMs() const { return m_delayMs; }

    // Counts the next request (reply) frame and returns its number.
    uint64_t NextRequest() { return ++m_requests; }
    uint64_t NextReply() { return ++m_replies; }

    bool DropAfter(uint64_t request) const { return request != 0 && m_dropAfter.count(request) != 0; }
    // drop-after=0: true for the first log-on only.
    bool DropAfterLogOn() { return m_dropAfter.count(0) != 0 && !m_droppedAtLogOn.exchange(true); }
    bool WrongCode(uint64_t reply) const { return m_wrongCode.count(reply) != 0; }
    bool Truncate(uint64_t reply) const { return m_truncate.count(reply) != 0; }
    bool BadLength(uint64_t reply) const { return m_badLength.count(reply) != 0; }
    bool Garbage(uint64_t reply) const { return m_garbage.count(reply) != 0; }
    bool Junk(uint64_t reply) const { return m_junk.count(reply) != 0; }
    // Stream blocks follow one another for ever, past the end of the file.
    bool EndlessStream() const { return m_endlessStream; }
    // Stream blocks carry no data, say more follows and never end.
    bool EmptyBlocks() const { return m_emptyBlocks; }
    // Stream blocks go out one at a time, this long apart (0: as the window
    // allows).
    uint32_t BlockPaceMs() const { return m_blockPaceMs; }
    // An abort is neither answered nor heeded: a stream goes on.
    bool IgnoreAbort() const { return m_ignoreAbort; }
    // Block N of every stream carries the number of the block before it.
    bool RepeatBlock(uint32_t block) const { return m_repeatBlock.count(block) != 0; }
    // The reply to a request of the code never ends: its frames come again
    // and again with status 8 (more follows) until the link closes.
    bool EndlessMore(uint8_t code) const { return m_endlessMore.count(code) != 0; }
    // What the unit announces as the size of every file (0x40, 0x7A, 0x7B)
    // instead of its real one, when set; garbled: a size field that is not
    // a decimal number.
    const std::optional<uint64_t>& AnnouncedSize() const { return m_announcedSize; }
    bool GarbledSize() const { return m_garbledSize; }
    // Every connection is taken and then never answered: a unit that hangs.
    bool Stall() const { return m_stall; }
    // Every connection is closed at once, before the log-on: a unit that
    // refuses the site's log-on.
    bool RefuseLogOn() const { return m_refuseLogOn; }

private:
    size_t m_splitChunk = 0;
    bool m_join = false;
    bool m_endlessStream = false;
    bool m_emptyBlocks = false;
    bool m_ignoreAbort = false;
    uint32_t m_blockPaceMs = 0;
    bool m_stall = false;
    bool m_refuseLogOn = false;
    bool m_garbledSize = false;
    std::optional<uint64_t> m_announcedSize;
    std::set<uint8_t> m_endlessMore;
    uint32_t m_delayMs = 0;
    std::set<uint64_t> m_dropAfter;
    std::set<uint64_t> m_wrongCode;
    std::set<uint64_t> m_truncate;
    std::set<uint64_t> m_badLength;
    std::set<uint64_t> m_garbage;
    std::set<uint64_t> m_junk;
    std::set<uint64_t> m_repeatBlock;
    std::atomic<uint64_t> m_requests{0};
    std::atomic<uint64_t> m_replies{0};
    std::atomic<bool> m_droppedAtLogOn{false};
};
