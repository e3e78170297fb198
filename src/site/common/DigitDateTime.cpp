#include "site/common/DigitDateTime.h"

bool ParseDigitDateTime(const std::string& text, CDateTime& dateTime)
{
    constexpr size_t kLength = 14;
    if (text.size() < kLength)
        return false;
    for (size_t i = 0; i < kLength; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    const int year = DigitsValue(text, 0, 4);
    if (year < 1900)
        return false;
    // The ranges of month, day, hour, minute and second, and the length of
    // the month, are checked by the date-time itself.
    CDateTime parsed;
    if (parsed.SetDateTime(year, DigitsValue(text, 4, 2), DigitsValue(text, 6, 2), DigitsValue(text, 8, 2),
                           DigitsValue(text, 10, 2), DigitsValue(text, 12, 2)) != 0)
        return false;
    dateTime = parsed;
    return true;
}
