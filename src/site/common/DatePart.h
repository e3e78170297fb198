#pragma once

#include "platform/DateTime.h"

// The date of a date-time at 00:00:00; an invalid value stays invalid.
CDateTime DatePart(const CDateTime& when);
