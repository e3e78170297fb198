/*
 * Turns the text of the reconnect options into a wait and a yes or no.
 */
#include "site/comms/ReconnectOptions.h"

#include "site/settings/OptionNumber.h"

#include <climits>

namespace {

constexpr uint32_t kNegativeReconnectDelayMs = 60000;

} // namespace

uint32_t SReconnectTime::ManagerDelayMs() const
{
    if (!given)
        return 0;
    if (seconds < 0)
        return kNegativeReconnectDelayMs;
    // INT_MAX / 1000 is 2147483: that many seconds still multiply to 2147483000 ms, and 2147484
    // gives INT_MAX instead of overflowing.
    return seconds > INT_MAX / 1000 ? uint32_t(INT_MAX) : uint32_t(seconds) * 1000;
}

SReconnectTime ParseReconnectTime(const std::string& option)
{
    return SReconnectTime{!option.empty(), OptionNumber(option)};
}

bool ParseReconnect(const std::string& option)
{
    return OptionNumber(option) != 0;
}
