#pragma once

#include "platform/DateTime.h"
#include "site/common/DatePart.h"
#include "site/records/RecordScreens.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The day list that the motion, alarm and police records share: the dates
// that hold events with their counts, and the events of a date fetched on
// demand. The list is read by the interface thread while the unit's load
// thread may fill it, so every access takes the list's lock and everything
// handed out is a copy; no lock is held while the unit is asked.
template <typename TDay>
class CEventDayList {
public:
    // Index of the record of the argument's date (time of day ignored), -1
    // when none.
    int FindDay(const CDateTime& date) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return FindLocked(DatePart(date));
    }

    bool GetDays(std::vector<CDateTime>& dates) const
    {
        dates.clear();
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const TDay& day : m_days)
            dates.push_back(day.day);
        return true;
    }

    bool HasDays() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_days.empty();
    }

protected:
    // The fetch of one day's events into a fresh record; true on success.
    using DayFetch = std::function<bool(const CDateTime& day, TDay& fetched)>;

    // Merges the dates the unit reported (ascending, one per date): a known
    // date whose count changed takes the new count and drops its events; a
    // new date goes in before the first later one, else at the end. Dates
    // no longer reported stay.
    void MergeDays(const std::vector<CDateTime>& dates, const std::vector<uint32_t>& counts)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = 0; i < dates.size(); ++i) {
            const int count = i < counts.size() ? static_cast<int>(counts[i]) : 0;
            size_t at = 0;
            while (at < m_days.size() && !(m_days[at].day == dates[i]) && !(m_days[at].day > dates[i]))
                ++at;
            if (at < m_days.size() && m_days[at].day == dates[i]) {
                if (m_days[at].count != count) {
                    m_days[at].SetCount(count);
                    m_days[at].ClearEvents();
                }
                continue;
            }
            TDay day;
            day.day = dates[i];
            day.count = count;
            m_days.insert(m_days.begin() + static_cast<std::ptrdiff_t>(at), std::move(day));
        }
    }

    // Fetches the events of the day at index under the please-wait dialog,
    // unless they are loaded and force is not set. On failure the day keeps
    // its count, so that a later call asks again.
    bool FetchDay(int index, QWidget* parent, bool force, const std::string& waitText, const DayFetch& fetch)
    {
        CDateTime date;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!InList(index))
                return false;
            TDay& day = m_days[static_cast<size_t>(index)];
            if (!force && day.Loaded())
                return true;
            day.ClearEvents();
            date = day.day;
        }
        std::unique_ptr<IPleaseWait> wait = IRecordScreens::PleaseWait(parent, waitText);
        TDay fetched;
        fetched.day = date;
        const bool ok = fetch(date, fetched);
        wait.reset();
        if (!ok)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Dates are never removed, but another thread may have put a date
        // in front of this one meanwhile.
        const int now = FindLocked(date);
        if (now < 0)
            return false;
        m_days[static_cast<size_t>(now)].TakeEvents(fetched);
        return true;
    }

    // Runs read on the day at index under the lock; false outside the list.
    template <typename Read>
    bool ReadDay(int index, Read read) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!InList(index))
            return false;
        return read(m_days[static_cast<size_t>(index)]);
    }

    // Runs change on every day record under the lock.
    template <typename Change>
    void ForEachDay(Change change)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (TDay& day : m_days)
            change(day);
    }

private:
    bool InList(int index) const { return index >= 0 && static_cast<size_t>(index) < m_days.size(); }

    int FindLocked(const CDateTime& date) const
    {
        for (size_t i = 0; i < m_days.size(); ++i)
            if (m_days[i].day == date)
                return static_cast<int>(i);
        return -1;
    }

    mutable std::mutex m_mutex;
    std::vector<TDay> m_days;
};
