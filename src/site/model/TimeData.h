#pragma once

#include "site/records/EventTimesList.h"

#include <atomic>

// The event days of one alarm input (mode 1, inputs 1 to 8) or of one
// camera's motion (mode 0, cameras 1 to 6) of a unit.
class CTimeData : public CEventTimesList {
public:
    using STimeDayData = SEventDay;
    static constexpr int kMotionMode = 0;
    static constexpr int kAlarmMode = 1;

    CTimeData(int unitIndex, int mode)
        : CEventTimesList(unitIndex)
        , m_mode(mode)
    {
    }

    // False without effect for a number outside the mode's range or a mode
    // that is neither; else stores the number and loads the days.
    bool SetNumber(int number);
    int GetNumber() const { return m_number; }
    int GetMode() const { return m_mode; }

protected:
    EKind Kind() const override;
    int Number() const override { return m_number; }

private:
    const int m_mode;
    std::atomic<int> m_number{-1};
};
