/*
 * Builds the preferences sheet: the constructor creates three pages, then AddPages appends them in
 * display order and adds a fourth if the frame's state allows it.
 */
#include "shell/Preferences.h"

#include "framework/StringTable.h"
#include "shell/FrameServices.h"
#include "shell/PreferencesGeneral.h"
#include "shell/PreferencesPellorin.h"
#include "shell/PreferencesSaveHistory.h"
#include "shell/PreferencesShowCameras.h"
#include "site/sitelist/SiteFrame.h"

CPreferences::CPreferences(IFrameServices& frame, QWidget* parent, int firstPage)
    : CPropertySheet(LoadQString(IDS_PREFERENCES), parent, firstPage)
    , m_general(new CPreferencesGeneral(frame, this))
    , m_saveHistory(new CPreferencesSaveHistory(this))
    , m_pellorin(new CPreferencesPellorin(this))
{
    AddPages(frame);
}

void CPreferences::AddPages(IFrameServices& frame)
{
    AddPage(m_general);
    AddPage(m_saveHistory);
    AddPage(m_pellorin);
    // Tested once, during construction; connecting later does not add the page to a sheet that
    // already exists.
    if (frame.IsConnected() && (frame.Rights() & kRightEditConfiguration) != 0) {
        m_showCameras = new CPreferencesShowCameras(frame, this);
        AddPage(m_showCameras);
    }
}
