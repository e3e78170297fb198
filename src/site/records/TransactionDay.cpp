#include "site/records/TransactionDay.h"

#include "protocol/EventRecords.h"
#include "site/common/DatePart.h"

#include <cmath>

int SDaysTimes::Insert(const CDateTime& start, const CDateTime& end, uint32_t value)
{
    for (const CDateTime& known : starts)
        if (known == start)
            return -1;
    ends.resize(starts.size());
    values.resize(starts.size(), 0);
    const size_t at = StartOrderedPosition(starts, start);
    const auto offset = static_cast<std::ptrdiff_t>(at);
    starts.insert(starts.begin() + offset, start);
    ends.insert(ends.begin() + offset, end);
    values.insert(values.begin() + offset, value);
    return static_cast<int>(at);
}

size_t SDaysTimes::MergeNew(const std::vector<CDateTime>& newStarts, const std::vector<CDateTime>& newEnds,
                            const std::vector<uint32_t>& newValues)
{
    size_t added = 0;
    for (size_t i = 0; i < newStarts.size(); ++i)
        if (Insert(newStarts[i], i < newEnds.size() ? newEnds[i] : newStarts[i],
                   i < newValues.size() ? newValues[i] : 0) >= 0)
            ++added;
    return added;
}

uint32_t TransactionPosition(size_t dayIndex, size_t index)
{
    return static_cast<uint32_t>(dayIndex * 65536 + index);
}

int MergeNewTransactions(std::vector<SDaysTimes>& days, const std::vector<CDateTime>& starts,
                         const std::vector<CDateTime>& ends, const std::vector<uint32_t>& values,
                         std::vector<uint32_t>& positions)
{
    positions.clear();
    int added = 0;
    for (size_t t = 0; t < starts.size(); ++t) {
        const CDateTime& start = starts[t];
        const CDateTime end = t < ends.size() ? ends[t] : start;
        const uint32_t value = t < values.size() ? values[t] : 0;
        const CDateTime date = DatePart(start);

        // From the newest day back: the transaction's own day, or the last
        // earlier one to put a new day after.
        size_t dayIndex = 0;
        bool newDay = true;
        for (size_t i = days.size(); i-- > 0;) {
            if (days[i].day == date) {
                dayIndex = i;
                newDay = false;
                break;
            }
            if (days[i].day < date) {
                dayIndex = i + 1;
                break;
            }
        }
        size_t index = 0;
        if (newDay) {
            SDaysTimes day;
            day.day = date;
            days.insert(days.begin() + static_cast<std::ptrdiff_t>(dayIndex), std::move(day));
            days[dayIndex].Insert(start, end, value);
        } else {
            const int at = days[dayIndex].Insert(start, end, value);
            if (at < 0)
                continue;
            index = static_cast<size_t>(at);
        }

        // Earlier entries behind the insertion move up by one day or one
        // transaction.
        for (uint32_t& position : positions) {
            const uint32_t d = position / 65536;
            const uint32_t k = position % 65536;
            if (newDay && d >= dayIndex)
                position = TransactionPosition(d + 1, k);
            else if (!newDay && d == dayIndex && k >= index)
                position = TransactionPosition(d, k + 1);
        }
        const uint32_t entry = TransactionPosition(dayIndex, index);
        auto at = positions.begin();
        while (at != positions.end() && *at <= entry)
            ++at;
        positions.insert(at, entry);
        ++added;
    }
    return added;
}

std::vector<std::string> SplitTransactionText(const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t feed = text.find('\n'); feed != std::string::npos; feed = text.find('\n', from)) {
        lines.push_back(text.substr(from, feed - from));
        from = feed + 1;
    }
    if (from < text.size())
        lines.push_back(text.substr(from));
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

CDateTime WidenedEnd(const CDateTime& start, const CDateTime& end, int minimumSeconds)
{
    // Compared in whole seconds, so that an end exactly at the minimum is
    // not moved by a rounding of the day fraction.
    const double seconds = std::round((end - start) * 86400.0);
    if (seconds >= static_cast<double>(minimumSeconds))
        return end;
    // The widened end is a whole second, as the frame times it is compared
    // with are: a day fraction added on falls short of a frame at that second.
    const CDateTime widened = start + minimumSeconds * CDateTime::kSecond;
    if (!widened.IsValid())
        return widened;
    return CDateTime(widened.GetYear(), widened.GetMonth(), widened.GetDay(), widened.GetHour(), widened.GetMinute(),
                     widened.GetSecond());
}
