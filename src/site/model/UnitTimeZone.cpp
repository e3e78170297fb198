/*
 * Stateless helpers that turn day differences and biases into offsets, spans, display texts and
 * list positions.
 */
#include "site/model/UnitTimeZone.h"

#include "platform/NoCase.h"

#include <cmath>
#include <cstdio>

namespace {
// Half a second, in minutes of days: a time that falls a hair short of a
// whole minute still counts as that minute.
constexpr double kMinuteSlack = 5.787037037037037e-06;
} // namespace

int RoundZoneOffsetMinutes(double localMinusUniversalDays)
{
    const double minutes = localMinusUniversalDays * 1440.0;
    const int size = static_cast<int>(std::fabs(minutes) + kMinuteSlack);
    // Works on the size, so both signs round alike: -300 minutes give 305 / 30 = 10, then 300,
    // then -300.
    const int rounded = (size + 5) / 30 * 30;
    return minutes < 0 ? -rounded : rounded;
}

std::string FormatZoneText(const std::string& id, int32_t bias)
{
    // Widened before negation, since the lowest int32_t has no positive counterpart. A bias of 300
    // shows as -5:00, -330 as +5:30.
    const int64_t offset = -static_cast<int64_t>(bias);
    const int64_t size = offset < 0 ? -offset : offset;
    char text[40];
    std::snprintf(text, sizeof text, " (GMT %c%lld:%02lld)", offset < 0 ? '-' : '+', static_cast<long long>(size / 60),
                  static_cast<long long>(size % 60));
    return id + text;
}

size_t ZoneInsertPosition(const std::vector<int32_t>& biases, const std::vector<std::string>& ids, int32_t bias,
                          const std::string& id)
{
    // An equal id does not stop the search, so a duplicate goes after the existing entry.
    for (size_t j = 0; j < biases.size() && j < ids.size(); ++j)
        if (biases[j] < bias || (biases[j] == bias && CompareNoCase(ids[j], id) > 0))
            return j;
    return biases.size();
}

CDateTimeSpan SpanOfDays(double days)
{
    const long long seconds = std::llround(days * 86400.0);
    // Both parts keep the sign: -1.5 days give -1 day and -43200 seconds.
    return CDateTimeSpan(seconds / 86400, 0, 0, static_cast<int>(seconds % 86400));
}

CDateTimeSpan SpanOfMinutes(int minutes)
{
    return CDateTimeSpan(0, 0, minutes, 0);
}
