/*
 * Opens the forms that ask which history images or police files to save, and starts the save job
 * from their answers. A save form comes up empty from the command, or filled in around the time of
 * the image shown when the image window asks for it. The answers arrive as one message whose kind
 * tells them apart: 0 goes on to the history link, 1 starts a save and 2 a police save. For the
 * last two the form's address must match the pointer kept when it was opened.
 */
#include "viewer/MainViewSaveHistoryLink.h"

#include "framework/CommandIds.h"
#include "framework/InterfaceThread.h"
#include "framework/MessageBox.h"
#include "framework/TextCodec.h"
#include "shell/MainFrame.h"
#include "site/settings/Registry.h"
#include "site/model/SystemData.h"
#include "viewcore/rules/MainViewButtons.h"
#include "viewcore/workers/MainViewMessages.h"
#include "viewer/MainView.h"
#include "viewer/MainViewHistoryLink.h"
#include "viewer/RequestPoliceHistory.h"
#include "viewer/RequestSaveHistory.h"

#include <cmath>

CMainViewSaveHistoryLink::CMainViewSaveHistoryLink(CMainView& view, CMainViewHistoryLink& history)
    : m_view(view)
    , m_historyLink(history)
{
    // The worker's boxes are shown on the interface thread; the worker goes on.
    m_view.Core().SaveHistory().SetMessageBox([view = &m_view](const std::string& text, const std::string& caption) {
        RunOnInterfaceThread(view, [view, text, caption] {
            ShowMessageBox(view, FromCore(text), FromCore(caption), MessageButtons::Ok, MessageIcon::Warning);
        });
    });
    // Both save commands are enabled by the same rule as viewing history.
    const auto idle = [this](CCmdUI& state) {
        state.Enable(MainViewButtonRules(m_view.Core().ButtonState()).viewHistory);
    };
    m_view.Commands().On(
        ID_SAVE_HISTORY_IMAGES, [this] { OnSaveHistoryImages(); }, idle);
    m_view.Commands().On(
        ID_SAVE_POLICE_FILES, [this] { OnSavePoliceFiles(); }, idle);
    m_view.Messages().On(kMainViewHistorySelected,
                         [this](WPARAM kind, LPARAM form) { return OnHistorySelected(kind, form); });
    m_view.Messages().On(kIGearWndSaveHistoryImages, [this](WPARAM, LPARAM) {
        OnSaveHistoryFromImage();
        return LRESULT(0);
    });
}

CMainViewSaveHistoryLink::~CMainViewSaveHistoryLink() = default;

// Both ways to a save form end here. m_saveForm keeps the newest form only, so an answer from an
// earlier one is ignored.
void CMainViewSaveHistoryLink::PushSaveForm(CRequestSaveHistory* form)
{
    form->SetTargetView(&m_view);
    m_saveForm = form;
    m_view.MainFrameWindow().PushView(form, IDD_REQUEST_SAVE_HISTORY, false);
}

void CMainViewSaveHistoryLink::OnSaveHistoryImages()
{
    if (!MainViewButtonRules(m_view.Core().ButtonState()).viewHistory)
        return;
    PushSaveForm(new CRequestSaveHistory(m_view.MainFrameWindow()));
}

