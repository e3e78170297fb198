/*
 * Turns the number of the configuration form into a new editor view.
 */
#include "config/ConfigForms.h"

#include "config/ConfigMain.h"
#include "framework/CommandIds.h"

CKVFormView* CreateConfigForm(CMainFrame& frame, unsigned form)
{
    return form == IDD_CONFIG_MAIN ? new CConfigMain(frame) : nullptr;
}
