#pragma once

#include "platform/DateTime.h"

// The date-times the tests' units and replies record: a day of March 2024
// at an hour.
inline CDateTime At(int day, int hour, int minute = 0, int second = 0)
{
    return CDateTime(2024, 3, day, hour, minute, second);
}
