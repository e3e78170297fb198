/*
 * Builds the texts, file names and time periods for saved history, and finds the place of an event
 * in an ordered list. Labels made by SessionText and IncidentText can serve as placeholder values
 * for ExpandPlaceholders. Nothing here touches the disk: whether a file exists is asked through a
 * callback, and folders are only joined as text.
 */
#include "viewcore/rules/SaveHistoryRules.h"

#include "viewcore/rules/RequestHistoryRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace SaveHistory {

namespace {

constexpr double kSecondDays = 1.0 / 86400.0;

// Rounds because a whole second is not exact as a fraction of a day; truncating could lose one.
int64_t WholeSeconds(double days)
{
    return static_cast<int64_t>(std::llround(days * 86400.0));
}

std::string Join(const std::string& folder, const std::string& name)
{
    // With no folder the name stays relative; a separator in front would point it at the root.
    if (folder.empty())
        return name;
    const char last = folder.back();
    return (last == '/' || last == '\\') ? folder + name : folder + "/" + name;
}

} // namespace

// The text starts as the fallback, so a kind absent from the table, such as 6403 for sessions,
// still gives a usable label. Session kind 6405 with number 3 gives "Race 3".
std::string LabelText(const SKind* kinds, int kindCount, int otherId, int kind, int number, const std::string& other,
                      const std::string& fallback)
{
    std::string text = fallback;
    if (kind == otherId) {
        // An empty text leaves the fallback, not the table's "Other".
        if (!other.empty())
            text = other;
    } else {
        for (int i = 0; i < kindCount; ++i)
            if (kinds[i].id == kind)
                text = kinds[i].text;
    }
    if (number > 0)
        text += " " + std::to_string(number);
    return text;
}

std::string SessionText(int kind, int number, const std::string& other)
{
    return LabelText(kSessionKinds, static_cast<int>(std::size(kSessionKinds)), kSessionOther, kind, number, other,
                     "Session");
}

std::string IncidentText(int kind, int number, const std::string& other)
{
    return LabelText(kIncidentKinds, static_cast<int>(std::size(kIncidentKinds)), kIncidentOther, kind, number, other,
                     "Incident");
}

std::string ExpandPlaceholders(const std::string& text, const SPlaceholders& values)
{
    const std::pair<const char*, const std::string*> names[] = {{"%%CUST%%", &values.customer},
                                                                {"%%SITE%%", &values.site},
                                                                {"%%SESSION%%", &values.session},
                                                                {"%%INCIDENT%%", &values.incident}};
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        for (const auto& [name, value] : names) {
            // compare stops at the end of the text, so a cut-off placeholder there just fails to
            // match and is copied as it stands.
            if (text.compare(i, std::char_traits<char>::length(name), name) == 0) {
                out += *value;
                i += std::char_traits<char>::length(name);
                replaced = true;
                break;
            }
        }
        // Moving on by one character finds a placeholder after a stray percent sign: "%%%CUST%%"
        // gives "%" and the customer.
        if (!replaced)
            out += text[i++];
    }
    return out;
}

