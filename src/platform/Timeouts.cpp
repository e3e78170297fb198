#include "platform/Timeouts.h"

#include <cstdlib>

namespace {

// A shortened wait never drops below this (or the wait itself, when shorter):
// a loaded test machine can hold a reply back that long.
constexpr uint32_t kShortestScaled = 400;

uint32_t Percent()
{
    const char* text = std::getenv("KELMVIEW_TIMEOUT_PERCENT");
    if (!text || !*text)
        return 100;
    const long value = std::strtol(text, nullptr, 10);
    return value < 1 ? 1 : (value > 100 ? 100 : static_cast<uint32_t>(value));
}

} // namespace

uint32_t ScaledTimeout(uint32_t milliseconds)
{
    static const uint32_t percent = Percent();
    if (milliseconds == 0)
        return 0;
    const uint64_t scaled = static_cast<uint64_t>(milliseconds) * percent / 100;
    const uint64_t floor = milliseconds < kShortestScaled ? milliseconds : kShortestScaled;
    return static_cast<uint32_t>(scaled < floor ? floor : scaled);
}
