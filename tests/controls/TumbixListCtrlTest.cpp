/*
 * Checks a multi-column list control: its column widths, drawing, hit testing, popup menu,
 * in-place editors and the messages it gives its parent. The parent window logs each message with
 * a copy of its record, and tests compare the log with the list's texts, data and grabbed pixels.
 * Some reports arrive while the input is being handled and others are posted, so a test calls Pump
 * before it reads the posted ones. Cell, Shown and GetItemRect share viewport coordinates, which
 * lets a computed cell position be used for clicks and pixel samples alike. The window is made
 * active in SetUp because keys, focus and selection colours depend on it.
 */
#include "controls/ContextHelp.h"
#include "controls/InPlaceEdit.h"
#include "controls/InPlaceList.h"
#include "controls/TumbixListCtrl.h"
#include "ListTestSupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using ListNotify = CTumbixListCtrl::SNotifyData;
using Log = CMessageLog<ListNotify>;

// Only these five are logged; a message left out here would never show up in parent.entries.
std::vector<unsigned> ListMessages()
{
    return {CTumbixListCtrl::ItemChangedMessage(), CTumbixListCtrl::ItemDeletedMessage(),
            CTumbixListCtrl::PopupMenuItemMessage(), CTumbixListCtrl::DoubleClickMessage(),
            CTumbixListCtrl::SelChangedMessage()};
}

// Gives each test an empty list with three columns. The parent owns the list through the widget
// tree, so a test may delete the list itself but must not use the pointer afterwards.
class TumbixList : public testing::Test {
protected:
    void SetUp() override
    {
        parent.resize(420, 300);
        list = new CTumbixListCtrl(&parent);
        list->setGeometry(0, 0, 401, 300);
        list->SetColumns({"Site", "Address", "Port"}, {40, 40, 20});
        ASSERT_TRUE(list->SetDrawOption1(true));
        ASSERT_TRUE(list->SetDrawOption2(true));
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
        parent.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    }

    void Fill(int rows)
    {
        for (int row = 0; row < rows; ++row) {
            list->InsertItem(row, QStringLiteral("Site %1").arg(row));
            list->SetItemText(row, 1, QStringLiteral("10.0.0.%1").arg(row + 1));
            list->SetItemText(row, 2, QStringLiteral("52%1").arg(row));
        }
    }

    // The middle of a cell, in viewport coordinates.
    QPoint Cell(int row, int column) const
    {
        // The row gives the height, and the widths of the columns before it give the left edge.
        // With widths 159, 159 and 79 the middle of column 2 lies 318 + 39 = 357 pixels from the
        // row's left.
        const QRect bounds = list->GetItemRect(row);
        int x = bounds.left();
        for (int c = 0; c < column; ++c)
            x += list->GetColumnWidth(c);
        return {x + list->GetColumnWidth(column) / 2, bounds.center().y()};
    }

    QImage Shown() const { return list->viewport()->grab().toImage(); }

    // Rows in the order their messages arrived, with other messages skipped. The row comes from
    // the record copied on arrival, so it stays readable after the list has changed.
    std::vector<int> RowsOf(unsigned message) const
    {
        std::vector<int> rows;
        for (const auto& entry : parent.entries) {
            if (entry.id == message)
                rows.push_back(entry.record.item);
        }
        return rows;
    }

    Log parent{ListMessages()};
    CTumbixListCtrl* list = nullptr;
};

