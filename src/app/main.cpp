// The kelmview program: the application object runs start-up with the
// viewer's, the configuration editor's and the automation view's forms and
// the maintenance dialogs, then the interface thread's event loop runs until
// the main window closes or a signal asks the program to stop.
#include "app/QuitOnSignal.h"
#include "automation/AutoForms.h"
#include "config/ConfigForms.h"
#include "config/MaintenanceDialogs.h"
#include "framework/InterfaceThread.h"
#include "framework/TextCodec.h"
#include "shell/KelmViewApp.h"
#include "shell/ProgramOptions.h"
#include "viewer/SearchProgress.h"
#include "viewer/ViewerForms.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Asked what it takes or which it is, the program says so and ends
    // before it opens a window or touches a file.
    if (const auto information = CommandLineInformation(std::vector<std::string>(argv + 1, argv + argc))) {
        std::fputs(information->c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("KelmView");
    InstallInterfaceMessagePump();
    CQuitOnSignal quitOnSignal;

    std::vector<std::string> arguments;
    const QStringList list = QApplication::arguments();
    for (qsizetype i = 1; i < list.size(); ++i)
        arguments.push_back(ToCore(list[i]));

    // The unit data records' please-wait box and search progress window.
    CViewerRecordScreens recordScreens;
    IRecordScreens::Install(&recordScreens);

    CKelmViewApp app;
    app.SetFormFactory([](CMainFrame& frame, unsigned form) -> CKVFormView* {
        if (CKVFormView* view = CreateConfigForm(frame, form))
            return view;
        if (CKVFormView* view = CreateAutomationForm(frame, form))
            return view;
        return CreateViewerForm(frame, form);
    });
    app.SetDialogOpener(OpenMaintenanceDialog);
    int result = 0;
    if (!app.InitInstance(arguments))
        result = app.StartFailureStatus();
    else if (!quitOnSignal.Requested())
        result = QApplication::exec();
    app.ExitInstance();
    IRecordScreens::Install(nullptr);
    return result;
}
