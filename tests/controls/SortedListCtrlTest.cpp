/*
 * Checks a list that sorts by clicks on its header, through real clicks and through the texts,
 * item data and pixels that result. The fixture builds three unsorted rows, and a test may call
 * Make again for a list with other options. Item data is the state most tests turn on: a header
 * click overwrites it with row numbers, which affects both the compare function and the objects a
 * row refers to. Tests that pass the list addresses or references to locals rely on the order in
 * which these are destroyed.
 */
#include "controls/SortedListCtrl.h"

#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SortedList : public testing::Test {
protected:
    void SetUp() override { Make(true, false); }

    // Replaces any earlier list, which is destroyed with the objects it still holds. The item data
    // 7, 0, 5 differ from the row numbers 0, 1, 2, so a renumbering can be seen.
    void Make(bool attachHeader, bool deleteItemData)
    {
        list = std::make_unique<CSortedListCtrl>(attachHeader, deleteItemData);
        list->resize(360, 200);
        list->InsertColumn(0, "Name", Qt::AlignLeft, 120);
        list->InsertColumn(1, "Count", Qt::AlignRight, 80);
        list->InsertColumn(2, "Note", Qt::AlignLeft, 120);
        const char* names[] = {"Cedar", "Alder", "Birch"};
        const intptr_t data[] = {7, 0, 5};
        for (int row = 0; row < 3; ++row) {
            list->InsertItem(row, names[row]);
            list->SetItemData(row, data[row]);
        }
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }

    // Aims 30 pixels into the section, away from its edges, where a press could start a resize
    // instead of a click.
    void ClickHeader(int column)
    {
        QHeaderView* header = list->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(column) + 30, 5));
    }

    QStringList Names() const
    {
        QStringList names;
        for (int row = 0; row < list->GetItemCount(); ++row)
            names << list->GetItemText(row, 0);
        return names;
    }

    std::unique_ptr<CSortedListCtrl> list;
};

TEST_F(SortedList, ColumnClickWithoutCompareFunctionOnlyRenumbers)
{
    ClickHeader(1);
    EXPECT_EQ(Names(), QStringList({"Cedar", "Alder", "Birch"}));
    EXPECT_EQ(list->GetItemData(0), 0);
    EXPECT_EQ(list->GetItemData(1), 1);
    EXPECT_EQ(list->GetItemData(2), 2);
    EXPECT_EQ(list->SortHeader()->GetSortColumn(), -1);
}

TEST_F(SortedList, CompareFunctionSortsDescendingFirstThenTurnsAround)
{
    // Item data are row indexes after each click; the compare function sorts
    // by name in the direction the header shows.
    CSortedListCtrl* self = list.get();
    // The compare function gets item data and uses them as indexes into this list, so data and
    // texts must agree before each click. The list is handed over by address and has to stay alive
    // while clicks can sort.
    QStringList texts = Names();
    for (int row = 0; row < list->GetItemCount(); ++row)
        list->SetItemData(row, row);
    list->SetCompareFunction(
        [self](intptr_t a, intptr_t b, intptr_t names) {
            const auto* all = reinterpret_cast<const QStringList*>(names);
            const int order = all->at(int(a)).compare(all->at(int(b)));
            return self->SortHeader()->IsSortAscending() ? order : -order;
        },
        reinterpret_cast<intptr_t>(&texts));

    ClickHeader(0);
    EXPECT_EQ(list->SortHeader()->GetSortColumn(), 0);
    EXPECT_FALSE(list->SortHeader()->IsSortAscending());
    EXPECT_EQ(Names(), QStringList({"Cedar", "Birch", "Alder"}));
    // The click has renumbered the rows, so index 1 now means Birch. Without this refresh it would
    // still look up Alder, and the next sort would go wrong.
    texts = Names();

    ClickHeader(0);
    EXPECT_TRUE(list->SortHeader()->IsSortAscending());
    EXPECT_EQ(Names(), QStringList({"Alder", "Birch", "Cedar"}));
    texts = Names();

    // The compare function looks at names whatever the column, so only the direction shows that
    // the click on another column started afresh.
    ClickHeader(2);
    EXPECT_EQ(list->SortHeader()->GetSortColumn(), 2);
    EXPECT_FALSE(list->SortHeader()->IsSortAscending()) << "a new column sorts descending first";
    EXPECT_EQ(Names(), QStringList({"Cedar", "Birch", "Alder"}));
}

// The corners follow from the rectangle and o. With width 100 and o = 6 the upper apex lies at x =
// 100 - 2 * 6 = 88 and y = 6 - 1 = 5.
TEST_F(SortedList, SortTrianglePointsTheWayOfTheSort)
{
    const QRect item(0, 0, 100, 20);
    const int o = 6;
    const auto up = CSortedHeaderCtrl::SortTriangle(item, o, true);
    ASSERT_EQ(up.lightCount, 3);
    EXPECT_EQ(up.light[0], QPoint(88, 5)) << "apex at the top";
    EXPECT_EQ(up.light[1], QPoint(91, 14));
    EXPECT_EQ(up.light[2], QPoint(83, 14));
    EXPECT_EQ(up.dark[1], QPoint(88, 4));
    const auto down = CSortedHeaderCtrl::SortTriangle(item, o, false);
    EXPECT_EQ(down.light[0], QPoint(91, 5));
    EXPECT_EQ(down.light[1], QPoint(87, 15)) << "apex at the bottom";
    EXPECT_EQ(down.dark[2], QPoint(91, 5)) << "the top edge closes the triangle";

    // The return value is the column marked before: -1 for none, then 1 from the previous call.
    EXPECT_EQ(list->SortHeader()->SetSortMark(1, true), -1);
    EXPECT_EQ(list->SortHeader()->SetSortMark(2, false), 1);
}

