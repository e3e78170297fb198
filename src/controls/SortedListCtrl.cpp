/*
 * Runs a tree widget as a flat report list, with rows as top-level items and per-row values in
 * roles of column 0. A header click goes through OnColumnClick, which marks the column, has
 * SortItems reorder the rows and then renumbers their item data. With owner drawing on, drawRow
 * hands each row to DrawItem, which takes its geometry and state from RowInfo. Objects given to
 * SetItemObject are owned by the list and found again by their address, which stands in the item
 * data.
 */
#include "controls/SortedListCtrl.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace {

constexpr int kItemDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kStateImageRole = Qt::UserRole + 2;
constexpr int kSmallImageSize = 16;

// False for no widget and for the window itself; only real descendants count.
bool IsChildOf(const QWidget* other, const QWidget* window)
{
    return other && other != window && window->isAncestorOf(other);
}

} // namespace

CSortedListCtrl::CSortedListCtrl(bool attachHeader, bool deleteItemData, QWidget* parent)
    : QTreeWidget(parent)
    , m_crTextBack(palette().color(QPalette::Base))
    , m_crBack(palette().color(QPalette::Base))
    , m_wndHeader(new CSortedHeaderCtrl(this))
    , m_bAttachHeader(attachHeader)
    , m_bDeleteItemData(deleteItemData)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Scrolling by item makes the scroll bar's value a row number, which GetTopIndex returns; the
    // horizontal bar counts pixels, which GetItemRect and the grid lines subtract.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setColumnCount(0);
    // An unattached header is only hidden: OnColumnClick still asks it for the sort column.
    if (m_bAttachHeader)
        setHeader(m_wndHeader);
    else
        m_wndHeader->hide();
    // The tree view makes its header unclickable when it takes it.
    header()->setSectionsClickable(true);
    // A stretched last section would no longer have the width it was given.
    header()->setStretchLastSection(false);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { OnColumnClick(column); });
}

CSortedListCtrl::~CSortedListCtrl() = default;

// The new column is appended and the contents are moved right, last column first so that nothing
// is overwritten before it is copied: inserting at 1 among three columns copies 2 to 3, then 1 to
// 2, and blanks 1. In the rows only text moves; the values kept in column 0's roles stay there.
int CSortedListCtrl::InsertColumn(int column, const QString& title, Qt::Alignment format, int width)
{
    const int count = columnCount();
    column = std::clamp(column, 0, count);
    setColumnCount(count + 1);
    QTreeWidgetItem* head = headerItem();
    for (int c = count; c > column; --c) {
        head->setText(c, head->text(c - 1));
        head->setData(c, Qt::TextAlignmentRole, head->data(c - 1, Qt::TextAlignmentRole));
        for (int r = 0; r < topLevelItemCount(); ++r)
            topLevelItem(r)->setText(c, topLevelItem(r)->text(c - 1));
        header()->resizeSection(c, header()->sectionSize(c - 1));
    }
    head->setText(column, title);
    head->setData(column, Qt::TextAlignmentRole, int(format | Qt::AlignVCenter));
    for (int r = 0; r < topLevelItemCount(); ++r)
        topLevelItem(r)->setText(column, QString());
    // A negative width counts as 0.
    header()->resizeSection(column, std::max(0, width));
    return column;
}

// The columns behind it move left one by one, the nearest first, and the now spare last column is
// dropped.
bool CSortedListCtrl::DeleteColumn(int column)
{
    const int count = columnCount();
    if (column < 0 || column >= count)
        return false;
    QTreeWidgetItem* head = headerItem();
    for (int c = column; c + 1 < count; ++c) {
        head->setText(c, head->text(c + 1));
        head->setData(c, Qt::TextAlignmentRole, head->data(c + 1, Qt::TextAlignmentRole));
        for (int r = 0; r < topLevelItemCount(); ++r)
            topLevelItem(r)->setText(c, topLevelItem(r)->text(c + 1));
        header()->resizeSection(c, header()->sectionSize(c + 1));
    }
    setColumnCount(count - 1);
    return true;
}

