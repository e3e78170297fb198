// The automation editor's dialogs driven from the keyboard: the focus opens
// on the first field, Tab follows the layout, Return presses OK, Escape
// cancels, and no mnemonic is shared.
#include "automation/AutoDeviceConfigPopup.h"
#include "automation/AutoPortConfigPopup.h"
#include "site/sitelist/SiteListData.h"
#include "support_gui/KeyboardCheck.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogKeyboard, EveryDialogIsDrivenFromTheKeyboard)
{
    CSiteListData sites;
    ASSERT_TRUE(sites.AddSite());
    ExpectKeyboardDrivable({
        {"port", [&] { return std::make_unique<CAutoPortConfigPopup>(sites, 0); }, {}},
        {"device", [] { return std::make_unique<CAutoDeviceConfigPopup>(nullptr); }, {}},
    });
}

} // namespace
