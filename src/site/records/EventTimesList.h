#pragma once

#include "site/records/EventDay.h"
#include "site/records/EventDayList.h"

#include <string>
#include <vector>

class CCommandProcessor;

// A day list whose events are start and end times only: the motion lists
// of the cameras and the alarm lists of the inputs. The unit is reached
// through the site model's client of the list's unit.
class CEventTimesList : public CEventDayList<SEventDay> {
public:
    virtual ~CEventTimesList() = default;

    // Asks the unit for its event days and merges them in.
    bool LoadDays();
    // Fetches the day's events under the please-wait dialog unless they are
    // loaded and force is not set.
    bool LoadDayTimes(int dayIndex, QWidget* parent, bool force);
    // Copies of the day's starts and ends; both emptied first.
    bool GetDayTimes(int dayIndex, std::vector<CDateTime>& starts, std::vector<CDateTime>& ends) const;
    bool GetEvent(int dayIndex, int eventIndex, CDateTime& start, CDateTime& end) const;

    int UnitIndex() const { return m_unitIndex; }

protected:
    explicit CEventTimesList(int unitIndex)
        : m_unitIndex(unitIndex)
    {
    }

    enum class EKind { motion, alarm, none };
    // Which commands serve the list, and for which camera or input.
    virtual EKind Kind() const = 0;
    virtual int Number() const = 0;

private:
    CCommandProcessor* Client() const;

    const int m_unitIndex;
};