int CSortedListCtrl::GetColumnWidth(int column) const
{
    return column >= 0 && column < columnCount() ? header()->sectionSize(column) : 0;
}

// The vertical flag InsertColumn adds is left out, and a format without a horizontal flag counts
// as left.
Qt::Alignment CSortedListCtrl::GetColumnFormat(int column) const
{
    if (column < 0 || column >= columnCount())
        return Qt::AlignLeft;
    const int format = headerItem()->data(column, Qt::TextAlignmentRole).toInt();
    if (format & Qt::AlignHCenter)
        return Qt::AlignHCenter;
    return format & Qt::AlignRight ? Qt::AlignRight : Qt::AlignLeft;
}

// A row out of range is moved to the nearest end, so callers need the returned row to reach the
// item.
int CSortedListCtrl::InsertItem(int row, const QString& text)
{
    row = std::clamp(row, 0, topLevelItemCount());
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, kItemDataRole, qlonglong(0));
    if (m_checkBoxes)
        item->setCheckState(0, Qt::Unchecked);
    insertTopLevelItem(row, item);
    return row;
}

bool CSortedListCtrl::SetItemText(int row, int column, const QString& text)
{
    QTreeWidgetItem* item = topLevelItem(row);
    // Column 0 is accepted even before a column exists, as InsertItem also fills it.
    if (!item || column < 0 || column >= std::max(1, columnCount()))
        return false;
    item->setText(column, text);
    return true;
}

QString CSortedListCtrl::GetItemText(int row, int column) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item && column >= 0 ? item->text(column) : QString();
}

bool CSortedListCtrl::SetItemData(int row, intptr_t value)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return false;
    item->setData(0, kItemDataRole, qlonglong(value));
    return true;
}

intptr_t CSortedListCtrl::GetItemData(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    // 0 stands both for a missing row and for a row whose data was never set.
    return item ? intptr_t(item->data(0, kItemDataRole).toLongLong()) : 0;
}

// The list takes the object over in any case: when the row is missing, it is destroyed on return.
bool CSortedListCtrl::SetItemObject(int row, std::unique_ptr<CListItemObject> object)
{
    if (!topLevelItem(row) || !object)
        return false;
    // Read before the move, after which the pointer would be null.
    const auto address = reinterpret_cast<intptr_t>(object.get());
    m_objects[address] = std::move(object);
    return SetItemData(row, address);
}

bool CSortedListCtrl::DeleteItem(int row)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return false;
    // Read while the row still exists; OnDeleteItem gets the value once the row is gone.
    const intptr_t value = GetItemData(row);
    delete takeTopLevelItem(row);
    OnDeleteItem(value);
    return true;
}

void CSortedListCtrl::DeleteAllItems()
{
    // Going through DeleteItem calls OnDeleteItem for every row, and starting at the end leaves
    // the other row numbers unchanged.
    while (topLevelItemCount() > 0)
        DeleteItem(topLevelItemCount() - 1);
}

void CSortedListCtrl::OnDeleteItem(intptr_t value)
{
    // Only objects the list was handed are deleted: a number that merely
    // stands in the item data (a renumbered row, say) is never freed.
    if (m_bDeleteItemData && value != 0)
        m_objects.erase(value);
}

bool CSortedListCtrl::IsItemSelected(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item && item->isSelected();
}

void CSortedListCtrl::SetItemSelected(int row, bool selected)
{
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setSelected(selected);
}

// The focused row is the view's current one, which need not be selected.
int CSortedListCtrl::GetFocusedItem() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

int CSortedListCtrl::GetTopIndex() const
{
    return topLevelItemCount() > 0 ? verticalScrollBar()->value() : 0;
}

// Counts whole rows, taking the first row's height for all: a viewport 105 high with rows of 20
// gives 5. An empty list gives 0.
int CSortedListCtrl::GetCountPerPage() const
{
    const int rowHeight = topLevelItemCount() > 0 ? visualItemRect(topLevelItem(0)).height() : 0;
    return rowHeight > 0 ? viewport()->height() / rowHeight : 0;
}

