/*
 * Checks the main frame's status bar: how its panes are laid out, how message text reaches them,
 * and how a progress bar is placed in a pane and removed. Some calls are made from a worker thread
 * while the test's own thread keeps handling events, and their effect is read once the worker has
 * finished. Positions are compared with the live pane rectangles and font metrics rather than
 * fixed pixels.
 */
#include "controls/KelmProgressCtrl.h"
#include "framework/StringTable.h"
#include "shell/MainFrame.h"
#include "support/TempHome.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QTest>

#include <chrono>
#include <future>

#include <gtest/gtest.h>

namespace {

class MainFrameStatusBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame.resize(900, 500);
        frame.show();
        // Pane rectangles are only meaningful once the window is laid out, and a failure here
        // keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }

    // Runs the call on a worker thread, handling the interface thread's
    // events until it has finished.
    template <typename Call>
    auto FromWorker(Call call)
    {
        // The async policy forces a real thread. A deferred call would never report ready, and the
        // loop below would not end.
        auto done = std::async(std::launch::async, call);
        while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            QCoreApplication::processEvents();
        return done.get();
    }

    // Declared before the frame, so it is constructed first and destroyed last.
    TempHome home;
    CMainFrame frame;
};

} // namespace

TEST_F(MainFrameStatusBarTest, FivePanesWithTheConnectionPaneSizedForItsString)
{
    QStatusBar* bar = frame.statusBar();
    for (int pane = 0; pane < CMainFrame::kPaneCount; ++pane)
        EXPECT_NE(bar->findChild<QLabel*>(QStringLiteral("pane%1").arg(pane)), nullptr) << pane;
    EXPECT_EQ(frame.PaneText(0), "Ready");
    const int connectionWidth = QFontMetrics(bar->font()).horizontalAdvance(LoadQString(IDS_CONNECTION_PANE));
    EXPECT_GE(frame.PaneRect(1).width(), connectionWidth);
    EXPECT_GT(frame.PaneRect(0).width(), frame.PaneRect(1).width()) << "the message pane stretches";
    EXPECT_LT(frame.PaneRect(0).right(), frame.PaneRect(1).left());
    for (int pane = 2; pane < CMainFrame::kPaneCount; ++pane)
        EXPECT_GT(frame.PaneRect(pane).left(), frame.PaneRect(pane - 1).left()) << pane;
    EXPECT_EQ(frame.PaneText(7), QString());
}

TEST_F(MainFrameStatusBarTest, StatusTextFromAWorkerReachesTheMessagePane)
{
    FromWorker([this] { frame.SetStatusText("Loading movie"); });
    EXPECT_EQ(frame.PaneText(0), "Loading movie");
    EXPECT_EQ(frame.statusBar()->findChildren<CKelmProgressCtrl*>().size(), 0) << "a text only";
    frame.SetStatusText("Done");
    EXPECT_EQ(frame.PaneText(0), "Done");
}

TEST_F(MainFrameStatusBarTest, ProgressBarSitsAfterTheTextAndGoesAgain)
{
    CKelmProgressCtrl* slot = nullptr;
    const QString text = "Reading";
    // Pane 0, a gap of 10 after the text, -1 for no width limit, and 7 as the number that ends the
    // object name.
    EXPECT_TRUE(FromWorker([&] { return frame.CreateProgressBar(&slot, &text, 0, 10, -1, 7); }));
    ASSERT_NE(slot, nullptr);
    // Becomes null when the control is deleted, which shows that destroying does more than clear
    // the slot.
    QPointer<CKelmProgressCtrl> control = slot;
    EXPECT_EQ(control->parentWidget(), frame.statusBar());
    EXPECT_EQ(control->objectName(), "progress7");
    EXPECT_TRUE(control->isVisible());
    EXPECT_EQ(frame.PaneText(0), "Reading");
    const QRect pane = frame.PaneRect(0);
    const int textWidth = QFontMetrics(frame.statusBar()->font()).horizontalAdvance(text);
    // With a pane starting at 2 and a text 50 wide, the bar may start no further left than 62.
    EXPECT_GE(control->geometry().left(), pane.left() + textWidth + 10);
    EXPECT_EQ(control->geometry().right(), pane.right()) << "the rest of the pane";
    EXPECT_EQ(control->geometry().top(), pane.top());

    EXPECT_TRUE(FromWorker([&] { return frame.DestroyProgressBar(&slot); }));
    EXPECT_EQ(slot, nullptr);
    EXPECT_TRUE(control.isNull());
    EXPECT_TRUE(frame.DestroyProgressBar(&slot)) << "an empty slot is fine";

    // Without a text and with a width limit, in the connection pane.
    ASSERT_TRUE(frame.CreateProgressBar(&slot, nullptr, 1, 10, 40, 2));
    ASSERT_NE(slot, nullptr);
    // With no text the bar starts at the pane's left edge, so the gap of 10 plays no part and the
    // limit of 40 is the exact width.
    EXPECT_EQ(slot->geometry(), QRect(frame.PaneRect(1).topLeft(), QSize(40, frame.PaneRect(1).height())));
    EXPECT_EQ(frame.PaneText(1), QString());
    frame.DestroyProgressBar(&slot);
}

TEST_F(MainFrameStatusBarTest, ANonexistentPaneIsRefused)
{
    CKelmProgressCtrl* slot = nullptr;
    const QString text = "x";
    // Valid panes run from 0 to 4, so 5 and -1 are the nearest misses on either side.
    EXPECT_FALSE(frame.CreateProgressBar(&slot, &text, 5, 10, -1, 1));
    EXPECT_FALSE(frame.CreateProgressBar(&slot, &text, -1, 10, -1, 1));
    EXPECT_EQ(slot, nullptr);
    // The refused calls carried the text "x", and it must not have reached the message pane.
    EXPECT_EQ(frame.PaneText(0), "Ready");
}
