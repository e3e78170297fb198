#pragma once

#include "platform/DateTimeSpan.h"

#include <cstdint>
#include <string>
#include <vector>

// The unit's time-zone offset in minutes from its local time minus its
// universal time (in days): the difference in whole minutes, rounded to the
// nearest half hour with 5 minutes of slack (564 minutes give 9:00, 565 give
// 9:30). West of UTC rounds the same way as east, by the size of the offset.
int RoundZoneOffsetMinutes(double localMinusUniversalDays);

// "<id> (GMT +h:mm)" for a zone whose bias (universal minus local time, in
// minutes) is given; the sign shows also for offsets under one hour.
std::string FormatZoneText(const std::string& id, int32_t bias);

// The position at which a zone of this bias and id goes into a list kept in
// descending order of bias, equal biases by id without regard to case.
size_t ZoneInsertPosition(const std::vector<int32_t>& biases, const std::vector<std::string>& ids, int32_t bias,
                          const std::string& id);

// A difference of two date-time values (in days) as a span of whole seconds,
// rounded to the nearest second.
CDateTimeSpan SpanOfDays(double days);
// A span of whole minutes.
CDateTimeSpan SpanOfMinutes(int minutes);
