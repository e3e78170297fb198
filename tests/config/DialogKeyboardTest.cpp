// The configuration editor's dialogs driven from the keyboard: the focus
// opens on the first field, Tab follows the layout, Return presses OK,
// Escape cancels, and no mnemonic is shared.
#include "ConfigSite.h"

#include "config/BatteryLevel.h"
#include "config/ConfigCamera.h"
#include "config/ConfigRegister.h"
#include "config/ConfigTime.h"
#include "config/EditACCard.h"
#include "config/EditAlarmRecord.h"
#include "config/EditTimedRecord.h"
#include "config/EditTriggeredRecord.h"
#include "config/IOStatusDialog.h"
#include "config/ImageSettingsDlg.h"
#include "config/InputHistoryDialog.h"
#include "config/SoftwareVersion.h"
#include "controls/SECMaskEditHex.h"
#include "controls/TumbixListCtrl.h"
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

// Each focus Tab gives from the start until it comes round.
std::vector<QWidget*> TabWalk(QWidget* start)
{
    start->setFocus();
    std::vector<QWidget*> order;
    for (QWidget* now = start; order.size() < 200;) {
        order.push_back(now);
        QTest::keyClick(now, Qt::Key_Tab);
        now = QApplication::focusWidget();
        if (now == start)
            break;
    }
    return order;
}

// Tab from the tabs walks a page as it is laid out, read-only fields
// included, then Save and Cancel; each row's fields follow one another.
TEST_F(UnitDialogKeyboard, EditorPagesFollowTheirLayoutThenSaveAndCancel)
{
    CConfigMain* editor = nullptr;
    CConfigCamera* camera = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPage(editor, camera));
    CConfigTime* time = PageOf<CConfigTime>(editor);
    CConfigRegister* registers = PageOf<CConfigRegister>(editor);
    ASSERT_TRUE(time && registers);
    editor->SetModified(true);
    struct Case {
        CConfigBase* page;
        std::vector<QWidget*> run; // consecutive in the Tab order
    };
    for (const Case& c : {
             // The right column of the lower block after the left one.
             Case{camera, {camera->SoftwareDropEdit(), camera->TimingCombo(), camera->RateEdit()}},
             Case{time, {time->UnitCombo(), time->UnitTimeEdit(), time->PcTimeEdit(), time->SetFromPcButton()}},
             Case{registers, {registers->UnitCombo(), registers->MaximumEdit(), registers->List()}},
         }) {
        SCOPED_TRACE(c.page->Title().toStdString());
        editor->Tabs()->setCurrentWidget(c.page);
        const std::vector<QWidget*> order = TabWalk(editor->Tabs()->tabBar());
        const auto at = [&](const QWidget* widget) {
            return std::find(order.begin(), order.end(), widget) - order.begin();
        };
        for (size_t i = 1; i < c.run.size(); ++i)
            EXPECT_EQ(at(c.run[i]), at(c.run[i - 1]) + 1) << i;
        EXPECT_EQ(at(editor->SaveButton()), static_cast<ptrdiff_t>(order.size()) - 2);
        EXPECT_EQ(at(editor->CancelButton()), static_cast<ptrdiff_t>(order.size()) - 1);
    }
}

} // namespace
