#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

// Handles events until the condition holds; false when it still does not
// after the time-out. Use with ASSERT_TRUE/EXPECT_TRUE: Qt Test's own QTRY
// macros report to Qt Test, which GoogleTest never hears of.
template <typename Condition>
bool WaitUntil(Condition condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}
