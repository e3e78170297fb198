#pragma once

#include <compare>
#include <cstdint>

// A length of time in whole seconds, built from days, hours, minutes and
// seconds and compared by its total length. Recording schedules hold their
// times of day and durations in it.
class CDateTimeSpan {
public:
    constexpr CDateTimeSpan() = default;
    constexpr CDateTimeSpan(int64_t days, int hours, int minutes, int seconds)
        : m_seconds(((days * 24 + hours) * 60 + minutes) * 60 + seconds)
    {
    }

    constexpr int64_t GetTotalSeconds() const { return m_seconds; }
    constexpr int64_t GetDays() const { return m_seconds / 86400; }
    constexpr int GetHours() const { return static_cast<int>(m_seconds / 3600 % 24); }
    constexpr int GetMinutes() const { return static_cast<int>(m_seconds / 60 % 60); }
    constexpr int GetSeconds() const { return static_cast<int>(m_seconds % 60); }
    // Whole hours of the span, days included.
    constexpr int64_t GetTotalHours() const { return m_seconds / 3600; }

    constexpr auto operator<=>(const CDateTimeSpan&) const = default;

private:
    int64_t m_seconds = 0;
};
