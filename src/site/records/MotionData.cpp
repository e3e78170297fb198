#include "site/records/MotionData.h"

bool CMotionData::SetCamera(int camera)
{
    if (camera < 1 || camera > 6)
        return false;
    m_camera = camera;
    if (!LoadSettings())
        return false;
    return m_enabled ? LoadDays() : true;
}

bool CMotionData::LoadSettings()
{
    // Every camera records motion days; there is nothing to ask the unit.
    m_enabled = true;
    return true;
}