void CMainViewSaveHistoryLink::OnSaveHistoryFromImage()
{
    if (!m_view.MainFrameWindow().IsConnected())
        return;
    // Seconds before and after the image shown; these values stand where the registry read leaves
    // them unchanged.
    int before = 20, after = 10;
    CRegistry().ReadSaveHistTimes(before, after);
    CDateTime shown;
    std::string captionFormat;
    // Time and caption are copied out because the hold ends with this block.
    if (const CMainViewPicture::CHold hold(m_view.Core().Picture()); hold) {
        shown = m_view.Core().Picture().First(hold).Time;
        captionFormat = m_view.Core().Picture().First(hold).CaptionFormat;
    }
    // Times count in days, hence the division by 86400: with 20 and 10 the span runs from 20
    // seconds before the image to 10 seconds after it.
    const CDateTime from = shown - before / 86400.0;
    const CDateTime to = shown + after / 86400.0;
    // The small addition keeps floor from losing a second to rounding: a span that comes out as
    // 29.9999999 gives 30, not 29.
    const int duration = static_cast<int>(std::floor((to - from) * 86400.0 + 5.787037037037037e-6));
    // The camera whose caption is that of the image shown.
    std::vector<std::string> cameras;
    // Units count from 0, but cards, channels and cameras from 1. The break leaves only the
    // innermost loop; the tests for an empty list end the outer ones, so the first match wins.
    // Without a match the form gets an empty list.
    if (CSystemData* system = m_view.Core().System())
        for (int unit = 0; unit < system->GetUnitCount() && cameras.empty(); ++unit)
            for (int card = 1; card <= system->GetCardCount(unit) && cameras.empty(); ++card)
                for (int channel = 1; channel <= system->GetChannelCount(unit, card) && cameras.empty(); ++channel)
                    for (int camera = 1; camera <= system->GetCameraCount(unit, card, channel); ++camera) {
                        std::string caption, name;
                        // A camera whose caption matches but whose name cannot be read is passed
                        // over, and the search goes on.
                        if (system->GetCameraCaption(unit, card, channel, camera, caption) &&
                            caption == captionFormat && system->GetCameraName(unit, card, channel, camera, name)) {
                            cameras.push_back(name);
                            break;
                        }
                    }
    auto* form = new CRequestSaveHistory(m_view.MainFrameWindow());
    const CMainViewHistory& kept = m_view.Core().History();
    // The frequency and the every-Xth value come from the history job, so the form starts with the
    // choices last kept there.
    form->SetRequest(from, to, duration, kept.Request().FrequencyMs, false, kept.SaveEveryXth(), cameras);
    PushSaveForm(form);
}

void CMainViewSaveHistoryLink::OnSavePoliceFiles()
{
    auto* form = new CRequestPoliceHistory(m_view.MainFrameWindow());
    form->SetTargetView(&m_view);
    m_policeForm = form;
    m_view.MainFrameWindow().PushView(form, IDD_REQUEST_POLICE_HISTORY, false);
}

LRESULT CMainViewSaveHistoryLink::OnHistorySelected(WPARAM kind, LPARAM form)
{
    if (kind == 0)
        return m_historyLink.OnHistorySelected(kind, form);
    // Only a form this view opened answers, and only as its own kind.
    if (kind == 1 && m_saveForm && reinterpret_cast<LPARAM>(m_saveForm.data()) == form) {
        // The pointer is copied before m_saveForm is cleared; after that a repeated answer from
        // this form no longer matches.
        CRequestSaveHistory* request = m_saveForm;
        m_saveForm = nullptr;
        SSaveHistoryRequest chosen;
        request->GetRequest(chosen);
        m_view.Core().SaveHistory().StartSave(chosen);
        m_view.UpdateButtons();
    } else if (kind == 2 && m_policeForm && reinterpret_cast<LPARAM>(m_policeForm.data()) == form) {
        CRequestPoliceHistory* police = m_policeForm;
        m_policeForm = nullptr;
        std::vector<SPoliceHistoryRequest> requests;
        // Takes the selected rows whose event can be read, in row order: with rows 0 and 2
        // selected out of four, at most two requests result. With none selected the list stays
        // empty and is still handed on.
        for (int row = 0; row < police->GetEventCount(); ++row) {
            SPoliceHistoryRequest request;
            if (police->IsEventSelected(row) && police->GetEvent(row, request.Unit, request.Card, request.Channel,
                                                                 request.Camera, request.Start, request.End))
                requests.push_back(request);
        }
        // The rows are copied out before the view is popped, as the form may not outlast that;
        // police must not be used from here on.
        m_view.MainFrameWindow().PopViews(true, 1);
        m_view.Core().SaveHistory().StartPolice(std::move(requests));
        m_view.UpdateButtons();
    }
    return 0;
}