TEST_F(TumbixList, SetColumnsSharesTheWidthAndKeepsColumnsWithoutTitles)
{
    // W = 400: trunc(p * W / 100) - 1.
    ASSERT_EQ(list->GetColumnCount(), 3);
    EXPECT_EQ(list->GetColumnWidth(0), 159);
    EXPECT_EQ(list->GetColumnWidth(1), 159);
    EXPECT_EQ(list->GetColumnWidth(2), 79) << "a column without a width gets 20 percent";
    EXPECT_EQ(list->headerItem()->text(2), "Port");

    // Without titles the present columns stay. Two titles then reduce the count to two, with
    // widths 25 * 400 / 100 - 1 = 99 and 75 * 400 / 100 - 1 = 299.
    list->SetColumns({}, {50});
    EXPECT_EQ(list->GetColumnCount(), 3);
    list->SetColumns({"A", "B"}, {25, 75});
    ASSERT_EQ(list->GetColumnCount(), 2);
    EXPECT_EQ(list->GetColumnWidth(0), 99);
    EXPECT_EQ(list->GetColumnWidth(1), 299);
    EXPECT_EQ(list->headerItem()->text(0), "A");
}

// With six rows the last is row 5. It is dropped from {3, 4, 5}, leaving 4 then 3, and selected
// alone it gives no report at all.
TEST_F(TumbixList, DeleteKeyReportsSelectedRowsLastFirstButNeverTheLastRow)
{
    Fill(6);
    const struct {
        std::vector<int> selected;
        std::vector<int> reported;
    } cases[] = {
        {{3, 4, 5}, {4, 3}},
        {{5}, {}},
        {{1, 3}, {3, 1}}, // the unselected row between them is left alone
        {{0}, {0}},
    };
    for (const auto& c : cases) {
        list->clearSelection();
        for (int row : c.selected)
            list->SetItemSelected(row, true);
        // Clears what the previous case logged, so that each case is compared with its own reports
        // only.
        parent.entries.clear();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_EQ(RowsOf(CTumbixListCtrl::ItemDeletedMessage()), c.reported) << "first selected " << c.selected[0];
    }
}

// Shows why rows are reported last first: deleting 4, then 2, then 1 leaves the numbers still to
// come valid. Going forward, deleting 1 would turn the old row 2 into row 1 and the next report
// would name the wrong row.
TEST_F(TumbixList, ParentMayDeleteEachRowAsItIsTold)
{
    Fill(6);
    parent.onMessage = [this](const Log::SEntry& entry) {
        if (entry.id == CTumbixListCtrl::ItemDeletedMessage())
            list->DeleteItem(entry.record.item);
    };
    for (int row : {1, 2, 4})
        list->SetItemSelected(row, true);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    // No Pump before this: the reports have to arrive while the key is handled, or the rows would
    // still be there.
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetItemText(0, 0), "Site 0");
    EXPECT_EQ(list->GetItemText(1, 0), "Site 3");
    EXPECT_EQ(list->GetItemText(2, 0), "Site 5");
}

TEST_F(TumbixList, UpAndDownPostSelectionChangesReadAfterTheMove)
{
    Fill(3);
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(0));
    // -1 is no row, so the later value of 1 proves that the handler ran and that the focus had
    // moved by then.
    int currentWhenRead = -1;
    parent.onMessage = [&](const Log::SEntry&) { currentWhenRead = list->GetFocusedItem(); };
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_TRUE(parent.entries.empty()) << "posted, not sent";
    Pump();
    ASSERT_EQ(parent.entries.size(), 1u);
    EXPECT_EQ(parent.entries[0].id, CTumbixListCtrl::SelChangedMessage());
    EXPECT_EQ(currentWhenRead, 1);
}

