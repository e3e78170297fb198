#include "config/MaintenanceDialogs.h"

#include "config/BatteryLevel.h"
#include "config/ImageSettingsDlg.h"
#include "config/InputHistoryDialog.h"
#include "config/IOStatusDialog.h"
#include "config/SoftwareVersion.h"
#include "framework/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/MainViewInterface.h"

#include <QWidget>

namespace {

// The main view when it is a window, else the frame.
QWidget* MainViewWindow(CMainFrame& frame)
{
    if (auto* view = dynamic_cast<QWidget*>(frame.MainView()))
        return view;
    return &frame;
}

// Deletes the open dialog of the kind (its worker stops with it) and shows a
// new one, owned by the window.
template <typename Dialog>
void ReplaceModeless(CMainFrame& frame, const char* name)
{
    QWidget* owner = MainViewWindow(frame);
    for (QWidget* open : owner->findChildren<Dialog*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly))
        delete open;
    auto* dialog = new Dialog(frame, owner);
    dialog->show();
}

} // namespace

void OpenMaintenanceDialog(CMainFrame& frame, unsigned command)
{
    switch (command) {
    case ID_IMAGE_SETTINGS: {
        CImageSettingsDlg dialog(frame, &frame);
        dialog.DoModal();
        break;
    }
    case ID_SYSTEM_VERSION: {
        CSoftwareVersion dialog(frame, &frame);
        dialog.DoModal();
        break;
    }
    case ID_BATTERY_LEVEL: {
        CBatteryLevel dialog(frame, &frame);
        dialog.DoModal();
        break;
    }
    case ID_IO_STATUS:
        ReplaceModeless<CIOStatusDialog>(frame, "ioStatus");
        break;
    case ID_INPUT_HISTORY:
        ReplaceModeless<CInputHistoryDialog>(frame, "inputHistory");
        break;
    default:
        break;
    }
}