bool CSortedListCtrl::EnsureVisible(int row)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return false;
    scrollToItem(item, QAbstractItemView::EnsureVisible);
    return true;
}

// The rectangle spans all columns and moves with the horizontal scroll: 30 pixels scrolled and 400
// of columns give left -30 and width 400. A missing row gives a null rectangle.
QRect CSortedListCtrl::GetItemRect(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return {};
    const QRect cell = visualRect(indexFromItem(item, 0));
    const int left = -horizontalScrollBar()->value();
    return QRect(left, cell.top(), header()->length(), cell.height());
}

QRect CSortedListCtrl::GetLabelRect(int row) const
{
    QRect rect = GetItemRect(row);
    if (rect.isNull())
        return rect;
    // The width is set first because setLeft then moves only the left edge. With column 0 at 100
    // and state and small images of 16 each, the label runs from 32 to 99.
    rect.setWidth(GetColumnWidth(0));
    rect.setLeft(rect.left() + m_nStateImageWidth + (m_smallImages.isEmpty() ? 0 : kSmallImageSize));
    return rect;
}

void CSortedListCtrl::SetImageList(const QList<QPixmap>& images, ImageList kind)
{
    if (kind == ImageList::State) {
        m_stateImages = images;
        // The first state image sets the space reserved in every row, so the others should not be
        // wider.
        m_nStateImageWidth = images.isEmpty() ? 0 : images.front().width();
    } else {
        m_smallImages = images;
    }
    viewport()->update();
}

bool CSortedListCtrl::SetItemImage(int row, int image)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return false;
    // The number is kept for DrawRowImages, which looks it up at each paint; the icon is made now,
    // so the image list has to be set first.
    item->setData(0, kImageRole, image);
    item->setIcon(0, image >= 0 && image < m_smallImages.size() ? QIcon(m_smallImages[image]) : QIcon());
    return true;
}

bool CSortedListCtrl::SetItemStateImage(int row, int number)
{
    QTreeWidgetItem* item = topLevelItem(row);
    // State images count from 1, and 0 shows none; DrawRowImages subtracts 1 for the list index.
    if (!item || number < 0 || number > 15)
        return false;
    item->setData(0, kStateImageRole, number);
    viewport()->update(GetItemRect(row));
    return true;
}

// The row must exist, since its item is used without a test.
void CSortedListCtrl::DrawRowImages(QPainter* painter, int row, bool selected) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    const QRect bounds = GetItemRect(row);
    const int number = item->data(0, kStateImageRole).toInt();
    if (number > 0 && number <= m_stateImages.size())
        painter->drawPixmap(bounds.topLeft(), m_stateImages[number - 1]);
    const QVariant image = item->data(0, kImageRole);
    if (m_smallImages.isEmpty() || bounds.width() <= 1 || !image.isValid() || image.toInt() < 0 ||
        image.toInt() >= m_smallImages.size())
        return;
    QPixmap icon = m_smallImages[image.toInt()].scaled(kSmallImageSize, kSmallImageSize);
    // The highlight colour is laid over the icon at about half strength; SourceAtop leaves
    // transparent pixels transparent. The inner scope ends this painter before the icon itself is
    // drawn.
    if (selected) {
        QPainter blend(&icon);
        blend.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        QColor highlight = palette().color(QPalette::Highlight);
        highlight.setAlpha(128);
        blend.fillRect(icon.rect(), highlight);
    }
    painter->drawPixmap(bounds.left() + m_nStateImageWidth, bounds.top(), icon);
}

void CSortedListCtrl::SetTextColor(const QColor& colour)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Text, colour);
    setPalette(colours);
}

// Sets the colour DrawItem fills unselected rows with; the palette's base colour is left to
// SetBkColor.
void CSortedListCtrl::SetTextBkColor(const QColor& colour)
{
    m_crTextBack = colour;
    viewport()->update();
}

void CSortedListCtrl::SetBkColor(const QColor& colour)
{
    m_crBack = colour;
    QPalette colours = palette();
    colours.setColor(QPalette::Base, colour);
    setPalette(colours);
}

