// The main view's live image decoding on the calling thread: a unit's live
// file decoded into a kept frame and taken into the field images, as the
// live session does it (see LiveImageFile.h for the two forms).
#include "site/model/SystemData.h"
#include "viewcore/workers/MainViewCore.h"

SLiveUnitInfo CMainViewCore::LiveUnitInfo(int unit)
{
    SLiveUnitInfo info;
    if (CSystemData* system = System()) {
        info.windowsCE = system->IsWindowsCE(unit);
        info.ntsc = system->GetVideoMode(unit, 1, 1) == 1;
        info.siteOffset = system->GetTimeZoneOffset();
    }
    return info;
}

bool CMainViewCore::DecodeLiveFile(const SLiveUnitInfo& unit, SMWHeader& first, SMWHeader& second, const uint8_t* file,
                                   size_t length)
{
    if (!m_liveDecoder.Decode(unit, m_frame.Interlace(), file, length, first, second, m_liveFrame))
        return false;
    m_evImageTaken.Wait(kImageLockWait);
    if (!m_semImage.Lock(kImageLockWait))
        return false;
    // The texts are the caller's to set; the time stays until then.
    CDib& next = m_liveFrame.first;
    next.Caption.clear();
    next.CaptionFormat.clear();
    next.TextLines.clear();
    next.Camera = 0;
    next.Blank = false;
    next.ShowTextLines = false;
    next.Time = m_dibField1.Time;
    next.Milliseconds = m_dibField1.Milliseconds;
    m_dibField1.Swap(m_liveFrame.first);
    m_dibField2.Swap(m_liveFrame.second);
    std::swap(m_bufField1, m_liveFrame.chunk1);
    std::swap(m_bufField2, m_liveFrame.chunk2);
    std::swap(m_extraData, m_liveFrame.extra);
    m_bFieldImage = m_liveFrame.fieldImage;
    m_semImage.Unlock();
    return true;
}
