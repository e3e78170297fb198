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
    QApplication application(argc, argv);
    InstallInterfaceMessagePump();
    CUnexpectedMessageBoxes unexpected;
    InstallMessageBoxPresenter(&unexpected);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
