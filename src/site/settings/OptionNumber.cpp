/*
 * Turns text into an int that is clamped, not wrapped.
 */
#include "site/settings/OptionNumber.h"

#include <climits>
#include <cstdlib>

int OptionNumber(const std::string& text)
{
    const char* start = text.c_str();
    while (*start == ' ' || *start == '\t')
        ++start;
    char* end = nullptr;
    // Parsed in 64 bits so that 3000000000 is still seen as too large and clamped.
    const long long value = std::strtoll(start, &end, 10);
    if (end == start)
        return 0;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}
