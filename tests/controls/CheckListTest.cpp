/*
 * Drives a check list with real mouse events and reads the result back through the list's index
 * operations. The fixture shows a small parent window that logs the list's selection messages, and
 * its helpers turn an item index into a click point on the box or on the text beside it. States
 * are compared as one vector in item order, with 0 for unchecked, 1 for checked and 2 for the
 * middle state. Selection messages arrive through the event queue, so a test has to call Pump()
 * before it looks at the log.
 */
#include "controls/CheckControl.h"
#include "controls/CheckList.h"
#include "controls/ControlBitmaps.h"
#include "ListTestSupport.h"
#include "support_gui/ScriptedMessageBoxes.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct SNone {};

class CheckList : public testing::Test {
protected:
    void SetUp() override
    {
        parent.resize(420, 300);
        list = new CCheckList;
        // Each bitmap must load for creation to succeed. The rectangle lies inside the 420 by 300
        // parent, so the clicks land on a shown control.
        ASSERT_TRUE(
            list->Create(QRect(120, 60, 280, 180), &parent, 106, IDB_CHECK, IDB_UNCHECK, IDB_MIDDLE_CHECK, Qt::white));
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }

    CCheckList::SCheckItem* Add(const QString& text, CCheckList::SCheckItem* under, int state)
    {
        return list->AddItem(text, under, state, 0, Qt::black, Qt::white, Qt::darkBlue);
    }

    CCheckControl* Control() const { return list->Control(); }

    // BoxRect takes a row counted from the top of the view, not an item index, hence the
    // subtraction: with TopIndex() at 1, item 6 is in row 5.
    void ClickBox(int index)
    {
        const int k = index - Control()->TopIndex();
        const QRect box = Control()->BoxRect(*list->GetItem(index), k);
        QTest::mouseClick(Control()->viewport(), Qt::LeftButton, {}, box.center());
    }

    void ClickText(int index)
    {
        const int k = index - Control()->TopIndex();
        const QRect box = Control()->BoxRect(*list->GetItem(index), k);
        // Twenty pixels right of the box is past its edge, so the click counts as one on the text
        // and must leave the check state alone.
        QTest::mouseClick(Control()->viewport(), Qt::LeftButton, {}, QPoint(box.right() + 20, box.center().y()));
    }

    std::vector<int> States() const
    {
        std::vector<int> states;
        for (int i = 0; i < list->GetCount(); ++i)
            states.push_back(list->GetCheck(i));
        return states;
    }

    CMessageLog<SNone> parent{{CCheckList::SelChangeMessage()}};
    CCheckList* list = nullptr;
};

TEST_F(CheckList, BoxesSetEverythingBelowAndRecomputeAbove)
{
    auto* site = Add("Site", nullptr, 0);
    Add("Camera 1", site, 0);
    Add("Camera 2", site, 0);
    ASSERT_EQ(list->GetCount(), 3);
    ClickBox(1);
    EXPECT_EQ(States(), std::vector<int>({2, 1, 0})) << "one child checked, one not: middle";
    ClickBox(0);
    EXPECT_EQ(States(), std::vector<int>({0, 0, 0})) << "a middle box unchecks";
    ClickBox(0);
    EXPECT_EQ(States(), std::vector<int>({1, 1, 1}));
    ClickBox(0);
    EXPECT_EQ(States(), std::vector<int>({0, 0, 0}));
    // From all unchecked, the first click gives {2, 0, 1} and the second completes the children,
    // which turns the parent from middle to checked.
    ClickBox(2);
    ClickBox(1);
    EXPECT_EQ(States(), std::vector<int>({1, 1, 1})) << "every child checked";
}

TEST_F(CheckList, AParentOfACheckedAndAMiddleChildIsMiddle)
{
    auto* site = Add("Site", nullptr, 0);
    Add("Unit 1", site, 1);
    auto* unit = Add("Unit 2", site, 0);
    Add("Camera A", unit, 0);
    Add("Camera B", unit, 0);
    // Checking Camera A alone makes Unit 2 middle. Site then has one checked and one middle child,
    // so it is middle as well.
    ClickBox(3);
    EXPECT_EQ(States(), std::vector<int>({2, 1, 2, 1, 0})) << "a middle child leaves its parent in the middle";
    // Unit 2 is middle, so the click unchecks it and both cameras. Site stays middle because Unit
    // 1 is still checked.
    ClickBox(2);
    EXPECT_EQ(States(), std::vector<int>({2, 1, 0, 0, 0}));
}

TEST_F(CheckList, TextClickSelectsAndReportsWithoutChangingStates)
{
    Add("Relay A", nullptr, 1);
    Add("Relay B", nullptr, 0);
    ClickText(1);
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_EQ(States(), std::vector<int>({1, 0}));
    EXPECT_TRUE(parent.entries.empty()) << "posted twice over";
    Pump();
    ASSERT_EQ(parent.entries.size(), 1u);
    EXPECT_EQ(int(parent.entries[0].wParam), 1);
    EXPECT_EQ(parent.entries[0].lParam, 0);

    ClickText(0);
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_FALSE(list->GetItem(1)->selected);
}

