// The viewer's dialogs driven from the keyboard: the focus opens on the
// first field, Tab follows the layout, Return presses OK, Escape cancels,
// and no mnemonic is shared.
#include "support_gui/KeyboardCheck.h"
#include "viewer/SaveAVIFileDlg.h"
#include "viewer/SearchProgress.h"
#include "viewer/WaitForTrigger.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogKeyboard, EveryDialogIsDrivenFromTheKeyboard)
{
    ExpectKeyboardDrivable({
        {"AVI export", [] { return std::make_unique<CSaveAVIFileDlg>(); }, {}},
        {"wait for trigger", [] { return std::make_unique<CWaitForTrigger>(nullptr); }, {}},
        {"search progress", [] { return std::make_unique<CSearchProgress>(); }, {QStringLiteral("Cancel"), QString()}},
    });
}

} // namespace
