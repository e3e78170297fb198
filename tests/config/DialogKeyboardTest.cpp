// The configuration editor's dialogs driven from the keyboard: the focus
// opens on the first field, Tab follows the layout, Return presses OK,
// Escape cancels, and no mnemonic is shared.
#include "ConfigSite.h"

#include "config/BatteryLevel.h"
#include "config/ConfigCamera.h"
#include "config/EditACCard.h"
#include "config/EditAlarmRecord.h"
#include "config/EditTimedRecord.h"
#include "config/EditTriggeredRecord.h"
#include "config/IOStatusDialog.h"
#include "config/ImageSettingsDlg.h"
#include "config/InputHistoryDialog.h"
#include "config/SoftwareVersion.h"
#include "controls/SECMaskEditHex.h"
#include "shell/MainFrame.h"
#include "support/TempHome.h"
#include "support_gui/KeyboardCheck.h"

#include <QApplication>
#include <QTabBar>
#include <QTest>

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

// Tab from the tabs walks the camera page as it is laid out (the right
// column of its lower block after the left one), then Save and Cancel.
TEST_F(UnitDialogKeyboard, TheEditorsCameraPageThenItsButtons)
{
    CConfigMain* editor = nullptr;
    CConfigCamera* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPage(editor, page));
    editor->Tabs()->setCurrentWidget(page);
    editor->SetModified(true);
    editor->Tabs()->tabBar()->setFocus();
    std::vector<QWidget*> order;
    for (QWidget* now = editor->Tabs()->tabBar(); order.size() < 100;) {
        order.push_back(now);
        QTest::keyClick(now, Qt::Key_Tab);
        now = QApplication::focusWidget();
        if (now == order.front())
            break;
    }
    const auto at = [&](const QWidget* widget) {
        return std::find(order.begin(), order.end(), widget) - order.begin();
    };
    EXPECT_EQ(at(page->TimingCombo()), at(page->SoftwareDropEdit()) + 1);
    EXPECT_EQ(at(editor->SaveButton()), static_cast<ptrdiff_t>(order.size()) - 2);
    EXPECT_EQ(at(editor->CancelButton()), static_cast<ptrdiff_t>(order.size()) - 1);
}

} // namespace
