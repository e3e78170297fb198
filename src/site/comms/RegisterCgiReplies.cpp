/*
 * Decodes the line-by-line replies of the register programs into dates, time pairs and receipt
 * text. The two list parsers share one scheme: a total line sets the upper bound, each numbered
 * entry is put in the slot of its number, and the filled slots are copied out in order once the
 * reply has ended. The receipt parser instead joins text between a start and an end marker. Since
 * the total starts at 0, entries that come before the total line are dropped.
 */
#include "site/comms/RegisterCgiReplies.h"

#include "site/common/DigitDateTime.h"

#include <charconv>
#include <optional>
#include <utility>

namespace {

const char kNotFound[] = "was not found on this server";
const char kDaysTotal[] = "AvailableTransDays Total=";
const char kDay[] = "AvailableTransDays Day";
const char kTimesTotal[] = "AvailableCashTimes Total=";
const char kTime[] = "AvailableCashTimes Time";
const char kTransData[] = "Trans Data=";
const char kTextEnd[] = "</P>";

// A receipt is a few kilobytes; a reply that goes on past this is not one.
constexpr size_t kMaxText = 1 << 20;

// The text behind the marker in the line, or nothing when the line has none.
std::optional<std::string> After(const std::string& line, const char* marker)
{
    // The marker may stand anywhere in the line, so markup in front of it does no harm.
    const size_t at = line.find(marker);
    if (at == std::string::npos)
        return std::nullopt;
    return line.substr(at + std::char_traits<char>::length(marker));
}

// The number the text starts with (at most nine digits); what follows it is
// left in rest.
std::optional<int> LeadingNumber(const std::string& text, std::string* rest = nullptr)
{
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    // Nine digits at most reach 999999999, which fits an int, so the conversion below cannot
    // overflow and its result needs no check.
    if (digits == 0 || digits > 9)
        return std::nullopt;
    int value = 0;
    std::from_chars(text.data(), text.data() + digits, value);
    if (rest)
        *rest = text.substr(digits);
    return value;
}

// A numbered entry "<number>=<value>": the slot of the number (1 to the
// total, within the bound) and the value.
std::optional<size_t> EntrySlot(const std::string& entry, int total, std::string& value)
{
    std::string rest;
    const std::optional<int> number = LeadingNumber(entry, &rest);
    // With a total of 5, "3=17/08/2006" gives slot 2 and the value "17/08/2006"; "6=..." and "3
    // =..." are refused.
    if (!number || rest.empty() || rest[0] != '=' || *number < 1 || *number > total || *number > kMaxReplyEntries)
        return std::nullopt;
    value = rest.substr(1);
    return static_cast<size_t>(*number - 1);
}

// The number written with exactly count digits at from.
std::optional<int> FixedNumber(const std::string& text, size_t from, size_t count)
{
    // substr throws when from lies beyond the end, so callers check the length first, as SlashDate
    // does; a text that ends early merely gives too few digits.
    const std::string digits = text.substr(from, count);
    if (digits.size() != count || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return LeadingNumber(digits);
}

// "dd/mm/yyyy" at the start of the text.
std::optional<CDateTime> SlashDate(const std::string& text)
{
    // The length test comes first because the indexes 2 and 5 and the fixed fields depend on it.
    // Text after the tenth character is ignored.
    if (text.size() < 10 || text[2] != '/' || text[5] != '/')
        return std::nullopt;
    const std::optional<int> day = FixedNumber(text, 0, 2);
    const std::optional<int> month = FixedNumber(text, 3, 2);
    const std::optional<int> year = FixedNumber(text, 6, 4);
    CDateTime date;
    // A non-zero result from SetDate counts as no date, as does a year before 1900.
    if (!day || !month || !year || *year < 1900 || date.SetDate(*year, *month, *day) != 0)
        return std::nullopt;
    return date;
}

template <typename T>
void PutAt(std::vector<std::optional<T>>& slots, size_t slot, T value)
{
    // Grows only as far as the highest number seen, leaving empty slots between. A number that
    // comes twice keeps its later value.
    if (slots.size() <= slot)
        slots.resize(slot + 1);
    slots[slot] = std::move(value);
}

} // namespace

bool ParseCashDaysReply(const ReplyLineSource& next, std::vector<CDateTime>& dates)
{
    dates.clear();
    std::vector<std::optional<CDateTime>> slots;
    int total = 0;
    for (std::string line; next(line);) {
        // Leaving here keeps dates empty although days may have been decoded already, since they
        // are still in slots.
        if (line.find(kNotFound) != std::string::npos)
            return false;
        if (const auto text = After(line, kDaysTotal)) {
            // An unreadable total becomes 0, which shuts out the entries after it until another
            // total line comes.
            total = LeadingNumber(*text).value_or(0);
        } else if (const auto entry = After(line, kDay)) {
            std::string value;
            const std::optional<size_t> slot = EntrySlot(*entry, total, value);
            const std::optional<CDateTime> date = slot ? SlashDate(value) : std::nullopt;
            if (date)
                PutAt(slots, *slot, *date);
        }
    }
    // Day numbers the reply skipped leave no hole in the list.
    for (const std::optional<CDateTime>& date : slots)
        if (date)
            dates.push_back(*date);
    return true;
}

// Unlike the day list, the output lists are not emptied first. Both grow by one for each
// transaction, so a start and its end share an index if the lists had equal lengths on entry.
bool ParseCashTimesReply(const ReplyLineSource& next, std::vector<CDateTime>& starts, std::vector<CDateTime>& ends)
{
    // Times are added in days, so one minute is 1/1440.
    constexpr double kOneMinute = 1.0 / (24 * 60);
    std::vector<std::optional<std::pair<CDateTime, CDateTime>>> slots;
    int total = 0;
    for (std::string line; next(line);) {
        if (line.find(kNotFound) != std::string::npos)
            return false;
        if (const auto text = After(line, kTimesTotal)) {
            total = LeadingNumber(*text).value_or(0);
        } else if (const auto entry = After(line, kTime)) {
            std::string value;
            const std::optional<size_t> slot = EntrySlot(*entry, total, value);
            CDateTime start;
            if (!slot || !ParseDigitDateTime(value, start))
                continue;
            // Set before the end is looked for, as the value used when the entry holds a start
            // alone.
            CDateTime end = start + kOneMinute;
            // The search begins behind the first 14 characters, and a shorter value simply finds
            // no blank.
            const size_t blank = value.find(' ', 14);
            // The result is ignored on purpose: the one-minute default stands as long as a failed
            // parse leaves end untouched.
            if (blank != std::string::npos)
                ParseDigitDateTime(value.substr(blank + 1), end);
            PutAt(slots, *slot, std::make_pair(start, end));
        }
    }
    for (const auto& times : slots)
        if (times) {
            starts.push_back(times->first);
            ends.push_back(times->second);
        }
    return true;
}

bool ParseTransDataReply(const ReplyLineSource& next, std::string& text)
{
    text.clear();
    // True between a start marker and its end marker; lines outside are skipped. "Trans Data=AB"
    // followed by "CD</P>" gives "AB", a line feed and "CD".
    bool collecting = false;
    for (std::string line; next(line);) {
        std::string piece;
        if (const auto data = After(line, kTransData)) {
            // A further text starts on a line of its own.
            if (!text.empty() && text.back() != '\n')
                text += '\n';
            collecting = true;
            piece = *data;
        } else if (collecting) {
            piece = line;
        } else {
            continue;
        }
        // The end marker may be on the same line as the start marker. What follows it on the line
        // is dropped, and no line feed is added.
        const size_t end = piece.find(kTextEnd);
        if (end != std::string::npos) {
            text += piece.substr(0, end);
            collecting = false;
        } else {
            text += piece + '\n';
        }
        // Checked after each line, so a reply that never ends is given up instead of filling
        // memory.
        if (text.size() > kMaxText) {
            text.clear();
            return false;
        }
    }
    // A text whose end marker never came is still accepted once the reply is over.
    return !text.empty();
}
