// main() of the screen tests: GoogleTest inside an off-screen QApplication.
#include "framework/InterfaceThread.h"
#include "support_gui/UnexpectedMessageBoxes.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("KELMVIEW_TIMEOUT_PERCENT", "5", 0);
    // The screens show dates, times and numbers in the system locale's
    // forms and digits, and QApplication takes that locale for the C
    // library's formatting too: the tests expect the same texts on every
    // machine, so they run in the C locale whatever the user's is.
    setenv("LC_ALL", "C.UTF-8", 1);
    QApplication application(argc, argv);
    InstallInterfaceMessagePump();
    CUnexpectedMessageBoxes unexpected;
    InstallMessageBoxPresenter(&unexpected);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
