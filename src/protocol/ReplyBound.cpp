#include "protocol/ReplyBound.h"

#include "platform/Tick.h"
#include "platform/Timeouts.h"

#include <algorithm>
#include <cstdio>

CReplyBound::CReplyBound(uint32_t timeoutMs, int multiplier)
    : m_start(GetTickCount())
{
    // The whole bound is scaled at once: scaling each read's time-out keeps
    // a floor that, multiplied, would make a shortened bound long again.
    const uint64_t whole = static_cast<uint64_t>(std::max<uint32_t>(timeoutMs, 1)) * kReadTimeOuts;
    const uint64_t scaled =
        static_cast<uint64_t>(ScaledTimeout(static_cast<uint32_t>(std::min<uint64_t>(whole, UINT32_MAX)))) *
        static_cast<uint64_t>(std::max(multiplier, 1));
    m_limit = static_cast<uint32_t>(std::min<uint64_t>(scaled, 0x7FFFFFFF));
}

bool CReplyBound::Passed() const
{
    return TicksSince(m_start) >= m_limit;
}

std::string CReplyBound::LimitText() const
{
    return SecondsText(m_limit);
}

std::string SecondsText(uint32_t milliseconds)
{
    char text[32];
    if (milliseconds % 1000 == 0)
        std::snprintf(text, sizeof text, "%u s", milliseconds / 1000);
    else
        std::snprintf(text, sizeof text, "%.1f s", milliseconds / 1000.0);
    return text;
}
