// The configuration editor's dialogs driven from the keyboard: the focus
// opens on the first field, Tab follows the layout, Return presses OK,
// Escape cancels, and no mnemonic is shared.
#include "config/EditACCard.h"
#include "config/EditAlarmRecord.h"
#include "config/EditTimedRecord.h"
#include "config/EditTriggeredRecord.h"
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

} // namespace
