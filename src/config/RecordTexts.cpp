/*
 * Turns days, time spans, durations and camera numbers into the texts shown in list cells. The
 * functions keep no state; the camera texts ask the site model for names and fall back to the
 * number.
 */
#include "config/RecordTexts.h"

#include "site/model/SystemData.h"

#include <cstdio>

namespace {

// Formats with two values can leave out c: snprintf ignores surplus arguments. Text beyond 31
// characters is cut.
std::string Format(const char* format, int a, int b, int c = 0)
{
    char text[32];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

} // namespace

std::string DayCodeText(int day)
{
    static const char* const kDays[] = {"Sunday", "Monday",   "Tuesday",  "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Weekdays", "Weekends",  "Everyday"};
    return day >= 0 && day < 10 ? kDays[day] : "Day???";
}

std::string HoursMinutesText(const CDateTimeSpan& span)
{
    return Format("%02d:%02d", span.GetHours(), span.GetMinutes());
}

std::string MinutesSecondsText(const CDateTimeSpan& span)
{
    return Format("%02d:%02d", span.GetMinutes(), span.GetSeconds());
}

std::string HoursMinutesSecondsText(const CDateTimeSpan& span)
{
    return Format("%02d:%02d:%02d", span.GetHours(), span.GetMinutes(), span.GetSeconds());
}

std::string DurationText(int seconds)
{
    std::string text;
    // The larger parts stay even when the smaller are zero: 3600 gives "1h 0m 0s", 59 gives "59s".
    if (seconds >= 3600)
        text += std::to_string(seconds / 3600) + "h ";
    if (seconds >= 60)
        text += std::to_string(seconds % 3600 / 60) + "m ";
    return text + std::to_string(seconds % 60) + "s";
}

std::string CameraNumberText(const CSystemData* system, int unit, uint32_t number)
{
    if (number == 0)
        return "All Cameras";
    std::string name;
    if (system)
        system->GetCameraNameByNumber(unit, static_cast<int>(number), name);
    // Without a system, or with an empty name, camera 7 reads "Camera 7".
    return name.empty() ? "Camera " + std::to_string(number) : name;
}

std::string CameraListText(const CSystemData* system, int unit, const std::vector<uint32_t>& cameras)
{
    std::string text;
    for (uint32_t camera : cameras)
        text += (text.empty() ? "" : "; ") + CameraNumberText(system, unit, camera);
    return text;
}