TEST_F(CheckList, ClickBelowTheItemsSelectsNothingAndPartlyShownRowScrolls)
{
    Add("Only", nullptr, 0);
    // With one item only row 0 is filled, so row 3 is empty space. The click still posts a
    // selection message, unlike clearing by SetCurSel(-1).
    QTest::mouseClick(Control()->viewport(), Qt::LeftButton, {}, QPoint(40, Control()->RowTop(3) + 4));
    EXPECT_EQ(list->GetCurSel(), -1);
    Pump();
    ASSERT_EQ(parent.entries.size(), 1u);

    list->ResetContent();
    for (int i = 0; i < 30; ++i)
        Add(QStringLiteral("Camera %1").arg(i + 1), nullptr, 0);
    // Six whole rows and half of a seventh, inside the frame and the margin.
    const int rowHeight = list->RowHeight();
    list->resize(280, 4 + 5 + 6 * rowHeight + rowHeight / 2);
    QCoreApplication::processEvents();
    const int rows = Control()->VisibleRows();
    ASSERT_EQ(rows, 6);
    ASSERT_LT(rows, 30);
    EXPECT_EQ(Control()->verticalScrollBar()->maximum(), 30 - rows);
    // Rows count from zero, so row 6 is the seventh, half visible one. Clicking it scrolls by one,
    // which makes items 1 to 6 the whole rows, and selects item 6.
    const int partly = Control()->RowTop(rows) + 2;
    ASSERT_LT(partly, Control()->viewport()->height());
    QTest::mouseClick(Control()->viewport(), Qt::LeftButton, {}, QPoint(60, partly));
    EXPECT_EQ(Control()->TopIndex(), 1);
    EXPECT_EQ(list->GetCurSel(), rows);
}

TEST_F(CheckList, SetCurSelSelectsOrClearsAndChecksItsIndex)
{
    Add("A", nullptr, 0);
    Add("B", nullptr, 2);
    EXPECT_EQ(list->SetCurSel(1), 0);
    EXPECT_TRUE(list->GetItem(1)->selected);
    Pump();
    ASSERT_EQ(parent.entries.size(), 1u);
    EXPECT_EQ(list->SetCurSel(-1), 0);
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_FALSE(list->GetItem(1)->selected);
    // Only -1 means "no selection"; 2 is one past the last item and -2 is no index at all, so both
    // are refused.
    EXPECT_EQ(list->SetCurSel(2), -1);
    EXPECT_EQ(list->SetCurSel(-2), -1);
    Pump();
    EXPECT_EQ(parent.entries.size(), 1u) << "clearing tells no one";

    // No row is drawn with the selection's black frame.
    const QImage shown = Control()->viewport()->grab().toImage();
    const int top = Control()->RowTop(1);
    const int textLeft = Control()->BoxRect(*list->GetItem(1), 1).right() + 1;
    EXPECT_NE(shown.pixelColor(textLeft - 4, top + 1), QColor(Qt::black));
}

TEST_F(CheckList, IndexOperationsRefuseWhatIsNotThere)
{
    // States run from 0 to 2, and a refused item must leave the list empty.
    EXPECT_EQ(Add("Bad", nullptr, 3), nullptr);
    EXPECT_EQ(list->GetCount(), 0);
    auto* a = Add("A", nullptr, 1);
    Add("A1", a, 1);
    Add("B", nullptr, 0);
    EXPECT_EQ(list->GetCheck(-1), -1);
    EXPECT_EQ(list->GetCheck(3), -1);
    EXPECT_EQ(list->GetItem(3), nullptr);
    EXPECT_EQ(list->DeleteItem(-1), -1);
    EXPECT_EQ(list->DeleteItem(3), -1);
    EXPECT_EQ(list->GetItem(1)->level, 2);
    // A child of a top item has level 2, so its width holds two indents, its text and 5 pixels
    // more.
    EXPECT_EQ(list->GetItem(1)->width, 2 * list->Indent() + list->GetItem(1)->textWidth + 5);

    list->SetCurSel(1);
    // Removing A takes A1 along, so B moves from index 2 to index 0 and the selection on A1 is
    // dropped rather than passed to B.
    EXPECT_EQ(list->DeleteItem(0), 0) << "the item and the one below it";
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetItem(0)->text, "B");
    EXPECT_EQ(list->GetCurSel(), -1) << "the selected row went with its parent";
    ClickText(0);
    EXPECT_EQ(list->GetCurSel(), 0);
}

TEST_F(CheckList, CreateFailsWithAMessageWhenABitmapIsMissing)
{
    CScriptedMessageBoxes boxes;
    CCheckList other;
    // The first two bitmaps exist and the third does not, so the one message must name the middle
    // bitmap. The failed list must still answer index calls with -1.
    EXPECT_FALSE(other.Create(QRect(0, 0, 100, 100), &parent, 200, IDB_CHECK, IDB_UNCHECK, 9999, Qt::white));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Unable to load MIDDLE Check bitmap.");
    EXPECT_EQ(other.GetCurSel(), -1);
    EXPECT_EQ(other.DeleteItem(0), -1);
}

} // namespace