TEST_F(TumbixList, RowsAlternateAndTheMarkedRowShowsSelectedWithoutFocus)
{
    Fill(4);
    list->SetTextBkColor(QColor(230, 240, 255));
    list->SetMarkedItem(2);
    // Takes the focus from the list, since the marked row must show as selected without it, while
    // a merely selected row must not.
    parent.setFocus();
    ASSERT_FALSE(list->hasFocus());
    const QImage shown = Shown();
    auto background = [&](int row) {
        // Right of the port text, left of the column's end.
        const QRect bounds = list->GetItemRect(row);
        // 159 + 159 + 70 = 388 lies in the port column, which covers 318 to 396, and past its
        // short text.
        return shown.pixelColor(bounds.left() + 159 + 159 + 70, bounds.top() + 3);
    };
    // Even rows get the fixed light yellow and odd rows the background set above; the mark on row
    // 2 overrides its yellow.
    EXPECT_EQ(background(0), QColor(255, 255, 200));
    EXPECT_EQ(background(1), QColor(230, 240, 255));
    EXPECT_EQ(background(2), list->palette().color(QPalette::Highlight));
    EXPECT_EQ(background(3), QColor(230, 240, 255));

    list->SetMarkedItem(-1);
    list->SetItemSelected(1, true);
    EXPECT_EQ(Shown().pixelColor(list->GetItemRect(1).left() + 388, list->GetItemRect(1).top() + 3),
              QColor(230, 240, 255))
        << "a selected row of a list without the focus is drawn plain";
}

// With owner drawing off, red marks a cell whose row and column are both odd. In three rows and
// three columns that is only (1, 1), and the neighbours checked each have one even index.
TEST_F(TumbixList, RowsTheListViewDrawsMarkOddCellsOrCheckedRows)
{
    Fill(3);
    ASSERT_TRUE(list->SetOwnerDraw(false));
    const QColor red(255, 0, 0);
    auto cellBack = [&](int row, int column) {
        const QPoint centre = Cell(row, column);
        // Samples 3 pixels inside the cell's right edge, near the top, to meet background and not
        // text.
        return Shown().pixelColor(centre.x() + list->GetColumnWidth(column) / 2 - 3, list->GetItemRect(row).top() + 2);
    };
    EXPECT_EQ(cellBack(1, 1), red);
    EXPECT_NE(cellBack(1, 2), red);
    EXPECT_NE(cellBack(0, 1), red);
    EXPECT_NE(cellBack(2, 1), red);

    list->SetCheckBoxes(true);
    // A checked row is red across its columns, so the even columns 0 and 2 are sampled, which the
    // odd-cell rule would leave plain.
    ASSERT_TRUE(list->SetCheck(2, true));
    EXPECT_EQ(cellBack(2, 0), red);
    EXPECT_EQ(cellBack(2, 2), red);
    EXPECT_NE(cellBack(1, 1), red) << "a check-box list marks checked rows only";
}

TEST_F(TumbixList, StateAndSmallImagesStandBeforeTheLabel)
{
    Fill(2);
    QPixmap state(12, 12);
    state.fill(QColor(0, 160, 0));
    QPixmap small(16, 16);
    small.fill(QColor(200, 0, 0));
    list->SetImageList({state}, CSortedListCtrl::ImageList::State);
    list->SetImageList({small}, CSortedListCtrl::ImageList::Small);
    for (int row = 0; row < 2; ++row) {
        // State images are numbered from 1, so 1 names the only one in its list, while small
        // images start at 0. A state number of 16 is refused.
        ASSERT_TRUE(list->SetItemStateImage(row, 1));
        ASSERT_TRUE(list->SetItemImage(row, 0));
    }
    EXPECT_FALSE(list->SetItemStateImage(0, 16));
    list->SetMarkedItem(1);
    const QRect bounds = list->GetItemRect(0);
    // The label starts after both images: 12 + 16 = 28 pixels.
    EXPECT_EQ(list->GetLabelRect(0).left(), bounds.left() + 28);
    const QImage shown = Shown();
    // x + 3 falls in the state image, which covers 0 to 11, and x + 20 in the small image, which
    // covers 12 to 27.
    EXPECT_EQ(shown.pixelColor(bounds.left() + 3, bounds.top() + 3), QColor(0, 160, 0));
    EXPECT_EQ(shown.pixelColor(bounds.left() + 20, bounds.top() + 3), QColor(200, 0, 0));
    const QColor blended = shown.pixelColor(bounds.left() + 20, list->GetItemRect(1).top() + 3);
    EXPECT_NE(blended, QColor(200, 0, 0)) << "a selected row's image is blended with the highlight";
    // Enough red must remain to show that the image is mixed with the highlight and not painted
    // over by it.
    EXPECT_GT(blended.red(), 40);
}