TEST_F(SortedList, SortMarkIsDrawnInTheHeader)
{
    CSortedHeaderCtrl* header = list->SortHeader();
    header->SetSortMark(0, true);
    const QImage shown = header->viewport()->grab().toImage();
    // The offset is measured with the header's own font, so the sampled pixel stays on the apex
    // whatever font the platform uses.
    const int o = 2 * header->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    const int r = header->sectionSize(0);
    const QPoint apex(r - 2 * o, o - 1);
    EXPECT_EQ(shown.pixelColor(apex), header->palette().color(QPalette::Light));
}

// Counts its living instances in a counter outside, which shows when the list destroys an object
// it was handed. The counter must outlive every instance.
class Counted : public CListItemObject {
public:
    explicit Counted(int& alive)
        : m_alive(alive)
    {
        ++m_alive;
    }
    ~Counted() override { --m_alive; }

private:
    int& m_alive;
};

TEST_F(SortedList, ItemObjectsAreDeletedWithTheirRowsOnlyWhenAskedFor)
{
    // The list belongs to the fixture and would outlive this local, so each half ends with
    // list.reset() while the counter still exists.
    int alive = 0;
    Make(true, true);
    ASSERT_TRUE(list->SetItemObject(0, std::make_unique<Counted>(alive)));
    ASSERT_TRUE(list->SetItemObject(2, std::make_unique<Counted>(alive)));
    list->SetItemData(1, 0);
    EXPECT_EQ(alive, 2);
    list->DeleteItem(1);
    EXPECT_EQ(alive, 2) << "item data 0 holds nothing";
    // With row 1 gone, this removes the first object's row and leaves the one that was row 2, now
    // row 0.
    list->DeleteItem(0);
    EXPECT_EQ(alive, 1);

    ClickHeader(0); // renumbers: the last object is no longer named by its row
    EXPECT_EQ(list->GetItemData(0), 0);
    list->DeleteAllItems();
    EXPECT_EQ(alive, 1) << "a renumbered row frees nothing";
    list.reset();
    EXPECT_EQ(alive, 0) << "the list frees what it was handed";

    Make(true, false);
    ASSERT_TRUE(list->SetItemObject(0, std::make_unique<Counted>(alive)));
    list->DeleteItem(0);
    EXPECT_EQ(alive, 1) << "without deletion the object stays until the list goes";
    list.reset();
    EXPECT_EQ(alive, 0);
}

TEST_F(SortedList, OwnerDrawnRowsFillToTheClientWidthWhenAsked)
{
    list->SetTextBkColor(QColor(200, 220, 200));
    list->SetOwnerDrawFixed(true);
    list->m_bSelectToClientWidth = true;
    list->resize(400, 200);
    QCoreApplication::processEvents();
    const QImage shown = list->viewport()->grab().toImage();
    // The columns end at 320 pixels in a list 400 wide, so 10 pixels past the row's right edge
    // lies outside every column. The second sample, below the last row, must keep the plain base
    // colour.
    const QRect row = list->GetItemRect(1);
    EXPECT_EQ(shown.pixelColor(row.right() + 10, row.top() + 2), QColor(200, 220, 200));
    EXPECT_EQ(shown.pixelColor(row.right() + 10, list->GetItemRect(2).bottom() + 10),
              list->palette().color(QPalette::Base));
}

TEST_F(SortedList, ColumnsInsertAndDeleteKeepTheirCells)
{
    list->SetItemText(0, 1, "3");
    list->SetItemText(0, 2, "tall");
    // Inserting at 1 moves Count to 2 together with its text, alignment and width; deleting column
    // 0 moves everything back by one. Three columns then remain, so index 3 is refused.
    list->InsertColumn(1, "Kind", Qt::AlignHCenter, 50);
    EXPECT_EQ(list->GetColumnCount(), 4);
    EXPECT_EQ(list->GetItemText(0, 2), "3");
    EXPECT_EQ(list->GetColumnFormat(1), Qt::AlignHCenter);
    EXPECT_EQ(list->GetColumnFormat(2), Qt::AlignRight);
    EXPECT_EQ(list->GetColumnWidth(2), 80);
    EXPECT_TRUE(list->DeleteColumn(0));
    EXPECT_EQ(list->GetItemText(0, 1), "3");
    EXPECT_EQ(list->GetItemText(0, 2), "tall");
    EXPECT_FALSE(list->DeleteColumn(3));
}

} // namespace
