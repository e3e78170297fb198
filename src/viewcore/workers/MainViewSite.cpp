/*
 * Keeps the frame's two pointers in atomics, so that threads can ask for them without a lock. Take
 * fills both at once; System and Comms ask the frame again as long as the kept pointer is null.
 */
#include "viewcore/workers/MainViewSite.h"

#include "viewcore/workers/MainViewFrame.h"

#include <cstdint>

namespace {

constexpr uint32_t kRightViewing = 1;

} // namespace

void CMainViewSite::Take()
{
    m_pSystem = m_frame.SystemData();
    m_pComms = m_frame.Comms();
}

CSystemData* CMainViewSite::System()
{
    CSystemData* system = m_pSystem.load();
    if (!system) {
        system = m_frame.SystemData();
        m_pSystem.store(system);
    }
    return system;
}

CComms* CMainViewSite::Comms()
{
    CComms* comms = m_pComms.load();
    if (!comms) {
        comms = m_frame.Comms();
        m_pComms.store(comms);
    }
    return comms;
}

bool CMainViewSite::MayViewImages() const
{
    return (m_frame.Rights() & kRightViewing) != 0;
}
