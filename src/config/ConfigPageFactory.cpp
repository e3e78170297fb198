/*
 * Makes the page object for each page kind. The pages get no parent here; CConfigMain passes them
 * to its tab window, which takes ownership.
 */
#include "config/ConfigPageFactory.h"

#include "config/ConfigAccessControl.h"
#include "config/ConfigAlarmRecording.h"
#include "config/ConfigCamera.h"
#include "config/ConfigComms.h"
#include "config/ConfigHistoryRecording.h"
#include "config/ConfigRegister.h"
#include "config/ConfigTime.h"

CConfigBase* CreateConfigPage(EConfigPage page, CMainFrame& frame)
{
    // A new kind needs a case here as well as a row in kPages.
    switch (page) {
    case EConfigPage::Camera:
        return new CConfigCamera(frame);
    case EConfigPage::Time:
        return new CConfigTime(frame);
    case EConfigPage::Comms:
        return new CConfigComms(frame);
    case EConfigPage::HistoryRecording:
        return new CConfigHistoryRecording(frame);
    case EConfigPage::AlarmRecording:
        return new CConfigAlarmRecording(frame);
    case EConfigPage::Register:
        return new CConfigRegister(frame);
    case EConfigPage::AccessControl:
        return new CConfigAccessControl(frame);
    }
    // Reached for a value outside the cases; CConfigMain leaves such a page out.
    return nullptr;
}
