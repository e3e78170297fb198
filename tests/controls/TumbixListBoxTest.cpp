/*
 * Checks a list box whose popup menu options and double clicks are reported to its parent as
 * messages. The fixture's parent window logs those messages, while a popup driver reads and
 * answers the menu that a simulated right click opens. Posted messages reach the log only once
 * events are processed, so RightClick pumps by itself and the double-click test does so by hand.
 * Option ids are handed out in the order of the calls, which makes the order in SetUp part of what
 * the tests expect.
 */
#include "controls/ContextHelp.h"
#include "controls/TumbixListBox.h"
#include "ListTestSupport.h"

#include <QContextMenuEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Notify = CTumbixListBox::SNotifyData;

// Three items leave free space under them in a box 300 pixels high, so that clicks can land both
// on and off an item.
class TumbixListBox : public testing::Test {
protected:
    void SetUp() override
    {
        parent.resize(300, 300);
        box = new CTumbixListBox(&parent);
        box->setGeometry(0, 0, 300, 300);
        for (const char* text : {"1 Front door", "2 Loading bay", "3 Office"})
            box->addItem(text);
        // The submenu's parent must be added first, since its returned id is passed on to the
        // children. Of the two flags, the first offers an option on an item and the second off the
        // items, so Delete and Edit are missing below the last row.
        ids.push_back(box->AddPopupMenuOption("&Sort By", true, true));
        ids.push_back(box->AddPopupMenuOption("&Number", true, true, ids[0]));
        ids.push_back(box->AddPopupMenuOption("&Description", true, true, ids[0]));
        ids.push_back(box->AddPopupMenuOption("&New", true, true));
        ids.push_back(box->AddPopupMenuOption("&Delete", true, false));
        ids.push_back(box->AddPopupMenuOption("&Edit", true, false));
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }

    QStringList RightClick(const QPoint& at, const QString& choose = {})
    {
        // The driver has to exist before the event: if the menu holds up sendEvent until it
        // closes, only the driver's timer can answer it.
        CPopupMenuDriver driver(choose);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, box->viewport()->mapToGlobal(at));
        QApplication::sendEvent(box->viewport(), &event);
        Pump();
        EXPECT_TRUE(driver.answered);
        return driver.shown;
    }

    QPoint Item(int row) const { return box->visualItemRect(box->item(row)).center(); }
    QPoint BelowLast() const { return Item(2) + QPoint(0, 60); }

    // Owns the box through the widget tree, so the raw pointer below needs no delete.
    CMessageLog<Notify> parent{{CTumbixListBox::PopupMenuItemMessage(), CTumbixListBox::DoubleClickMessage()}};
    CTumbixListBox* box = nullptr;
    std::vector<int> ids;
};

TEST_F(TumbixListBox, OptionsGetConsecutiveIdsAndNestUnderTheirParent)
{
    EXPECT_EQ(ids, std::vector<int>({20001, 20002, 20003, 20004, 20005, 20006}));
    EXPECT_EQ(RightClick(Item(1)),
              QStringList({"&Sort By>", "&Number", "&Description", "<", "&New", "&Delete", "&Edit"}));
    EXPECT_EQ(box->currentRow(), 1) << "the click selects the item";
    EXPECT_EQ(RightClick(BelowLast()),
              QStringList({"&What's This?", "&Sort By>", "&Number", "&Description", "<", "&New"}));
}

// A click 60 pixels below the last item's centre still names item 2 in the record; HitOffItem is
// what tells it from a click on that item.
TEST_F(TumbixListBox, ChosenOptionReportsTheNearestItem)
{
    RightClick(BelowLast(), "&New");
    ASSERT_EQ(parent.entries.size(), 1u);
    EXPECT_EQ(parent.entries[0].wParam, 20004u);
    EXPECT_EQ(parent.entries[0].record.listBox, box);
    EXPECT_EQ(parent.entries[0].record.item, 2);
    EXPECT_TRUE(box->HitOffItem());

    RightClick(Item(0), "&Description");
    ASSERT_EQ(parent.entries.size(), 2u);
    EXPECT_EQ(parent.entries[1].wParam, 20003u);
    EXPECT_EQ(parent.entries[1].record.item, 0);
}

// The orphan consumes 20007 although it never appears, so the next option gets 20008.
TEST_F(TumbixListBox, OptionUnderAMissingParentUsesUpItsIdAndIsNotShown)
{
    EXPECT_EQ(box->AddPopupMenuOption("&Orphan", true, true, 12345), 20007);
    EXPECT_EQ(box->AddPopupMenuOption("&Refresh", true, true), 20008);
    const QStringList shown = RightClick(Item(0));
    EXPECT_FALSE(shown.contains("&Orphan"));
    EXPECT_EQ(shown.back(), "&Refresh");
}

TEST_F(TumbixListBox, WhatsThisAsksForHelpOnlyOffAnItem)
{
    std::vector<unsigned> asked;
    InstallContextHelp([&](QWidget*, unsigned context) { asked.push_back(context); });
    RightClick(BelowLast(), "&What's This?");
    EXPECT_EQ(asked, std::vector<unsigned>({0}));
    EXPECT_TRUE(parent.entries.empty());
    // The handler holds a reference to a local vector, so it is taken out before the test ends.
    InstallContextHelp({});
}

TEST_F(TumbixListBox, DoubleClickOnAnItemIsPostedButNotBelowTheItems)
{
    QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, Item(1));
    Pump();
    ASSERT_EQ(parent.entries.size(), 1u);
    EXPECT_EQ(parent.entries[0].id, CTumbixListBox::DoubleClickMessage());
    EXPECT_EQ(parent.entries[0].wParam, 0u);
    EXPECT_EQ(parent.entries[0].record.item, 1);
    // The count stays at 1, so the double click below the items added nothing.
    QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, BelowLast());
    Pump();
    EXPECT_EQ(parent.entries.size(), 1u);
}

TEST_F(TumbixListBox, ItemFromPointOfAnEmptyListIsNone)
{
    box->clear();
    // Starts as false so that the check proves the call set it.
    bool outside = false;
    EXPECT_EQ(box->ItemFromPoint(QPoint(5, 5), outside), -1);
    EXPECT_TRUE(outside);
}

} // namespace
