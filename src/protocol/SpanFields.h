#pragma once

#include "platform/DateTimeSpan.h"

class CFieldReader;
class CFieldWriter;

// Durations and times of day in recording records travel as BCD2 fields of
// their components: minutes and seconds, or hours, minutes and seconds.
bool ReadMinutesSeconds(CFieldReader& reader, CDateTimeSpan& span);
bool ReadHoursMinutesSeconds(CFieldReader& reader, CDateTimeSpan& span);
// Hours and minutes: the times of day of a timed schedule.
bool ReadHoursMinutes(CFieldReader& reader, CDateTimeSpan& span);

void WriteMinutesSeconds(CFieldWriter& writer, const CDateTimeSpan& span);
void WriteHoursMinutesSeconds(CFieldWriter& writer, const CDateTimeSpan& span);
void WriteHoursMinutes(CFieldWriter& writer, const CDateTimeSpan& span);
