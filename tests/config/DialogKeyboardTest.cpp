// The configuration editor's dialogs driven from the keyboard: the focus
// opens on the first field, Tab follows the layout, Return presses OK,
// Escape cancels, and no mnemonic is shared.
#include "ConfigSite.h"

#include "config/BatteryLevel.h"
#include "config/EditACCard.h"
#include "config/EditAlarmRecord.h"
#include "config/EditTimedRecord.h"
#include "config/EditTriggeredRecord.h"
#include "config/IOStatusDialog.h"
#include "config/ImageSettingsDlg.h"
#include "config/InputHistoryDialog.h"
#include "config/SoftwareVersion.h"
#include "shell/MainFrame.h"
#include "support/TempHome.h"
#include "support_gui/KeyboardCheck.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogKeyboard, EveryDialogIsDrivenFromTheKeyboard)
{
    TempHome home;
    CMainFrame frame;
    ExpectKeyboardDrivable({
        {"timed record", [] { return std::make_unique<CEditTimedRecord>(nullptr); }, {}},
        {"alarm record", [] { return std::make_unique<CEditAlarmRecord>(nullptr); }, {}},
        {"triggered record", [] { return std::make_unique<CEditTriggeredRecord>(nullptr); }, {}},
        {"access-control card", [] { return std::make_unique<CEditACCard>(); }, {}},
        {"software version", [&] { return std::make_unique<CSoftwareVersion>(frame); }, {}},
    });
}

// The dialogs that ask a connected unit, against a site of two simulated
// units (so that the unit lists are enabled too).
class UnitDialogKeyboard : public ConfigSite {};

TEST_F(UnitDialogKeyboard, EveryDialogIsDrivenFromTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(Connect({SimSite::CompleteUnit("North"), SimSite::CompleteUnit("South")}));
    CMainFrame& frame = *m_frame;
    ExpectKeyboardDrivable({
        {"input/output status", [&] { return std::make_unique<CIOStatusDialog>(frame); }, {}},
        {"input history", [&] { return std::make_unique<CInputHistoryDialog>(frame); }, {}},
        {"image settings", [&] { return std::make_unique<CImageSettingsDlg>(frame); }, {}},
        {"battery level", [&] { return std::make_unique<CBatteryLevel>(frame); }, {}},
    });
}

} // namespace
