#pragma once

#include "framework/WindowMessage.h"
#include "viewcore/MainViewSaveHistory.h"

#include <QPointer>

class CMainView;
class CRequestPoliceHistory;
class CRequestSaveHistory;

// Joins the save-history and police downloads to the main view: "&Save
// History Images" (32785) opens the save-history form, the image window's
// save request opens it around the image shown, "Save &Police Files"
// (32788, whose menu item the frame removes) opens the police form; their
// "KelmViewMainViewHistorySelected" (wParam 1 and 2) starts the loop on the
// history worker. Owned by the view, which joins its workers before this
// goes.
class CMainViewSaveHistoryLink {
public:
    explicit CMainViewSaveHistoryLink(CMainView& view);
    ~CMainViewSaveHistoryLink();
    CMainViewSaveHistoryLink(const CMainViewSaveHistoryLink&) = delete;
    CMainViewSaveHistoryLink& operator=(const CMainViewSaveHistoryLink&) = delete;

    CMainViewSaveHistory& SaveHistory() { return m_save; }

    void OnSaveHistoryImages();
    void OnSaveHistoryFromImage();
    void OnSavePoliceFiles();
    // wParam the kind (1 the save-history form, 2 the police form), lParam
    // the form; another kind or form does nothing.
    LRESULT OnHistorySelected(WPARAM kind, LPARAM form);

    // The preview step and frequency the image window's save request takes.
    int m_nSaveEveryXth = 1;
    int m_nFrequencyMs = 0;

private:
    void PushSaveForm(CRequestSaveHistory* form);

    CMainView& m_view;
    CMainViewSaveHistory m_save;
    QPointer<CRequestSaveHistory> m_saveForm;
    QPointer<CRequestPoliceHistory> m_policeForm;
};
