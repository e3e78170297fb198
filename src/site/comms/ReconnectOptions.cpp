#include "site/comms/ReconnectOptions.h"

#include <climits>
#include <cstdlib>

namespace {

constexpr uint32_t kNegativeReconnectDelayMs = 60000;

int ReconnectNumber(const std::string& text)
{
    const char* start = text.c_str();
    while (*start == ' ' || *start == '\t')
        ++start;
    char* end = nullptr;
    const long long value = std::strtoll(start, &end, 10);
    if (end == start)
        return 0;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

uint32_t SReconnectTime::ManagerDelayMs() const
{
    if (!given)
        return 0;
    if (seconds < 0)
        return kNegativeReconnectDelayMs;
    return seconds > INT_MAX / 1000 ? uint32_t(INT_MAX) : uint32_t(seconds) * 1000;
}

SReconnectTime ParseReconnectTime(const std::string& option)
{
    return SReconnectTime{!option.empty(), ReconnectNumber(option)};
}

bool ParseReconnect(const std::string& option)
{
    return ReconnectNumber(option) != 0;
}