TEST_F(TumbixList, CheckColumnClickTogglesTheBoxAndReportsBeforeTheSelection)
{
    Fill(3);
    list->SetCheckColumn(0);
    auto boxIsTicked = [&](int row) {
        // The tick passes through the box's centre; an empty box is white there.
        const QPoint centre = Cell(row, 0);
        // Either of two pixels may be black, which allows for a tick that passes one pixel below
        // the computed centre.
        return Shown().pixelColor(centre + QPoint(0, 1)) == QColor(Qt::black) ||
               Shown().pixelColor(centre) == QColor(Qt::black);
    };
    EXPECT_FALSE(boxIsTicked(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Cell(1, 0));
    // The item data is the state of the box: 1 when ticked, 0 when empty. It has changed before
    // any posted message is handled.
    EXPECT_EQ(list->GetItemData(1), 1);
    EXPECT_TRUE(boxIsTicked(1));
    Pump();
    ASSERT_EQ(parent.entries.size(), 2u);
    EXPECT_EQ(parent.entries[0].id, CTumbixListCtrl::ItemChangedMessage());
    EXPECT_EQ(parent.entries[0].record.control, list);
    EXPECT_EQ(parent.entries[0].record.item, 1);
    EXPECT_EQ(parent.entries[0].record.subitem, 0);
    EXPECT_EQ(parent.entries[1].id, CTumbixListCtrl::SelChangedMessage());

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Cell(1, 0));
    EXPECT_EQ(list->GetItemData(1), 0);
    EXPECT_FALSE(boxIsTicked(1));
    // Delivers what the second click posted, so that it cannot arrive after the clear below and be
    // counted for the third click.
    Pump();

    parent.entries.clear();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Cell(2, 1));
    Pump();
    EXPECT_EQ(list->GetItemData(2), 0) << "other columns hold no box";
    ASSERT_EQ(parent.entries.size(), 1u);
    EXPECT_EQ(parent.entries[0].id, CTumbixListCtrl::SelChangedMessage());
}

TEST_F(TumbixList, HeaderClickRenumbersItemDataSoCheckBoxesFollowTheRowIndex)
{
    Fill(3);
    list->SetCheckColumn(0);
    // Row 0 starts out ticked and the others empty. Renumbering to 0, 1, 2 overwrites those
    // values, so the old tick is lost and the data now says only where each row stands.
    list->SetItemData(0, 1);
    list->SetItemData(1, 0);
    list->SetItemData(2, 0);
    auto* header = list->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(1) + 20, 5));
    EXPECT_EQ(list->GetItemData(0), 0);
    EXPECT_EQ(list->GetItemData(1), 1);
    EXPECT_EQ(list->GetItemData(2), 2);
    EXPECT_EQ(list->SortHeader()->GetSortColumn(), -1);
    EXPECT_EQ(list->GetItemText(0, 0), "Site 0") << "without a compare function nothing moves";
}

// Three kinds of result are told apart: a row number with its column, -1 for nothing with the
// column set to 0, and -2 for the header with the column that was hit.
TEST_F(TumbixList, HitTestFindsCellsHeaderAndNothing)
{
    Fill(2);
    // HitTestCell takes points relative to the list, whereas Cell gives viewport points, so the
    // viewport's offset is added.
    const QPoint origin = list->viewport()->geometry().topLeft();
    // A value the call never gives, so that a column left unset would be noticed.
    int column = -5;
    EXPECT_EQ(list->HitTestCell(origin + Cell(1, 2), column), 1);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(list->HitTestCell(origin + QPoint(10, list->GetItemRect(1).bottom() + 30), column), -1)
        << "below the last row";
    EXPECT_EQ(column, 0);
    // x = 170 lies in column 1, which starts at 159.
    const QPoint inHeader = list->header()->geometry().topLeft() + QPoint(170, 5);
    EXPECT_EQ(list->HitTestCell(inHeader, column), -2);
    EXPECT_EQ(column, 1);

    // Two columns of 30 percent are 119 pixels each and end at 238, so x = 300 is in the header
    // but past its columns.
    list->SetColumns({"Site", "Address"}, {30, 30});
    const QPoint pastColumns = list->header()->geometry().topLeft() + QPoint(300, 5);
    EXPECT_EQ(list->HitTestCell(pastColumns, column), -1) << "header right of the last column";
    EXPECT_EQ(column, 0);
}

