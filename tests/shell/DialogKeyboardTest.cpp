// The shell's dialogs driven from the keyboard: the focus opens on the first
// field, Tab follows the layout, Return presses OK, Escape cancels, and no
// mnemonic is shared. Each page of the preferences counts as a dialog.
#include "shell/AboutDlg.h"
#include "shell/ConnectionInfoDlg.h"
#include "shell/KelmViewPrintDialog.h"
#include "shell/MainFrame.h"
#include "shell/Password.h"
#include "shell/Preferences.h"
#include "support/TempHome.h"
#include "support_gui/KeyboardCheck.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogKeyboard, EveryDialogIsDrivenFromTheKeyboard)
{
    TempHome home;
    CMainFrame frame;
    std::vector<SKeyboardCase> cases = {
        {"log-on", [] { return std::make_unique<CPassword>(); }, {}},
        {"first user", [] { return std::make_unique<CPassword>(nullptr, true); }, {}},
        {"about", [] { return std::make_unique<CAboutDlg>(); }, {}},
        {"print",
         [] {
             auto dialog = std::make_unique<CKelmViewPrintDialog>(false, PD_NOSELECTION | PD_HIDEPRINTTOFILE);
             dialog->SetNumberOfImages(8);
             return dialog;
         },
         {}},
        {"print setup", [] { return std::make_unique<CKelmViewPrintDialog>(true, 0); }, {}},
        {"connection info", [&] { return std::make_unique<CConnectionInfoDlg>(&frame, &frame); }, {}},
    };
    for (int page = 0; page < CPreferences(frame).GetPageCount(); ++page)
        cases.push_back({"preferences",
                         [&frame, page] {
                             auto sheet = std::make_unique<CPreferences>(frame);
                             EXPECT_TRUE(sheet->SetActivePage(page));

                             return sheet;
                         },
                         {}});
    ExpectKeyboardDrivable(cases);
}

} // namespace