// The answer tells whether the setting changed, not what it was before.
bool CSortedListCtrl::SetOwnerDrawFixed(bool on)
{
    if (m_ownerDrawFixed == on)
        return false;
    m_ownerDrawFixed = on;
    viewport()->update();
    return true;
}

void CSortedListCtrl::SetShowSelectionAlways(bool on)
{
    m_showSelectionAlways = on;
    viewport()->update();
}

void CSortedListCtrl::SetCheckBoxes(bool on)
{
    m_checkBoxes = on;
    for (int row = 0; row < topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = topLevelItem(row);
        // Writing the state back looks idle but makes a box appear: an item without a state reads
        // as unchecked and now stores that. Switching off removes the state, so earlier ticks are
        // lost.
        if (on)
            item->setCheckState(0, item->checkState(0));
        else
            item->setData(0, Qt::CheckStateRole, QVariant());
    }
}

bool CSortedListCtrl::GetCheck(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return m_checkBoxes && item && item->checkState(0) == Qt::Checked;
}

bool CSortedListCtrl::SetCheck(int row, bool checked)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!m_checkBoxes || !item)
        return false;
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    return true;
}

// Both values are needed for sorting: with sortData 0 a header click leaves the order as it is. A
// negative result puts the first item ahead of the second.
void CSortedListCtrl::SetCompareFunction(CompareFunction compare, intptr_t sortData)
{
    m_pfnCompare = std::move(compare);
    m_lSortData = sortData;
}

void CSortedListCtrl::OnColumnClick(int column)
{
    // A click on a new column sorts descending first.
    const bool ascending = column == m_wndHeader->GetSortColumn() ? !m_wndHeader->IsSortAscending() : false;
    if (m_bAttachHeader && m_pfnCompare && m_lSortData != 0) {
        // The mark comes before the sort, so a compare function that asks the header for the
        // direction gets the new one.
        m_wndHeader->SetSortMark(column, ascending);
        SortItems();
    }
    // This runs on each click, sorted or not, and replaces what SetItemData or SetItemObject
    // stored. The next sort therefore passes the compare function the row numbers set here, unless
    // the data is set again.
    for (int i = 0; i < topLevelItemCount(); ++i)
        SetItemData(i, i);
}

// A compare function must be set, as OnColumnClick checks; calling an empty one would throw.
void CSortedListCtrl::SortItems()
{
    // The sort direction is not handed to the compare function: it decides.
    std::vector<QTreeWidgetItem*> rows;
    // Taken rows belong to this vector until they are added again, so each has to go back into the
    // list.
    while (topLevelItemCount() > 0)
        rows.push_back(takeTopLevelItem(0));
    // Rows that compare equal keep their order. The compare function has to give a consistent
    // order, which stable_sort relies on.
    std::stable_sort(rows.begin(), rows.end(), [this](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return m_pfnCompare(intptr_t(a->data(0, kItemDataRole).toLongLong()),
                            intptr_t(b->data(0, kItemDataRole).toLongLong()), m_lSortData) < 0;
    });
    for (QTreeWidgetItem* row : rows)
        addTopLevelItem(row);
}

CSortedListCtrl::SRowInfo CSortedListCtrl::RowInfo(int row, bool toClientWidth) const
{
    SRowInfo info;
    const QTreeWidgetItem* item = topLevelItem(row);
    info.bounds = GetItemRect(row);
    info.label = GetLabelRect(row);
    info.allLabels = info.bounds;
    info.allLabels.setLeft(info.label.left());
    // Stretches the row to the window's edge: columns ending at 300 in a client width of 500 give
    // a right edge of 499. Wider rows are not cut.
    if (toClientWidth && info.allLabels.right() + 1 < m_nClientWidth)
        info.allLabels.setRight(m_nClientWidth - 1);
    // This is the selection as shown: a selected row counts as unselected while the list lacks the
    // focus, unless the selection is shown always.
    info.selected = item && (hasFocus() || m_showSelectionAlways) && item->isSelected();
    info.focused = GetFocusedItem() == row;
    return info;
}