TEST_F(TumbixList, PopupMenuOffAndOnCellsAndTheOptionsItReports)
{
    Fill(3);
    // The flags again mean on a cell and off the cells. Add has both, Remove only the first and
    // Refresh only the second, which gives the two menus compared below.
    EXPECT_EQ(list->AddPopupMenuOption("&Add", true, true), 20006);
    EXPECT_EQ(list->AddPopupMenuOption("&Remove", true, false), 20007);
    EXPECT_EQ(list->AddPopupMenuOption("&Refresh", false, true), 20008);
    std::vector<unsigned> helpAsked;
    InstallContextHelp([&](QWidget*, unsigned context) { helpAsked.push_back(context); });

    // Takes the widget as an argument because the header and the viewport receive their own
    // events. The driver is made first so that its timer is running when the menu opens.
    auto rightClick = [&](QWidget* on, QPoint at, const QString& choose) {
        CPopupMenuDriver driver(choose);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, on->mapToGlobal(at));
        QApplication::sendEvent(on, &event);
        Pump();
        EXPECT_TRUE(driver.answered);
        return driver.shown;
    };

    const QPoint below(20, list->GetItemRect(2).bottom() + 40);
    // The help entry is offered here and chosen, yet no help is asked for.
    EXPECT_EQ(rightClick(list->viewport(), below, "&What's This?"), QStringList({"&What's This?", "&Add", "&Refresh"}));
    EXPECT_TRUE(helpAsked.empty()) << "help is only for the header";
    EXPECT_EQ(list->HitItem(), -1);

    EXPECT_EQ(rightClick(list->viewport(), Cell(1, 1), "&Remove"), QStringList({"&Add", "&Remove"}));
    ASSERT_EQ(parent.entries.size(), 1u);
    EXPECT_EQ(parent.entries[0].id, CTumbixListCtrl::PopupMenuItemMessage());
    EXPECT_EQ(parent.entries[0].wParam, 20007u);
    EXPECT_EQ(parent.entries[0].record.item, 1);
    EXPECT_EQ(parent.entries[0].record.subitem, 1);

    QHeaderView* header = list->header();
    // Without help ids the context is 0. Once SetHelpIds has run, the clicked column picks its
    // own, so column 2 gives 13.
    rightClick(header->viewport(), QPoint(header->sectionPosition(2) + 10, 5), "&What's This?");
    EXPECT_EQ(helpAsked, std::vector<unsigned>({0}));
    list->SetHelpIds({11, 12, 13});
    rightClick(header->viewport(), QPoint(header->sectionPosition(2) + 10, 5), "&What's This?");
    EXPECT_EQ(helpAsked.back(), 13u);
    // Removes the handler while the vector it refers to still exists.
    InstallContextHelp({});
}

