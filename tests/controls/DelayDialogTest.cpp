/*
 * Checks the "please wait" window that a caller puts up before long work: its texts and window
 * flags, that it is already painted when the call returns, and that the user cannot dismiss it.
 */
#include "controls/DelayDialog.h"
#include "framework/StringTable.h"

#include <QLabel>
#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Counts the paint events of the widget it watches.
class CPaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the dialog still paints itself and counting changes
        // nothing.
        return false;
    }
};

} // namespace

TEST(DelayDialog, ShowsItsTextsOverTheParentWithoutButtonsOrCloseBox)
{
    QWidget owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    auto dialog = CDelayDialog::Open(&owner, IDS_SAVING_DATA, IDS_PLEASE_WAIT);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->parentWidget(), &owner);
    EXPECT_EQ(dialog->windowTitle(), "Please Wait");
    EXPECT_EQ(dialog->findChild<QLabel*>("message")->text(), "Saving data...");
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowSystemMenuHint);
}

TEST(DelayDialog, IsPaintedBeforeTheCallersWorkBegins)
{
    CDelayDialog dialog;
    dialog.SetText(IDS_LOADING_MOTION_TIMES, IDS_PLEASE_WAIT);
    // Installed before ShowNow(), because the paint events of interest are delivered inside that
    // call.
    CPaintCounter counter;
    dialog.installEventFilter(&counter);
    dialog.ShowNow();
    // No event loop has run since: the work would start here.
    EXPECT_GT(counter.paints, 0);
    EXPECT_EQ(dialog.MessageText(), "Loading Motion Times for selected day.\nPlease Wait...");
}

TEST(DelayDialog, OnlyItsOwnerEndsIt)
{
    auto dialog = CDelayDialog::Open(nullptr, IDS_SAVING_DATA, IDS_PLEASE_WAIT);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    // close() returns false when the widget refuses the close event, so neither Escape nor a close
    // request hides the dialog; the caller ends it through the object it owns.
    EXPECT_FALSE(dialog->close());
    EXPECT_TRUE(dialog->isVisible());
}
