#pragma once

#include "platform/DateTime.h"

#include <string>

// Reads a date-time written as fourteen digits, year, month, day, hour,
// minute and second ("20060817123000"); anything may follow them. False,
// leaving the date-time untouched, unless the fields make a real date and
// time from the year 1900 on.
bool ParseDigitDateTime(const std::string& text, CDateTime& dateTime);