TEST_F(TumbixList, ShortenTextCutsFromTheEndAndKeepsOneCharacter)
{
    const QFontMetrics metrics(list->font());
    const QString text = "Northern distribution centre";
    EXPECT_EQ(CTumbixListCtrl::ShortenText(metrics, text, 1000, 12), text);
    EXPECT_EQ(CTumbixListCtrl::ShortenText(metrics, QString(), 0, 12), QString());
    // The last argument is taken off the width before measuring, so this width leaves exactly the
    // room "Northern..." needs.
    const int width = metrics.horizontalAdvance("Northern...") + 12;
    EXPECT_EQ(CTumbixListCtrl::ShortenText(metrics, text, width, 12), "Northern...");
    // 3 - 4 leaves no room at all, and still the first character stays in front of the dots.
    EXPECT_EQ(CTumbixListCtrl::ShortenText(metrics, text, 3, 4), "N...");
}

TEST_F(TumbixList, RightAlignedColumnDrawsACutTextFromTheLeft)
{
    // The port column is replaced by a right-aligned one of the same width, before any row is
    // filled.
    list->DeleteColumn(2);
    list->InsertColumn(2, "Port", Qt::AlignRight, 79);
    Fill(2);
    list->SetItemText(1, 2, "a port number far too long to fit");
    const QImage shown = Shown();
    // Scans the port column from left to right and gives the distance of the first dark pixel from
    // the column's start, or -1 if there is none. The scan keeps off the cell's borders, because
    // black grid lines would count as ink.
    auto firstInk = [&](int row) {
        const QRect bounds = list->GetItemRect(row);
        const int left = bounds.left() + list->GetColumnWidth(0) + list->GetColumnWidth(1);
        for (int x = left + 2; x < left + 78; ++x) {
            for (int y = bounds.top() + 2; y < bounds.bottom() - 1; ++y) {
                if (shown.pixelColor(x, y).lightness() < 110)
                    return x - left;
            }
        }
        return -1;
    };
    EXPECT_GT(firstInk(0), 40) << "a short text stands at the right";
    const int cutStart = firstInk(1);
    EXPECT_GE(cutStart, 0);
    EXPECT_LT(cutStart, 12) << "a cut text starts at the left";
}

TEST_F(TumbixList, GridLinesEndUnderTheLastRowAndAnEmptyListHasNone)
{
    // The vertical line is drawn on the last pixel of the column: width 159 puts it at x = 158.
    const int columnEnd = list->GetColumnWidth(0) - 1;
    EXPECT_NE(Shown().pixelColor(columnEnd, 5), QColor(Qt::black)) << "empty list";
    Fill(2);
    const QImage shown = Shown();
    const QRect last = list->GetItemRect(1);
    EXPECT_EQ(shown.pixelColor(columnEnd, last.center().y()), QColor(Qt::black));
    // Ten pixels under the last row the same column must be free of the line.
    EXPECT_NE(shown.pixelColor(columnEnd, last.bottom() + 10), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(30, last.top()), QColor(Qt::black)) << "line between the rows";
    EXPECT_EQ(shown.pixelColor(30, last.bottom() + 1), QColor(Qt::black)) << "line under the last row";
}

TEST_F(TumbixList, EditorChangesTheCellOnReturnAndNothingOnEscape)
{
    Fill(3);
    list->SetEditable(true);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, Cell(1, 1));
    auto* editor = qobject_cast<CInPlaceEdit*>(list->Editor());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->hasFocus());
    // The whole text is selected on opening, so what is typed next replaces it instead of being
    // added.
    EXPECT_EQ(editor->selectedText(), "10.0.0.2");
    EXPECT_EQ(editor->Item(), 1);
    EXPECT_EQ(editor->Column(), 1);
    QTest::keyClicks(editor, "192.168.1.20");
    QTest::keyClick(editor, Qt::Key_Return);
    // The text is in the cell as soon as Return is handled; the editor's going is checked only
    // after the Pump.
    EXPECT_EQ(list->GetItemText(1, 1), "192.168.1.20");
    Pump();
    EXPECT_EQ(list->Editor(), nullptr);
    // Also guards the back() calls that follow, which need a log that is not empty.
    ASSERT_FALSE(RowsOf(CTumbixListCtrl::ItemChangedMessage()).empty());
    EXPECT_EQ(parent.entries.back().id, CTumbixListCtrl::ItemChangedMessage());
    EXPECT_EQ(parent.entries.back().record.item, 1);
    EXPECT_EQ(parent.entries.back().record.subitem, 1);

    parent.entries.clear();
    CInPlaceEdit* second = list->EditCell(2, 2);
    ASSERT_NE(second, nullptr);
    QTest::keyClicks(second, "9999");
    QTest::keyClick(second, Qt::Key_Escape);
    Pump();
    // The cell still holds the text from Fill, and the log has no change report either.
    EXPECT_EQ(list->GetItemText(2, 2), "522");
    EXPECT_TRUE(RowsOf(CTumbixListCtrl::ItemChangedMessage()).empty());
    EXPECT_EQ(list->EditCell(0, 7), nullptr) << "no such column";
}