int ParseMinutesSeconds(const std::string& text)
{
    int minutes = 0, seconds = 0;
    char rest = 0;
    // The %c catches leftovers: "12:3x" has the right length, but fills three fields and is
    // refused. "05:30" fills two and gives 330.
    if (text.size() != 5 || text[2] != ':' || std::sscanf(text.c_str(), "%2d:%2d%c", &minutes, &seconds, &rest) != 2)
        return -1;
    // %2d also reads a sign, so "-5:00" gets this far and is refused here.
    if (minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
        return -1;
    return minutes * 60 + seconds;
}

int StepOfText(const std::string& text)
{
    // The whole text must match: "05" or "5 " gives kStepWhenNone.
    for (int step : kSteps)
        if (text == std::to_string(step))
            return step;
    return kStepWhenNone;
}

// Only the time of day of endTime counts; its date is ignored. A start at 22:00 with an end of
// 01:00 ends the next day, and equal times give a full day.
CDateTime RequestEndOnDay(const CDateTime& start, const CDateTime& endTime)
{
    CDateTime end(start.GetYear(), start.GetMonth(), start.GetDay(), endTime.GetHour(), endTime.GetMinute(),
                  endTime.GetSecond());
    if (end <= start)
        end = end + 1.0;
    return end;
}

std::vector<SPeriod> CutPeriods(const CDateTime& start, const CDateTime& end, int periodSeconds)
{
    std::vector<SPeriod> periods;
    // A step of 0 or less would keep the loop below from ending.
    if (periodSeconds < 1)
        return periods;
    // Counted in whole seconds from the start so that many periods do not
    // drift.
    const int64_t total = WholeSeconds(end - start);
    // With periods of 300 seconds, a total of 601 gives offsets 0 and 300, as 600 is not below
    // 600; a total of 602 adds a third period, which runs to 900.
    for (int64_t offset = 0; offset < total - 1; offset += periodSeconds) {
        const CDateTime from = start + static_cast<double>(offset) * kSecondDays;
        periods.push_back({from, start + static_cast<double>(offset + periodSeconds) * kSecondDays});
    }
    return periods;
}

std::string PeriodFileName(const std::string& folder, const std::string& camera, const CDateTime& start,
                           const CDateTime& end)
{
    char stamp[64];
    // Only the start carries a date, so a period across midnight shows an end time below its start
    // time.
    std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d-%02d%02d%02d.mwf", start.GetYear(), start.GetMonth(),
                  start.GetDay(), start.GetHour(), start.GetMinute(), start.GetSecond(), end.GetHour(), end.GetMinute(),
                  end.GetSecond());
    return Join(folder, camera + stamp);
}

// Asks exists about each candidate in turn; the loop ends only when it answers false.
std::string AlternateFileName(const std::string& folder, const std::string& name,
                              const std::function<bool(const std::string&)>& exists)
{
    std::string path = Join(folder, name + ".mwf");
    for (int n = 1; exists(path); ++n)
        path = Join(folder, name + "_" + std::to_string(n) + ".mwf");
    return path;
}

std::string PartialFileName(const std::string& path)
{
    const std::string extension = ".mwf";
    // The match is case-sensitive, and a path that is just ".mwf" counts as having no extension;
    // such paths get the whole suffix appended.
    const bool named = path.size() > extension.size() && path.ends_with(extension);
    return (named ? path.substr(0, path.size() - extension.size()) : path) + "-partial" + extension;
}

std::string PoliceFileName(const std::string& folder, const CDateTime& start, const CDateTime& end,
                           const std::string& camera)
{
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d-%02d%02d%02d-", start.GetYear(), start.GetMonth(),
                  start.GetDay(), start.GetHour(), start.GetMinute(), start.GetSecond(), end.GetHour(), end.GetMinute(),
                  end.GetSecond());
    return Join(folder, stamp + camera + ".mwf");
}

std::string DurationText(const CDateTime& start, const CDateTime& end)
{
    // An end before the start reads "0s", since the formatter expects no negative value.
    return PoliceDurationText(std::max<int64_t>(0, WholeSeconds(end - start)));
}

std::string OtherTriggersText(const std::vector<std::string>& triggers)
{
    std::string others;
    // Starts at 1 to pass over the start trigger; an empty list or a single trigger gives an empty
    // text.
    for (size_t t = 1; t < triggers.size(); ++t)
        if (!triggers[t].empty())
            others += (others.empty() ? "" : ", ") + triggers[t];
    return others;
}

// Rows must already be in order, for the first match from the back decides. With cameras A and C
// at the same start, B fails against C, passes A and gets index 1. An event equal to a row in both
// start and camera goes before it.
size_t PoliceInsertPosition(const std::vector<SOrderKey>& rows, const SOrderKey& event)
{
    // The decrement sits in the test so that the unsigned index reaches 0 without wrapping inside
    // the body.
    for (size_t i = rows.size(); i-- > 0;) {
        if (rows[i].start < event.start)
            return i + 1;
        if (rows[i].start == event.start && event.camera > rows[i].camera)
            return i + 1;
    }
    return 0;
}

} // namespace SaveHistory