// The background is filled first, then images, text and focus frame go on top. The fill begins at
// the label, so the image area to its left is not covered.
void CSortedListCtrl::DrawItem(QPainter* painter, int row) const
{
    const SRowInfo info = RowInfo(row, m_bSelectToClientWidth);
    const int offset = 2 * painter->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    painter->fillRect(info.allLabels, info.selected ? palette().color(QPalette::Highlight) : m_crTextBack);
    DrawRowImages(painter, row, info.selected);
    painter->setPen(palette().color(info.selected ? QPalette::HighlightedText : QPalette::Text));
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    QRect cell = info.label.adjusted(0, 0, -m_nStateImageWidth, 0);
    // The end of column 0, where the next column begins.
    int x = info.label.right() + 1;
    for (int column = 0; column < columnCount(); ++column) {
        if (column > 0) {
            cell = QRect(x, info.bounds.top(), GetColumnWidth(column), info.bounds.height());
            // Advanced before the test for empty text, so a blank cell does not pull later columns
            // left.
            x += cell.width();
        }
        const QString text = GetItemText(row, column);
        if (text.isEmpty())
            continue;
        const QRect inner = cell.adjusted(offset, 0, -offset, 0);
        // Column 0 is drawn left-aligned whatever its format says.
        const Qt::Alignment align = column == 0 ? Qt::AlignLeft : GetColumnFormat(column);
        painter->drawText(inner, flags | int(align),
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
    }
    if (info.focused && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = info.allLabels;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
}

void CSortedListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!m_ownerDrawFixed) {
        QTreeWidget::drawRow(painter, option, index);
        return;
    }
    // DrawItem changes the pen, which must not carry over into what the view paints next.
    painter->save();
    DrawItem(painter, index.row());
    painter->restore();
}

// Each line takes the last pixel of its column. Widths of 100 and 150 in a viewport of 300 give
// lines at 99 and 249 and return 250; in a viewport of 200 only the first is drawn and 200 is
// returned.
int CSortedListCtrl::DrawVerticalGridLines(QPainter& painter, int bottom) const
{
    const int right = viewport()->width();
    int x = -horizontalScrollBar()->value();
    for (int column = 0; column < columnCount(); ++column) {
        x += GetColumnWidth(column);
        if (x >= right)
            return right;
        painter.drawLine(x - 1, 0, x - 1, bottom);
    }
    return x;
}

void CSortedListCtrl::paintEvent(QPaintEvent* event)
{
    // The rows come first, since they would otherwise paint over the grid lines.
    QTreeWidget::paintEvent(event);
    if (!m_bGridLines)
        return;
    QPainter painter(viewport());
    painter.setPen(Qt::black);
    DrawVerticalGridLines(painter, viewport()->height());
}

void CSortedListCtrl::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    // Kept for RowInfo, which stretches rows to this width.
    m_nClientWidth = viewport()->width();
}

void CSortedListCtrl::RepaintSelection()
{
    auto rowRect = [this](int row) {
        QRect rect = GetItemRect(row);
        rect.setLeft(GetLabelRect(row).left());
        return rect;
    };
    if (GetFocusedItem() >= 0)
        viewport()->update(rowRect(GetFocusedItem()));
    // The highlight depends on the focus only when the selection is not shown always; otherwise
    // the focused row, with its frame, is enough.
    if (!m_showSelectionAlways) {
        for (int row = 0; row < topLevelItemCount(); ++row) {
            if (IsItemSelected(row))
                viewport()->update(rowRect(row));
        }
    }
}

void CSortedListCtrl::focusInEvent(QFocusEvent* event)
{
    QTreeWidget::focusInEvent(event);
    if (RepaintsSelectionOnFocus())
        RepaintSelection();
}

// When no widget has the focus, IsChildOf answers false and the rows may be repainted as for any
// other loss.
void CSortedListCtrl::focusOutEvent(QFocusEvent* event)
{
    QTreeWidget::focusOutEvent(event);
    // The focus going to one of the list's own editors changes nothing shown.
    if (!IsChildOf(QApplication::focusWidget(), this) && RepaintsSelectionOnFocus())
        RepaintSelection();
}
