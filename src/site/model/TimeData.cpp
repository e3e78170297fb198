/*
 * SetNumber stores a number within the mode's range before it loads, so that Number() already
 * answers the new one during LoadDays.
 */
#include "site/model/TimeData.h"

bool CTimeData::SetNumber(int number)
{
    const int highest = m_mode == kMotionMode ? 6 : m_mode == kAlarmMode ? 8 : 0;
    if (number < 1 || number > highest)
        return false;
    m_number = number;
    return LoadDays();
}

CEventTimesList::EKind CTimeData::Kind() const
{
    if (m_mode == kMotionMode)
        return EKind::motion;
    return m_mode == kAlarmMode ? EKind::alarm : EKind::none;
}
