#pragma once

#include "platform/DateTimeSpan.h"

#include <cstdint>
#include <string>
#include <vector>

class CSystemData;

// The cell texts the recording and register pages share.

// "Sunday" to "Saturday" for 0-6, "Weekdays" 7, "Weekends" 8, "Everyday" 9,
// "Day???" for any other code.
std::string DayCodeText(int day);
// "%02d:%02d" of the span's hours and minutes.
std::string HoursMinutesText(const CDateTimeSpan& span);
// "%02d:%02d" of the span's minutes and seconds.
std::string MinutesSecondsText(const CDateTimeSpan& span);
// "%02d:%02d:%02d" of the span's hours, minutes and seconds.
std::string HoursMinutesSecondsText(const CDateTimeSpan& span);
// "1h 2m 5s": hours from one hour, minutes from one minute, seconds always.
std::string DurationText(int seconds);
// The cameras' names in list order joined by "; ", 0 reading "All Cameras".
std::string CameraListText(const CSystemData* system, int unit, const std::vector<uint32_t>& cameras);
// "All Cameras" for 0, else the site model's name of the unit's camera.
std::string CameraNumberText(const CSystemData* system, int unit, uint32_t number);
