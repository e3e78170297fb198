#pragma once

#include "framework/WindowMessage.h"

#include <QPointer>

class CMainView;
class CMainViewHistoryLink;
class CRequestPoliceHistory;
class CRequestSaveHistory;

// Joins the save-history and police downloads to the main view: "&Save
// History Images" (32785) opens the save-history form, the image window's
// save request opens it around the image shown, "Save &Police Files"
// (32788, whose menu item the frame removes) opens the police form; their
// "KelmViewMainViewHistorySelected" (wParam 1 and 2) starts the loop on the
// history worker, through the history link's download; the history
// request form's answer (wParam 0) goes on to the history link. It keeps
// only widgets: the save-history job is the view's core's
// (CMainViewCore::SaveHistory), which joins its worker before this goes.
class CMainViewSaveHistoryLink {
public:
    CMainViewSaveHistoryLink(CMainView& view, CMainViewHistoryLink& history);
    ~CMainViewSaveHistoryLink();
    CMainViewSaveHistoryLink(const CMainViewSaveHistoryLink&) = delete;
    CMainViewSaveHistoryLink& operator=(const CMainViewSaveHistoryLink&) = delete;

    void OnSaveHistoryImages();
    void OnSaveHistoryFromImage();
    void OnSavePoliceFiles();
    // wParam the kind (0 the history request form, 1 the save-history
    // form, 2 the police form), lParam the form; a form of another kind
    // does nothing.
    LRESULT OnHistorySelected(WPARAM kind, LPARAM form);

private:
    void PushSaveForm(CRequestSaveHistory* form);

    CMainView& m_view;
    CMainViewHistoryLink& m_historyLink;
    QPointer<CRequestSaveHistory> m_saveForm;
    QPointer<CRequestPoliceHistory> m_policeForm;
};
