#pragma once

#include "framework/WindowMessage.h"

#include <QPointer>

class CMainView;
class CRequestHistory;

// Joins the main view's history half to the view: the "&History Images"
// command (32784, also the "View History Images" button) opens the history
// request form, pre-filled with the last request or a command-line start;
// "KelmViewMainViewHistorySelected" from that form starts the download; the
// video tool bar's commands 33200 to 33208 step through and play the movie;
// the auto test fetches its images through the same download. It keeps
// only widgets: the history job and its playback are the view's core's
// (CMainViewCore::History), which joins their workers before this goes.
class CMainViewHistoryLink {
public:
    explicit CMainViewHistoryLink(CMainView& view);
    CMainViewHistoryLink(const CMainViewHistoryLink&) = delete;
    CMainViewHistoryLink& operator=(const CMainViewHistoryLink&) = delete;

    // The form the command opened and that has not answered yet.
    CRequestHistory* PendingForm() const;

    void OnViewHistoryImages();
    // wParam the kind (0: the history request form), lParam the form.
    LRESULT OnHistorySelected(WPARAM kind, LPARAM form);

private:
    CMainView& m_view;
    QPointer<CRequestHistory> m_form;
};
