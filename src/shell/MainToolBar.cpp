/*
 * Builds the main tool bar in two stages: the constructor names the bar, and Create fills it with
 * buttons and two percentage choices tied to a command router. Create must run before
 * ShowDisconnect, which uses the two actions stored there; until then they are null.
 */
#include "shell/MainToolBar.h"

#include "framework/CommandIds.h"
#include "framework/StringTable.h"
#include "shell/ToolBarParts.h"

#include <QAction>
#include <QComboBox>

namespace {

constexpr int kComboWidth = 70;

} // namespace

CMainToolBar::CMainToolBar(QWidget* parent)
    : QToolBar(parent)
{
    setObjectName("mainToolBar");
    setWindowTitle(tr("Main"));
    // Only the text before the first line break becomes the status tip; a string without one is
    // used whole.
    toggleViewAction()->setStatusTip(LoadQString(IDS_MAIN_TOOLBAR).section('\n', 0, 0));
}

void CMainToolBar::Create(CCommandRouter& router)
{
    m_connect = AddCommandButton(this, router, ID_TB_CONNECT);
    m_disconnect = AddCommandButton(this, router, ID_TB_DISCONNECT);
    ShowDisconnect(false);
    addSeparator();
    AddCommandButton(this, router, ID_ZOOM_IN);
    AddCommandButton(this, router, ID_ZOOM_OUT);
    m_zoom = AddCommandCombo(this, router, ID_ZOOM_COMBO, kComboWidth);
    // The format gives "25%" for 25. Filling an empty QComboBox selects its first entry, hence the
    // reset to -1 at the end.
    AddNumberEntries(m_zoom, {25, 50, 100, 200, 400, 600, 800, 1000}, "%d%%");
    addSeparator();
    AddCommandButton(this, router, ID_SIZE_UP);
    AddCommandButton(this, router, ID_SIZE_DOWN);
    m_size = AddCommandCombo(this, router, ID_SIZE_COMBO, kComboWidth);
    AddNumberEntries(m_size, {100, 50, 25}, "%d%%");
    addSeparator();
    AddCommandButton(this, router, ID_IMAGE_SETTINGS);
    AddCommandButton(this, router, ID_UPDATE_DATA);
    AddCommandButton(this, router, ID_CONNECTION_INFO);
    // The first update pass selects the entries.
    m_zoom->setCurrentIndex(-1);
    m_size->setCurrentIndex(-1);
}

void CMainToolBar::ShowDisconnect(bool connected)
{
    m_connect->setVisible(!connected);
    m_disconnect->setVisible(connected);
}
