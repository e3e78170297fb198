#pragma once

#include "framework/PropertySheet.h"

class CMainFrame;
class CPreferencesGeneral;
class CPreferencesSaveHistory;

// The preferences: the General and Save History Images pages always.
class CPreferences : public CPropertySheet {
    Q_OBJECT
public:
    CPreferences(CMainFrame& frame, QWidget* parent = nullptr, int firstPage = 0);

    CPreferencesGeneral* General() const { return m_general; }
    CPreferencesSaveHistory* SaveHistory() const { return m_saveHistory; }

private:
    void AddPages();

    CMainFrame& m_frame;
    CPreferencesGeneral* m_general;
    CPreferencesSaveHistory* m_saveHistory;
};
