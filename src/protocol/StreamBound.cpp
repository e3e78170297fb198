/*
 * Works out how long a stream may run from its start tick, its grace time and the bytes received
 * so far, so the limit grows as data arrives.
 */
#include "protocol/StreamBound.h"

#include "platform/Tick.h"
#include "platform/Timeouts.h"

#include <algorithm>

void CStreamBound::Start(uint32_t graceMs, int multiplier)
{
    m_start = GetTickCount();
    m_grace = graceMs;
    // At least 1, because RateText divides by it.
    m_multiplier = std::max(multiplier, 1);
}

uint32_t CStreamBound::LimitMs(uint64_t received) const
{
    // With multiplier 2, 10240 bytes earn 10240 * 1000 * 2 / 1024 = 20000 ms.
    const uint64_t earned = received * 1000 * static_cast<uint64_t>(m_multiplier) / kMinimumRate;
    const uint64_t whole = std::min<uint64_t>(m_grace + earned, 0x7FFFFFFF);
    return ScaledTimeout(static_cast<uint32_t>(whole));
}

bool CStreamBound::Passed(uint64_t received) const
{
    return ElapsedMs() >= LimitMs(received);
}

uint32_t CStreamBound::ElapsedMs() const
{
    return TicksSince(m_start);
}

std::string CStreamBound::RateText() const
{
    return std::to_string(kMinimumRate / static_cast<uint32_t>(m_multiplier)) + " bytes a second";
}
