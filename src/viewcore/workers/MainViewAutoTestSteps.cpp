// What the auto test takes from the main view's core: the site model and the
// time-zone bias for its checks, the history half that fetches a camera's
// image, and the composition of the fetched frame for saving.
#include "viewcore/workers/MainViewCore.h"

#include "site/model/SystemData.h"
#include "viewcore/movie/HistoryRequest.h"
#include "viewcore/workers/MainViewHistory.h"

void CMainViewCore::RunAutoTestSteps()
{
    CSystemData* system = System();
    if (!system)
        return;
    m_autoTest.RunChecks(*system, m_spanLocalBias, m_evHistoryRun, [this](int unit, int card, int channel, int camera) {
        FetchAutoTestImage(unit, card, channel, camera);
    });
}

void CMainViewCore::FetchAutoTestImage(int unit, int card, int channel, int camera)
{
    CMainViewHistory* history = m_pAutoTestHistory;
    if (!history) {
        std::string name;
        if (CSystemData* system = System())
            system->GetCameraName(unit, card, channel, camera, name);
        CAutoTest::ImageNotSaved(name);
        return;
    }
    SHistoryRequest& request = history->m_request;
    request.Unit = unit;
    request.Card = card;
    request.Channel = channel;
    request.Camera = camera;
    history->m_nCameraCode = RequestCameraCode(request);
    // A save-history request's caption is not this image's.
    history->m_strSaveAltCaption.clear();
    history->DownloadHistory(false, true);
}

bool CMainViewCore::SaveAutoTestImage(int unit, int card, int channel, int camera)
{
    std::string name;
    if (CSystemData* system = System())
        system->GetCameraName(unit, card, channel, camera, name);
    CDateTime time;
    int length = 0;
    const bool fetched = m_movie.GetFrameCount() >= 1 && m_bufField1.Length() > 0;
    if (fetched) {
        int milliseconds = 0;
        m_movie.GetFrameTime(1, time, milliseconds);
        length = m_movie.GetFrameLength(1);
    }
    return m_autoTest.SaveImage(name, fetched ? &time : nullptr, length, [this] { return CreateSaveImage(); });
}
