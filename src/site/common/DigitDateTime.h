#pragma once

#include "platform/DateTime.h"

#include <string>

// The value of count decimal digits from text[from] on, which the caller has
// checked are digits.
inline int DigitsValue(const std::string& text, size_t from, size_t count)
{
    int value = 0;
    for (size_t i = from; i < from + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// Reads a date-time written as fourteen digits, year, month, day, hour,
// minute and second ("20060817123000"); anything may follow them. False,
// leaving the date-time untouched, unless the fields make a real date and
// time from the year 1900 on.
bool ParseDigitDateTime(const std::string& text, CDateTime& dateTime);
