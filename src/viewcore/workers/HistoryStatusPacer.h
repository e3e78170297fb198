#pragma once

#include <cstdint>

// Paces the history worker's "Frame Status" texts: the first at once, then
// at most one each kInterval milliseconds, so that a fast pass spends its
// time on the frames rather than on texts nobody can read.
class CHistoryStatusPacer {
public:
    static constexpr uint32_t kInterval = 200;

    explicit CHistoryStatusPacer(uint32_t now)
        : m_last(now)
    {
    }

    // A text may be shown at tick now; when it may, the interval starts anew.
    bool Due(uint32_t now)
    {
        if (m_first || now - m_last >= kInterval) {
            m_first = false;
            m_last = now;
            return true;
        }
        return false;
    }

private:
    uint32_t m_last;
    bool m_first = true;
};
