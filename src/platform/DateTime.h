#pragma once

#include <cstdint>
#include <string>

// A date and time held as days since 30 December 1899 with the time of day
// as the fraction, as the program's files and the unit protocol expect. A
// value built from an impossible date is invalid, and callers take an invalid
// value as "no date".
class CDateTime {
public:
    enum Status { valid = 0, invalid = 1, null = 2 };

    CDateTime() = default;
    explicit CDateTime(double days)
        : m_days(days)
    {
    }
    CDateTime(int year, int month, int day, int hour, int minute, int second)
    {
        SetDateTime(year, month, day, hour, minute, second);
    }

    // Returns 0 and makes the value valid for a possible date and time;
    // otherwise returns 1 and marks the value invalid.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }

    static CDateTime GetCurrentTime();          // local time, whole seconds
    static CDateTime GetCurrentUniversalTime(); // UTC, whole seconds
    static CDateTime FromUnixTime(int64_t seconds);
    int64_t ToUnixTime() const;

    Status GetStatus() const { return m_status; }
    void SetStatus(Status status) { m_status = status; }
    bool IsValid() const { return m_status == valid; }

    double GetDays() const { return m_days; }
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 Sunday .. 7 Saturday

    // strftime-style text; empty for a value that is not valid.
    std::string Format(const char* format) const;

    CDateTime operator+(double days) const { return CDateTime(m_days + days, m_status); }
    CDateTime operator-(double days) const { return CDateTime(m_days - days, m_status); }
    double operator-(const CDateTime& other) const { return m_days - other.m_days; }
    bool operator==(const CDateTime& other) const { return m_days == other.m_days && m_status == other.m_status; }
    bool operator<(const CDateTime& other) const { return m_days < other.m_days; }
    bool operator<=(const CDateTime& other) const { return m_days <= other.m_days; }
    bool operator>(const CDateTime& other) const { return m_days > other.m_days; }
    bool operator>=(const CDateTime& other) const { return m_days >= other.m_days; }

    static constexpr double kSecond = 1.0 / 86400.0;

private:
    CDateTime(double days, Status status)
        : m_days(days)
        , m_status(status)
    {
    }
    struct Parts {
        int year, month, day, hour, minute, second, dayOfWeek;
    };
    Parts Split() const;

    double m_days = 0.0;
    Status m_status = valid;
};
