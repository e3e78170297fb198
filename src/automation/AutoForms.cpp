/*
 * Allocates a new automation view per call, which the caller takes over.
 */
#include "automation/AutoForms.h"

#include "automation/AutoMain.h"
#include "framework/CommandIds.h"

CKVFormView* CreateAutomationForm(CMainFrame& frame, unsigned form)
{
    return form == IDD_AUTO_MAIN ? new CAutoMain(frame) : nullptr;
}
