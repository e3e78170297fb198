/*
 * Converts between calendar dates and a count of days with a fraction. SetDateTime checks the
 * fields and builds the number through DaysFromCivil; Split takes it apart again through
 * CivilFromDays, and the getters and Format read from that. Unix times differ from it only by
 * kEpochOffset and the factor of 86400 seconds a day, with no time zone applied.
 */
#include "platform/DateTime.h"

#include <cmath>
#include <ctime>

namespace {

// Days from 1970-01-01 for a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so that a leap day falls at the end of its year; January and
    // February belong to the year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0: 1 March gives (153 * 0 + 2) / 5 + 1 - 1 = 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the calendar year that DaysFromCivil took them out of.
    year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Needs a month from 1 to 12; SetDateTime tests the month before it calls this.
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// 1899-12-30 is day 0 of the stored value; it lies 25569 days before 1970-01-01.
constexpr int64_t kEpochOffset = 25569;

} // namespace

int CDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        m_days = 0.0;
        m_status = invalid;
        return 1;
    }
    // For 1 January 1970 at 12:00 this is 0 + 25569 days, and 43200 / 86400.0 adds the half:
    // 25569.5.
    const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kEpochOffset;
    m_days = static_cast<double>(days) + (hour * 3600 + minute * 60 + second) / 86400.0;
    m_status = valid;
    return 0;
}

// The weekday adds 6 because day 0 is a Saturday, numbered 7: day 2 gives (2 + 7 + 6) % 7 + 1 = 2,
// a Monday. The extra 7 keeps days before day 0 from giving a negative remainder.
CDateTime::Parts CDateTime::Split() const
{
    Parts p{};
    // Round to the nearest second first so that 23:59:59.9999 does not read as
    // the wrong day.
    const int64_t totalSeconds = static_cast<int64_t>(std::llround(m_days * 86400.0));
    int64_t dayNumber = totalSeconds / 86400;
    int64_t secondOfDay = totalSeconds % 86400;
    // Division truncates towards zero, so a negative value needs a step back: -0.25 is -21600
    // seconds, which becomes day -1 at second 64800, 18:00 on 29 December 1899.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --dayNumber;
    }
    CivilFromDays(dayNumber - kEpochOffset, p.year, p.month, p.day);
    p.hour = static_cast<int>(secondOfDay / 3600);
    p.minute = static_cast<int>(secondOfDay / 60 % 60);
    p.second = static_cast<int>(secondOfDay % 60);
    // Day 0 (30 December 1899) was a Saturday.
    p.dayOfWeek = static_cast<int>(((dayNumber % 7) + 7 + 6) % 7) + 1;
    return p;
}

// The getters do not look at the status: a value that SetDateTime refused holds 0.0 and reads as
// 30 December 1899, so check IsValid first.
int CDateTime::GetYear() const
{
    return Split().year;
}
int CDateTime::GetMonth() const
{
    return Split().month;
}
int CDateTime::GetDay() const
{
    return Split().day;
}
int CDateTime::GetHour() const
{
    return Split().hour;
}
int CDateTime::GetMinute() const
{
    return Split().minute;
}
int CDateTime::GetSecond() const
{
    return Split().second;
}
int CDateTime::GetDayOfWeek() const
{
    return Split().dayOfWeek;
}

CDateTime CDateTime::FromUnixTime(int64_t seconds)
{
    return CDateTime(static_cast<double>(seconds) / 86400.0 + static_cast<double>(kEpochOffset));
}

int64_t CDateTime::ToUnixTime() const
{
    // Rounded, not cut, since most times of day have no exact binary fraction and could land a
    // second short.
    return static_cast<int64_t>(std::llround((m_days - static_cast<double>(kEpochOffset)) * 86400.0));
}

CDateTime CDateTime::GetCurrentTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // A leap second may be reported as 60, which SetDateTime would refuse, so it is taken as 59.
    return CDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                     local.tm_sec > 59 ? 59 : local.tm_sec);
}

CDateTime CDateTime::GetCurrentUniversalTime()
{
    return FromUnixTime(static_cast<int64_t>(std::time(nullptr)));
}

std::string CDateTime::Format(const char* format) const
{
    if (!IsValid())
        return {};
    const Parts p = Split();
    std::tm t{};
    t.tm_year = p.year - 1900;
    t.tm_mon = p.month - 1;
    t.tm_mday = p.day;
    t.tm_hour = p.hour;
    t.tm_min = p.minute;
    t.tm_sec = p.second;
    t.tm_wday = p.dayOfWeek - 1;
    char text[256];
    // strftime returns 0 when the text does not fit the buffer, and the result is then empty.
    const size_t n = std::strftime(text, sizeof text, format, &t);
    return std::string(text, n);
}
