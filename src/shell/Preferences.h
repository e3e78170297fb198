#pragma once

#include "framework/PropertySheet.h"

class IFrameServices;
class CPreferencesGeneral;
class CPreferencesPellorin;
class CPreferencesSaveHistory;
class CPreferencesShowCameras;

// The preferences: General, Save History Images and Pellorin always; Show
// Cameras only while a site is connected and the user may edit the
// configuration.
class CPreferences : public CPropertySheet {
    Q_OBJECT
public:
    CPreferences(IFrameServices& frame, QWidget* parent = nullptr, int firstPage = 0);

    CPreferencesGeneral* General() const { return m_general; }
    CPreferencesSaveHistory* SaveHistory() const { return m_saveHistory; }
    CPreferencesPellorin* Pellorin() const { return m_pellorin; }
    // Null when the page is not part of the sheet.
    CPreferencesShowCameras* ShowCameras() const { return m_showCameras; }

private:
    void AddPages(IFrameServices& frame);

    CPreferencesGeneral* m_general;
    CPreferencesSaveHistory* m_saveHistory;
    CPreferencesPellorin* m_pellorin;
    CPreferencesShowCameras* m_showCameras = nullptr;
};
