/*
 * Derives the times of a history request: its end, its image interval, the start of a follow-up
 * pass, and a start read from digits. Seconds are added to a CDateTime as fractions of a day.
 */
#include "viewcore/movie/HistoryRequest.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSecondDays = 1.0 / 86400.0;

// A two- or four-digit part of the text, -1 when it is missing or not digits.
int Part(const std::string& text, size_t at, size_t width)
{
    if (at + width > text.size())
        return -1;
    int value = 0;
    for (size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

CDateTime RequestEnd(const SHistoryRequest& request)
{
    if (request.bEndTime)
        return request.End;
    // Integer division drops the part second: 1500 ms adds one second.
    return request.Start + (request.DurationMs / 1000) * kSecondDays;
}

int RequestInterval(const SHistoryRequest& request)
{
    return request.bFrequency ? std::max(0, request.FrequencyMs - 20) : 0;
}

void RestartStart(const CDateTime& restart, int restartMilliseconds, CDateTime& start, int& milliseconds)
{
    const int total = restartMilliseconds + 10;
    // 995 ms becomes 1005, so one second is carried and 5 ms remain.
    start = restart + (total / 1000) * kSecondDays;
    milliseconds = total % 1000;
}

std::optional<CDateTime> ParseCommandLineStart(const std::string& text)
{
    const int year = Part(text, 0, 4);
    const int month = Part(text, 4, 2);
    const int day = Part(text, 6, 2);
    const int hour = Part(text, 8, 2);
    const int minute = Part(text, 10, 2);
    const int second = Part(text, 12, 2);
    // Part's -1 lies below each lower bound, so a missing or non-digit part fails here too.
    if (year < 2000 || year > 2050 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    CDateTime time;
    // The day test lets 31 through for every month; a nonzero result here refuses the text as
    // well.
    if (time.SetDateTime(year, month, day, hour, minute, second) != 0)
        return std::nullopt;
    return time;
}

CDateTime OnDay(const CDateTime& day, const CDateTime& time)
{
    return CDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), time.GetHour(), time.GetMinute(), time.GetSecond());
}
