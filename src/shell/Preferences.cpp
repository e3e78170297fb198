#include "shell/Preferences.h"

#include "framework/StringTable.h"
#include "shell/MainFrame.h"
#include "shell/PreferencesGeneral.h"
#include "shell/PreferencesSaveHistory.h"

CPreferences::CPreferences(CMainFrame& frame, QWidget* parent, int firstPage)
    : CPropertySheet(LoadQString(IDS_PREFERENCES), parent, firstPage)
    , m_frame(frame)
    , m_general(new CPreferencesGeneral(frame, this))
    , m_saveHistory(new CPreferencesSaveHistory(this))
{
    AddPages();
}

void CPreferences::AddPages()
{
    AddPage(m_general);
    AddPage(m_saveHistory);
}