TEST_F(TumbixList, EditorAndListKeepTheirKeysFromTheWindowsShortcuts)
{
    Fill(2);
    // A window action on the same Delete key competes for it. Its counter must stay at 0, both
    // while the editor deletes a character and while the list reports a row.
    QAction remove(&parent);
    remove.setShortcut(QKeySequence::Delete);
    parent.addAction(&remove);
    int removed = 0;
    QObject::connect(&remove, &QAction::triggered, [&] { ++removed; });
    CInPlaceEdit* editor = list->EditCell(0, 0);
    ASSERT_NE(editor, nullptr);
    // Home drops the selection made on opening and puts the cursor in front, so Delete removes
    // only the "S".
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(editor->text(), "ite 0");
    EXPECT_EQ(removed, 0);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(list->GetItemText(0, 0), "ite 0");
    list->setFocus();
    // Row 0 of two is used because the last row would not be reported.
    list->SetItemSelected(0, true);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(RowsOf(CTumbixListCtrl::ItemDeletedMessage()), std::vector<int>({0}));
}

TEST_F(TumbixList, EditorGrowsWithItsTextUpToTheListEdge)
{
    Fill(1);
    CInPlaceEdit* editor = list->EditCell(0, 2);
    ASSERT_NE(editor, nullptr);
    const int start = editor->width();
    QTest::keyClicks(editor, "a great deal longer than the port column is wide");
    EXPECT_GT(editor->width(), start);
    // The right edge may at most reach the viewport's last pixel, however long the text becomes.
    EXPECT_LE(editor->geometry().right(), list->viewport()->width() - 1);
}

TEST_F(TumbixList, DoubleClickIsPostedWhenAskedForAndNotEditable)
{
    Fill(2);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, Cell(1, 2));
    Pump();
    // Other messages, such as a selection change, may be in the log, so only the double click is
    // looked for.
    EXPECT_TRUE(std::none_of(parent.entries.begin(), parent.entries.end(),
                             [](const auto& e) { return e.id == CTumbixListCtrl::DoubleClickMessage(); }));
    list->SetPostDoubleClick(true);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, Cell(1, 2));
    Pump();
    ASSERT_EQ(parent.entries.back().id, CTumbixListCtrl::DoubleClickMessage());
    // This message carries the row in wParam and the column in lParam instead of the address of a
    // record. The log reads a record only from an lParam above 0xFFFF, so entry.record stays empty
    // here.
    EXPECT_EQ(parent.entries.back().wParam, 1u);
    EXPECT_EQ(parent.entries.back().lParam, 2);
}

