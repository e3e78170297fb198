/*
 * Opens the history request form and turns its answer into a download. The constructor registers
 * the handlers; the command then builds a form, keeps it in m_form and pushes it as a view of the
 * main frame. The form answers with a message carrying its own address, which is checked against
 * m_form before its values go to the history job. m_form thus serves both as the mark that a form
 * is waiting and as proof of who answers.
 */
#include "viewer/MainViewHistoryLink.h"

#include "framework/CommandIds.h"
#include "framework/InterfaceThread.h"
#include "framework/MessageBox.h"
#include "framework/TextCodec.h"
#include "shell/MainFrame.h"
#include "viewcore/workers/MainViewMessages.h"
#include "viewer/MainView.h"
#include "viewer/RequestHistory.h"

// The handlers registered here hold this object, so it must last as long as the view's maps may
// call them.
CMainViewHistoryLink::CMainViewHistoryLink(CMainView& view)
    : m_view(view)
{
    // The worker's boxes are shown on the interface thread; the worker goes on.
    m_view.Core().History().SetMessageBox([view = &m_view](const std::string& text, const std::string& caption) {
        // Both strings are copied, because the references belong to the worker's call and may be
        // gone when the box is shown.
        RunOnInterfaceThread(view, [view, text, caption] {
            ShowMessageBox(view, FromCore(text), FromCore(caption), MessageButtons::Ok, MessageIcon::Warning);
        });
    });
    m_view.Commands().On(
        ID_HISTORY_IMAGES, [this] { OnViewHistoryImages(); },
        [this](CCmdUI& state) { state.Enable(MainViewButtonRules(m_view.Core().ButtonState()).viewHistory); });
    CMessageMap& messages = m_view.Messages();
    messages.On(kMainViewHistorySelected, [this](WPARAM kind, LPARAM form) { return OnHistorySelected(kind, form); });
    for (unsigned command : {ID_MOVIE_FIRST, ID_MOVIE_BACK, ID_MOVIE_BACK_MULTI, ID_MOVIE_FORWARD_MULTI,
                             ID_MOVIE_FORWARD, ID_MOVIE_LAST, ID_PLAY_RATE_COMBO, ID_MOVIE_PLAY})
        messages.On(command, [this, command](WPARAM wParam, LPARAM lParam) {
            m_view.Core().History().OnMovieCommand(command, wParam, lParam);
            return LRESULT(0);
        });
}

CRequestHistory* CMainViewHistoryLink::PendingForm() const
{
    return m_form;
}

void CMainViewHistoryLink::OnViewHistoryImages()
{
    // A form that was closed is no longer waited for, even before it is gone.
    if (m_form && m_view.MainFrameWindow().ActiveView() != m_form)
        m_form = nullptr;
    // The button rule is tested again because this method is public and can be called without the
    // command's enabled state being asked.
    if (!MainViewButtonRules(m_view.Core().ButtonState()).viewHistory || m_form)
        return;
    CMainViewHistory& history = m_view.Core().History();
    history.ClearSaveChoices();
    auto* form = new CRequestHistory(m_view.MainFrameWindow());
    bool autoOk = false;
    std::string start, camera;
    // A command-line start goes into the history's request before that is read below, so the form
    // shows it. autoOk stays false without one.
    if (m_view.TakeHistoryStart(start, camera))
        autoOk = history.ApplyCommandLineStart(start, camera);
    if (history.PrefillsRequest()) {
        const SHistoryRequest& r = history.Request();
        form->SetSearchCriteria(r.bSearchText, r.SearchWords, r.SearchConnectors, r.bIgnoreCase);
        form->SetRequest(r.bTimeTrack, r.Start, r.bEndTime, r.End, r.DurationMs, r.FrequencyMs, r.bFrequency, r.Unit,
                         r.Card, r.Channel, r.Camera, r.TrackData, r.TrackKind, autoOk, r.EveryXth);
    }
    // Target and m_form are set before the form is pushed, so that its answer finds both in place.
    form->SetTargetView(&m_view);
    m_form = form;
    m_view.MainFrameWindow().PushView(form, IDD_REQUEST_HISTORY, false);
}

LRESULT CMainViewHistoryLink::OnHistorySelected(WPARAM kind, LPARAM form)
{
    // Only the form this view opened answers, and only as a history request.
    if (kind != 0 || !m_form || reinterpret_cast<LPARAM>(m_form.data()) != form)
        return 0;
    CRequestHistory* request = m_form;
    // Cleared before the request starts, so the same form answering twice starts only one
    // download.
    m_form = nullptr;
    CMainViewHistory& history = m_view.Core().History();
    // Starts from a copy of the last request: a field that neither getter writes keeps its earlier
    // value.
    SHistoryRequest chosen = history.Request();
    request->GetSearchCriteria(chosen);
    request->GetRequest(chosen);
    history.StartRequest(chosen);
    m_view.UpdateButtons();
    return 0;
}
