#pragma once

#include "site/records/EventTimesList.h"

#include <atomic>

// The motion days of one camera (1 to 6) of a unit.
class CMotionData : public CEventTimesList {
public:
    using SMotionDayData = SEventDay;

    explicit CMotionData(int unitIndex)
        : CEventTimesList(unitIndex)
    {
    }

    // False without effect unless 1 to 6; else stores the camera and loads
    // the settings and, when enabled, the days.
    bool SetCamera(int camera);
    bool LoadSettings();
    int GetCamera() const { return m_camera; }
    bool IsEnabled() const { return m_enabled; }

protected:
    EKind Kind() const override { return EKind::motion; }
    int Number() const override { return m_camera; }

private:
    std::atomic<int> m_camera{-1};
    std::atomic<bool> m_enabled{false};
};
