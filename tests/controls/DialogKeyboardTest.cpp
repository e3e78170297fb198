// The dialogs of the controls library driven from the keyboard: the focus
// opens on the first field, Tab follows the layout, Return presses OK,
// Escape cancels, and no mnemonic is shared.
#include "controls/ChooseDirDlg.h"
#include "controls/GetIPAddress.h"
#include "support/TempHome.h"
#include "support_gui/KeyboardCheck.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogKeyboard, EveryDialogIsDrivenFromTheKeyboard)
{
    TempHome home;
    const std::vector<SKeyboardCase> cases = {
        {"address",
         [] {
             auto dialog = std::make_unique<CGetIPAddress>();
             dialog->SetUnitNumber(2);
             dialog->SetAddress(0xC0A80114, 5200);
             return dialog;
         },
         {}},
        {"folder chooser",
         [&] {
             auto dialog = std::make_unique<CChooseDirDlg>();
             dialog->SetInitialFolder(QString::fromStdString(home.Path()));
             return dialog;
         },
         {}},
    };
    ExpectKeyboardDrivable(cases);
}

} // namespace
