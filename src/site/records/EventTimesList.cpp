/*
 * Asks the unit for event days and for the start and end times of one day, choosing the motion or
 * alarm command by Kind and Number. LoadDays has to merge dates in before LoadDayTimes has an
 * index to work on; GetDayTimes and GetEvent then read only what is stored.
 */
#include "site/records/EventTimesList.h"

#include "protocol/CommandProcessor.h"
#include "site/comms/UnitProcessorProvider.h"

namespace {
const char* const kMotionText = "Loading Motion Times for selected day.\r\nPlease Wait...";
const char* const kAlarmText = "Loading Alarm Times for selected day.\r\nPlease Wait...";
} // namespace

CCommandProcessor* CEventTimesList::Client() const
{
    IUnitProcessorProvider* provider = IUnitProcessorProvider::Current();
    return provider ? provider->GetCommandProcessor(m_unitIndex) : nullptr;
}

bool CEventTimesList::LoadDays()
{
    CCommandProcessor* processor = Client();
    if (!processor)
        return false;
    std::vector<CDateTime> dates;
    std::vector<uint32_t> counts;
    const EKind kind = Kind();
    // Stays false for EKind::none, so such a list fails without a request and keeps its days.
    bool ok = false;
    if (kind == EKind::motion)
        ok = processor->GetMotionDays(Number(), dates, counts);
    else if (kind == EKind::alarm)
        ok = processor->GetAlarmDays(Number(), dates, counts);
    if (!ok)
        return false;
    MergeDays(dates, counts);
    return true;
}

bool CEventTimesList::LoadDayTimes(int dayIndex, QWidget* parent, bool force)
{
    const EKind kind = Kind();
    const int number = Number();
    // Kind and number are captured by value, so the text and the request agree. The client is
    // looked up inside the callback, so a day already loaded succeeds without one.
    return FetchDay(dayIndex, parent, force, kind == EKind::alarm ? kAlarmText : kMotionText,
                    [this, kind, number](const CDateTime& day, SEventDay& fetched) {
                        CCommandProcessor* processor = Client();
                        if (!processor)
                            return false;
                        if (kind == EKind::motion)
                            return processor->GetMotionTimesForDay(number, day, fetched.starts, fetched.ends);
                        if (kind == EKind::alarm)
                            return processor->GetAlarmTimesForDay(number, day, fetched.starts, fetched.ends);
                        return false;
                    });
}

bool CEventTimesList::GetDayTimes(int dayIndex, std::vector<CDateTime>& starts, std::vector<CDateTime>& ends) const
{
    starts.clear();
    ends.clear();
    // The copying runs inside ReadDay, under the list's lock, so both vectors come from the same
    // fetch.
    return ReadDay(dayIndex, [&](const SEventDay& day) {
        starts = day.starts;
        ends = day.ends;
        return true;
    });
}

bool CEventTimesList::GetEvent(int dayIndex, int eventIndex, CDateTime& start, CDateTime& end) const
{
    return ReadDay(dayIndex, [&](const SEventDay& day) {
        // Both lengths are tested because the request fills the two vectors separately; start and
        // end stay unchanged on false.
        if (eventIndex < 0 || static_cast<size_t>(eventIndex) >= day.starts.size() ||
            static_cast<size_t>(eventIndex) >= day.ends.size())
            return false;
        start = day.starts[static_cast<size_t>(eventIndex)];
        end = day.ends[static_cast<size_t>(eventIndex)];
        return true;
    });
}