TEST_F(TumbixList, ChoiceColumnOpensAListAndTheChoiceBecomesTheText)
{
    Fill(2);
    list->AddChoiceColumn(2, QStringList({"5200", "80", "443"}), true);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Cell(1, 2));
    auto* choice = qobject_cast<CInPlaceList*>(list->Editor());
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->count(), 3);
    // The order is that of text, not of numbers: "443", "5200", "80". Index 2 chosen below is
    // therefore "80".
    EXPECT_EQ(choice->itemText(0), "443") << "sorted";
    EXPECT_EQ(choice->currentText(), "443");
    choice->setCurrentIndex(2);
    // Moving the focus to the list closes the choice list and takes over its entry.
    list->setFocus();
    Pump();
    EXPECT_EQ(list->GetItemText(1, 2), "80");

    list->SetItemText(0, 2, "5200");
    ASSERT_TRUE(list->SelectFromList(0, 2));
    choice = qobject_cast<CInPlaceList*>(list->Editor());
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->currentText(), "5200") << "the cell's own text is chosen";
    list->setFocus();
    Pump();

    // This text is not among the choices, so nothing is selected and closing must not write an
    // empty text into the cell.
    list->SetItemText(0, 2, "8080");
    ASSERT_TRUE(list->SelectFromList(0, 2));
    choice = qobject_cast<CInPlaceList*>(list->Editor());
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->currentIndex(), -1);
    list->setFocus();
    Pump();
    EXPECT_EQ(list->GetItemText(0, 2), "8080") << "closing without a choice keeps the text";
    EXPECT_FALSE(list->SelectFromList(0, 1)) << "not a choice column";
}

// Deleting the list takes it out of the parent as well, so the parent will not delete it again.
// The Pump then gives any leftover event the chance to arrive, and the log has to stay empty.
TEST_F(TumbixList, DestroyingTheListWithAnOpenEditorEndsQuietly)
{
    Fill(1);
    ASSERT_NE(list->EditCell(0, 0), nullptr);
    delete list;
    list = nullptr;
    Pump();
    EXPECT_TRUE(parent.entries.empty());
}

TEST_F(TumbixList, PopulatedListShowsBoxesMarkedRowAndCutTexts)
{
    list->SetCheckColumn(0);
    list->SetColumns({"", "Site", "Address", "Port"}, {8, 37, 35, 20});
    for (int row = 0; row < 6; ++row) {
        list->InsertItem(row, QString());
        list->SetItemText(row, 1, QStringLiteral("Harbour depot, gate %1").arg(row + 1));
        list->SetItemText(row, 2, QStringLiteral("192.168.10.%1").arg(20 + row));
        list->SetItemText(row, 3, row == 4 ? "a port text that cannot fit" : "5200");
        // Ticks rows 0 and 3; row 3 is sampled below for a tick and row 1 for an empty box.
        list->SetItemData(row, row % 3 == 0);
    }
    list->SetMarkedItem(2);
    Pump();
    const QImage shown = list->grab().toImage();
    // KELMVIEW_SCREENSHOTS names a folder to keep a picture of the list in.
    const QString folder = qEnvironmentVariable("KELMVIEW_SCREENSHOTS");
    if (!folder.isEmpty())
        shown.save(folder + "/tumbix-list.png");
    // The picture is of the whole list with its header, so viewport positions are shifted by the
    // viewport's place in it.
    const QPoint origin = list->viewport()->mapTo(list, QPoint(0, 0));
    auto at = [&](int row, int column, int dx) {
        return shown.pixelColor(origin + QPoint(Cell(row, column).x() + dx, list->GetItemRect(row).top() + 3));
    };
    // The marked row 2 shows the highlight, even row 4 the light yellow and odd row 5 the list's
    // own background. Sixty pixels right of the centre is still inside the address column, which
    // is 35 * 400 / 100 - 1 = 139 wide.
    EXPECT_EQ(at(2, 2, 60), list->palette().color(QPalette::Highlight));
    EXPECT_EQ(at(4, 2, 60), QColor(255, 255, 200));
    EXPECT_EQ(at(5, 2, 60), list->GetTextBkColor());
    EXPECT_EQ(shown.pixelColor(origin + Cell(3, 0)), QColor(Qt::black)) << "ticked box";
    EXPECT_EQ(shown.pixelColor(origin + Cell(1, 0)), QColor(Qt::white)) << "empty box";
}

} // namespace
