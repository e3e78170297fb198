// A quit request that arrives while PumpMessagesFor waits must end the wait
// and still end the program's main loop. Its own program: once a quit was
// requested, no later event loop of the process runs.
#include "framework/InterfaceThread.h"
#include "platform/Tick.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

TEST(PumpMessagesFor, KeepsQuitRequest)
{
    uint32_t pumped = 0;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(30, qApp, &QCoreApplication::quit);
        const uint32_t start = GetTickCount();
        PumpMessagesFor(5000);
        pumped = TicksSince(start);
    });
    QTimer::singleShot(8000, [] { QCoreApplication::exit(99); });
    const uint32_t start = GetTickCount();
    const int result = QCoreApplication::exec();
    EXPECT_EQ(result, 0) << "the main loop did not see the quit";
    EXPECT_LT(pumped, 2000u);
    EXPECT_LT(TicksSince(start), 4000u);
}
