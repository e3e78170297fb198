/*
 * Shows a grid of cells that can be edited, picked from a list or ticked in place, and tells the
 * parent window what the user did. Mouse and context-menu events go through HitTestCell, which
 * turns a point into a row and column; the result leads to an in-place editor, a changed check
 * mark, a menu or a message. The context menu stores its hit in m_nHitItem and m_nHitColumn, and
 * OnCommand acts on those, so they must be set first. Messages that point to m_Notify share that
 * one record. While the list is owner-drawn, DrawItem paints the rows, and paintEvent lays the
 * grid lines over them.
 */
#include "controls/TumbixListCtrl.h"

#include "controls/ContextHelp.h"
#include "controls/PopupMenu.h"
#include "controls/ControlBitmaps.h"
#include "controls/InPlaceEdit.h"
#include "controls/InPlaceList.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>

#include <algorithm>
#include <new>

namespace {

const QColor kEvenRowColour(255, 255, 200);

bool Contains(const std::vector<unsigned>& columns, int column)
{
    return column >= 0 && std::find(columns.begin(), columns.end(), unsigned(column)) != columns.end();
}

const QPixmap& CheckBitmap(bool checked)
{
    static const QPixmap unchecked = LoadControlBitmap(IDB_LIST_UNCHECKED);
    static const QPixmap ticked = LoadControlBitmap(IDB_LIST_CHECKED);
    return checked ? ticked : unchecked;
}

// The colours of the rows the list view draws itself (while the list is not
// owner-drawn): a checked row of a check-box list, and otherwise every cell
// whose row and column are both odd, are drawn yellow on red.
class CCustomDrawDelegate : public QStyledItemDelegate {
public:
    explicit CCustomDrawDelegate(CTumbixListCtrl* list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const bool marked =
            m_list->HasCheckBoxes() ? m_list->GetCheck(index.row()) : index.row() % 2 == 1 && index.column() % 2 == 1;
        if (marked) {
            option->palette.setColor(QPalette::Text, QColor(255, 255, 0));
            option->backgroundBrush = QColor(255, 0, 0);
        }
    }

private:
    CTumbixListCtrl* m_list;
};

} // namespace

CTumbixListCtrl::CTumbixListCtrl(QWidget* parent)
    : CSortedListCtrl(true, false, parent)
{
    ItemChangedMessage();
    ItemDeletedMessage();
    PopupMenuItemMessage();
    DoubleClickMessage();
    SelChangedMessage();
    // The view does not take ownership of a delegate; this one is deleted as a child of the list.
    setItemDelegate(new CCustomDrawDelegate(this));
    // Scrolling takes the focus, so that an open editor ends first.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        // actionTriggered comes from slider actions such as the user's dragging, not from
        // setValue, so the setValue in PrepareCell leaves the focus alone.
        connect(bar, &QAbstractSlider::actionTriggered, this, [this] {
            if (!hasFocus())
                setFocus(Qt::OtherFocusReason);
        });
    }
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { OnContextMenu(header()->viewport()->mapToGlobal(at)); });
}

// Ends an open editor while the list's members still exist; left to the widget base class, it
// would go after them. Deleting a null pointer does nothing, so no check is needed.
CTumbixListCtrl::~CTumbixListCtrl()
{
    if (auto* cell = dynamic_cast<CInPlaceCell*>(m_editor.data()))
        cell->Abandon();
    delete m_editor;
}

void CTumbixListCtrl::SetColumns(const QStringList& titles, const std::vector<unsigned>& widthPercents)
{
    if (titles.isEmpty())
        return;
    while (GetColumnCount() > 0)
        DeleteColumn(0);
    const int total = width() - 1;
    for (int i = 0; i < titles.size(); ++i) {
        // A title without a percentage gets 20. In a list 501 wide, 30 percent gives 30 * 500 /
        // 100 - 1 = 149 pixels.
        const unsigned percent = size_t(i) < widthPercents.size() ? widthPercents[size_t(i)] : 20;
        InsertColumn(i, titles[i], Qt::AlignLeft, int(int64_t(percent) * total / 100) - 1);
    }
    // No title is cut: a column too narrow for its own takes the room from
    // the widest column, while that one keeps room for its title.
    for (int i = 0; i < GetColumnCount(); ++i) {
        const int missing = header()->sectionSizeHint(i) - GetColumnWidth(i);
        if (missing <= 0)
            continue;
        int widest = -1;
        for (int c = 0; c < GetColumnCount(); ++c)
            if (c != i && (widest < 0 || GetColumnWidth(c) > GetColumnWidth(widest)))
                widest = c;
        // Either the whole shortage is moved or nothing. A column 40 wide whose title needs 60
        // misses 20: a widest column of 200 gives them and keeps 180, but only if its own title
        // fits into 180. A sole column has no other to take from.
        if (widest < 0 || GetColumnWidth(widest) - missing < header()->sectionSizeHint(widest))
            continue;
        header()->resizeSection(widest, GetColumnWidth(widest) - missing);
        header()->resizeSection(i, GetColumnWidth(i) + missing);
    }
}

int CTumbixListCtrl::AddPopupMenuOption(const QString& text, bool onCell, bool offCell)
{
    std::unique_ptr<SPopupMenuOption> option(new (std::nothrow) SPopupMenuOption);
    if (!option)
        return 0;
    option->text = text;
    // The id follows from the option's position, so ids stay unique only as long as options are
    // added and none is removed.
    option->commandId = ID_FIRST_OPTION + int(m_arrPopupOptions.size());
    option->onCell = onCell;
    option->offCell = offCell;
    m_arrPopupOptions.push_back(std::move(option));
    return m_arrPopupOptions.back()->commandId;
}

bool CTumbixListCtrl::SetCheckColumn(int column)
{
    m_arrCheckColumns.assign(1, unsigned(column));
    return true;
}

void CTumbixListCtrl::AddChoiceColumn(unsigned column, const QStringList& choices, bool sorted)
{
    // The three lists run in parallel: ChoiceIndex finds the position in the first, and the same
    // position gives the choices and the sort flag in the others. Entries must be added to all
    // three together.
    m_arrChoiceColumns.push_back(column);
    m_arrChoiceLists.push_back(choices);
    m_arrChoiceSorted.push_back(sorted);
}

bool CTumbixListCtrl::SetOwnerDraw(bool on)
{
    setUpdatesEnabled(false);
    m_bOwnerDraw = on;
    const bool changed = SetOwnerDrawFixed(on);
    setUpdatesEnabled(true);
    if (changed)
        viewport()->update();
    return changed;
}

// Can turn owner drawing on but not off: false, or a list already owner-drawn, changes nothing and
// gives true.
bool CTumbixListCtrl::SetDrawOption1(bool on)
{
    return on && !m_bOwnerDraw ? SetOwnerDraw(true) : true;
}

bool CTumbixListCtrl::SetDrawOption2(bool on)
{
    return on && !m_bOwnerDraw ? SetOwnerDraw(true) : true;
}

int CTumbixListCtrl::ChoiceIndex(int column) const
{
    if (column < 0)
        return -1;
    const auto found = std::find(m_arrChoiceColumns.begin(), m_arrChoiceColumns.end(), unsigned(column));
    return found == m_arrChoiceColumns.end() ? -1 : int(found - m_arrChoiceColumns.begin());
}

bool CTumbixListCtrl::IsCheckColumn(int column) const
{
    return Contains(m_arrCheckColumns, column);
}

bool CTumbixListCtrl::IsEditColumn(int column) const
{
    // An empty set stands for no restriction: every column may be edited until one is named.
    return m_arrEditColumns.empty() || Contains(m_arrEditColumns, column);
}

// Cuts characters off the end until text, dots and margin fit, but keeps at least one, so in a
// very narrow cell the result can be wider than width. With characters 6 wide, dots 9 together,
// width 50 and margin 4, ten characters need 64 and are cut to six: 36 + 9 + 4 = 49.
QString CTumbixListCtrl::ShortenText(const QFontMetrics& metrics, const QString& text, int width, int margin)
{
    if (text.isEmpty() || metrics.horizontalAdvance(text) + margin <= width)
        return text;
    static const QString dots = QStringLiteral("...");
    const int dotsWidth = metrics.horizontalAdvance(dots);
    int n = int(text.size()) - 1;
    while (n > 1 && metrics.horizontalAdvance(text.left(n)) + dotsWidth + margin > width)
        --n;
    return text.left(std::max(n, 1)) + dots;
}

// Takes a point in the list's own coordinates, not the viewport's. Gives the row, -2 on the
// header, or -1 where there is no row or the point lies beyond the last column; column is 0 unless
// a column was hit, so callers test the result first.
int CTumbixListCtrl::HitTestCell(const QPoint& point, int& column) const
{
    column = 0;
    const int count = GetItemCount();
    int last = GetTopIndex() + GetCountPerPage();
    if (last > count)
        last = count - 1;
    const QPoint inViewport = point - viewport()->geometry().topLeft();
    int row = -1;
    if (header()->isVisible() && header()->geometry().contains(point)) {
        row = -2;
    } else {
        for (int r = last; r >= 0; --r) {
            if (GetItemRect(r).contains(inViewport)) {
                row = r;
                break;
            }
        }
    }
    // Header, rows and columns all start at the list's scrolled left edge.
    int x0 = -horizontalScrollBar()->value();
    for (int c = 0; c < GetColumnCount(); ++c) {
        const int w = GetColumnWidth(c);
        // Both ends count, so a shared border belongs to the left column: with widths 100 and 50,
        // unscrolled, x = 100 is column 0 and x = 101 is column 1.
        if (x0 <= inViewport.x() && inViewport.x() <= x0 + w) {
            column = c;
            return row;
        }
        x0 += w;
    }
    return -1;
}

// Scrolls the cell into view and gives a rectangle whose left edge is the cell's but whose right
// edge is still the row's; callers work out the right edge from the column width. Gives nothing
// for a row that cannot be shown, a column out of range or one narrower than minWidth.
std::optional<QRect> CTumbixListCtrl::PrepareCell(int row, int column, int minWidth)
{
    if (!EnsureVisible(row) || column < 0 || column >= GetColumnCount() || GetColumnWidth(column) < minWidth)
        return std::nullopt;
    int offset = 0;
    for (int c = 0; c < column; ++c)
        offset += GetColumnWidth(c);
    QRect rect = GetItemRect(row);
    const int start = rect.left() + offset;
    if (start < 0 || start > viewport()->width()) {
        QScrollBar* bar = horizontalScrollBar();
        const int before = bar->value();
        bar->setValue(before + start);
        // The bar clamps the value to its range, so the distance really moved is read back. From
        // 50 with start 400, a maximum of 350 allows a move of 300, and the cell then starts at
        // 100.
        rect.translate(-(bar->value() - before), 0);
    }
    rect.setLeft(rect.left() + offset);
    return rect;
}

void CTumbixListCtrl::AdoptEditor(QWidget* editor)
{
    m_editor = editor;
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
}

CInPlaceEdit* CTumbixListCtrl::EditCell(int row, int column)
{
    const std::optional<QRect> cell = PrepareCell(row, column, 5);
    if (!cell)
        return nullptr;
    const int left = cell->left() + 4;
    // A cell starting at 20 in a column 100 wide gives left 24 and right 121. QRect's corners are
    // inclusive, hence right - 1 below, and the editor covers pixels 24 to 120, or less where the
    // viewport ends sooner.
    const int right = std::min(left + GetColumnWidth(column) - 3, viewport()->width());
    auto* editor = new CInPlaceEdit(this, row, column, GetItemText(row, column));
    editor->setGeometry(QRect(QPoint(left, cell->top()), QPoint(right - 1, cell->bottom())));
    editor->setAlignment(GetColumnFormat(column) | Qt::AlignVCenter);
    AdoptEditor(editor);
    editor->selectAll();
    return editor;
}

CInPlaceList* CTumbixListCtrl::ShowCellList(int row, int column, const QStringList& strings, int firstSelection,
                                            bool sorted)
{
    const std::optional<QRect> cell = PrepareCell(row, column, 10);
    if (!cell)
        return nullptr;
    const int left = cell->left() + 4;
    const int right = std::min(left + GetColumnWidth(column) - 7, viewport()->width());
    auto* list = new CInPlaceList(this, row, column, strings, firstSelection, sorted);
    list->setGeometry(QRect(QPoint(left, cell->top()), QPoint(right - 1, cell->bottom())));
    list->view()->setMinimumWidth(GetColumnWidth(column));
    AdoptEditor(list);
    return list;
}

bool CTumbixListCtrl::SelectFromList(int row, int column)
{
    const int choice = ChoiceIndex(column);
    if (choice < 0)
        return false;
    const QStringList strings =
        size_t(choice) < m_arrChoiceLists.size() ? m_arrChoiceLists[size_t(choice)] : QStringList();
    const bool sorted = size_t(choice) < m_arrChoiceSorted.size() && m_arrChoiceSorted[size_t(choice)];
    if (CInPlaceList* list = ShowCellList(row, column, strings, 0, sorted))
        list->setCurrentIndex(list->findText(GetItemText(row, column), Qt::MatchExactly | Qt::MatchCaseSensitive));
    // True says that the column has choices, even when the list could not be opened, so a double
    // click there does not go on to edit the cell.
    return true;
}

void CTumbixListCtrl::PostNotify(unsigned message, int item, int subitem, WPARAM wParam)
{
    // Posted messages are handled after this returns, so the address must be that of a member, not
    // of a local record.
    m_Notify = {this, item, subitem};
    PostWindowMessage(parentWidget(), message, wParam, reinterpret_cast<LPARAM>(&m_Notify));
}

// The parent is told only when a text was given and the row took it; by then the cell already
// holds the new text.
void CTumbixListCtrl::OnEndLabelEdit(int item, int subitem, const std::optional<QString>& text)
{
    // The row may have gone while the editor was open.
    if (text && SetItemText(item, subitem, *text))
        PostNotify(ItemChangedMessage(), item, subitem);
}

void CTumbixListCtrl::OnCommand(int id)
{
    const bool onCell = m_nHitItem >= 0 && m_nHitColumn >= 0;
    switch (id) {
    case ID_EDIT_CELL:
        if (m_bEditable && onCell && IsEditColumn(m_nHitColumn))
            EditCell(m_nHitItem, m_nHitColumn);
        return;
    case ID_WHATS_THIS:
        if (m_nHitItem == -2 && m_nHitColumn >= 0) {
            const size_t column = size_t(m_nHitColumn);
            ShowContextHelp(this, column < m_arrHelpIds.size() ? m_arrHelpIds[column] : 0);
        }
        return;
    case ID_DELETE_CELL:
        // Deletion is left to the parent, which is only told; clearing below changes the cell
        // itself first and then tells.
        if (onCell)
            PostNotify(ItemDeletedMessage(), m_nHitItem, m_nHitColumn);
        return;
    case ID_CLEAR_CELL:
        if (onCell) {
            SetItemText(m_nHitItem, m_nHitColumn, QString());
            PostNotify(ItemChangedMessage(), m_nHitItem, m_nHitColumn);
        }
        return;
    case ID_SELECT_FROM_LIST:
        if (onCell)
            SelectFromList(m_nHitItem, m_nHitColumn);
        return;
    default:
        if (id >= ID_FIRST_OPTION && id <= ID_LAST_OPTION)
            PostNotify(PopupMenuItemMessage(), m_nHitItem, m_nHitColumn, WPARAM(id));
        return;
    }
}

void CTumbixListCtrl::OnContextMenu(const QPoint& globalPoint)
{
    const QPoint point = mapFromGlobal(globalPoint);
    viewport()->repaint();
    int column = 0;
    const int row = HitTestCell(point, column);
    m_nHitItem = row;
    m_nHitColumn = column;
    QMenu menu(this);
    auto add = [&menu](const QString& text, int id) { menu.addAction(text)->setData(id); };
    if (row >= 0) {
        if (ChoiceIndex(column) >= 0)
            add(QStringLiteral("&Select From List"), ID_SELECT_FROM_LIST);
    } else {
        add(QStringLiteral("&What's This?"), ID_WHATS_THIS);
    }
    for (const auto& option : m_arrPopupOptions) {
        if (row >= 0 ? option->onCell : option->offCell)
            add(option->text, option->commandId);
    }
    if (const int id = ExecPopupMenu(menu, globalPoint))
        OnCommand(id);
}

void CTumbixListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    OnContextMenu(event->globalPos());
    event->accept();
}

void CTumbixListCtrl::mousePressEvent(QMouseEvent* event)
{
    CSortedListCtrl::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    int column = 0;
    const int row = HitTestCell(viewport()->mapTo(this, event->position().toPoint()), column);
    if (row < 0)
        return;
    const int choice = ChoiceIndex(column);
    if (choice >= 0) {
        const QStringList strings =
            size_t(choice) < m_arrChoiceLists.size() ? m_arrChoiceLists[size_t(choice)] : QStringList();
        ShowCellList(row, column, strings, 0,
                     size_t(choice) < m_arrChoiceSorted.size() && m_arrChoiceSorted[size_t(choice)]);
    } else if (IsCheckColumn(column) && topLevelItem(row)) {
        // The row's item data serve as its check mark: 0 is unticked, any other value ticked, so 0
        // becomes 1 and 5 would become 0.
        SetItemData(row, GetItemData(row) == 0 ? 1 : 0);
        viewport()->update(GetItemRect(row));
        PostNotify(ItemChangedMessage(), row, column);
    }
    PostWindowMessage(parentWidget(), SelChangedMessage(), 0, 0);
}

void CTumbixListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    CSortedListCtrl::mouseDoubleClickEvent(event);
    int column = 0;
    const int row = HitTestCell(viewport()->mapTo(this, event->position().toPoint()), column);
    if (row < 0 || SelectFromList(row, column))
        return;
    if (m_bEditable) {
        if (IsEditColumn(column))
            EditCell(row, column);
    } else if (m_bPostDoubleClick) {
        // Here the row and column travel in the message itself, not in m_Notify.
        PostWindowMessage(parentWidget(), DoubleClickMessage(), WPARAM(row), LPARAM(column));
    }
}

void CTumbixListCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        // Only the selected rows, last first so that the parent may delete
        // each as it is told; the list's last row is never reported.
        std::vector<int> rows;
        // Rows are gathered before any is reported, since deleting one may change the selection.
        // With six rows and 1, 3 and 5 selected, 3 and then 1 are reported.
        for (int row = GetItemCount() - 2; row >= 0; --row) {
            if (IsItemSelected(row))
                rows.push_back(row);
        }
        for (int row : rows) {
            m_Notify = {this, row, 0};
            // Sent, not posted: the parent has dealt with one row before the record is filled for
            // the next.
            SendWindowMessage(parentWidget(), ItemDeletedMessage(), 0, reinterpret_cast<LPARAM>(&m_Notify));
        }
    } else if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        // The base class moves the current row only further below; being posted, the message is
        // handled when that is done.
        PostWindowMessage(parentWidget(), SelChangedMessage(), 0, 0);
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_bPostDoubleClick &&
               !m_bEditable) {
        // Return on a row acts as a double click on it.
        if (const int row = GetFocusedItem(); row >= 0 && IsItemSelected(row)) {
            PostWindowMessage(parentWidget(), DoubleClickMessage(), WPARAM(row), 0);
            return;
        }
    }
    CSortedListCtrl::keyPressEvent(event);
}

bool CTumbixListCtrl::event(QEvent* event)
{
    // The Delete key is the list's own: it reports the rows to delete.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        // An accepted override makes Qt deliver the key as an ordinary press to keyPressEvent
        // instead of firing a shortcut bound to it.
        event->accept();
        return true;
    }
    return CSortedListCtrl::event(event);
}

// Paints background, images, cells and focus frame in that order, each over the one before. The
// marked row looks like a selected one even when it is not selected.
void CTumbixListCtrl::DrawItem(QPainter* painter, int row) const
{
    SRowInfo info = RowInfo(row, m_bFillToClientWidth);
    const bool selected = info.selected || row == m_nMarkedItem;
    const int endOfColumns = header()->length() - horizontalScrollBar()->value();
    if (selected) {
        painter->fillRect(QRect(QPoint(info.allLabels.left(), info.bounds.top()),
                                QPoint(std::min(info.allLabels.right(), endOfColumns - 1), info.bounds.bottom())),
                          palette().color(QPalette::Highlight));
        painter->setPen(palette().color(QPalette::HighlightedText));
    } else {
        painter->fillRect(QRect(QPoint(info.bounds.left(), info.bounds.top()),
                                QPoint(std::min(viewport()->width(), endOfColumns) - 1, info.bounds.bottom())),
                          row % 2 == 0 ? kEvenRowColour : m_crTextBack);
        painter->setPen(palette().color(QPalette::Text));
    }
    DrawRowImages(painter, row, selected);
    const QFontMetrics metrics = painter->fontMetrics();
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
    QRect cell = info.label.adjusted(0, 0, -m_nStateImageWidth, 0);
    const QRect first = cell.adjusted(2, 0, -2, 0);
    if (IsCheckColumn(0)) {
        const QPixmap& box = CheckBitmap(GetItemData(row) != 0);
        painter->drawPixmap(first.left() + (first.width() - box.width()) / 2,
                            first.top() + (first.height() - box.height()) / 2, box);
    } else {
        painter->drawText(first, flags | Qt::AlignLeft, ShortenText(metrics, GetItemText(row, 0), cell.width(), 4));
    }
    // Further cells follow the first column's whole width.
    cell = info.label;
    for (int column = 1; column < GetColumnCount(); ++column) {
        // Each cell starts one pixel past the right edge of the one before, so an empty cell must
        // still move the rectangle along before it is skipped.
        cell = QRect(cell.right() + 1, info.bounds.top(), GetColumnWidth(column), info.bounds.height());
        const QString text = GetItemText(row, column);
        if (text.isEmpty())
            continue;
        const QString shown = ShortenText(metrics, text, cell.width(), 12);
        // A shortened text starts at the left, whatever the column's alignment.
        const Qt::Alignment align = shown == text ? GetColumnFormat(column) : Qt::AlignLeft;
        painter->drawText(cell.adjusted(6, 0, -6, 0), flags | int(align), shown);
    }
    if (info.focused && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = info.allLabels;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
}

void CTumbixListCtrl::paintEvent(QPaintEvent* event)
{
    QTreeWidget::paintEvent(event);
    const int count = GetItemCount();
    if (count == 0)
        return;
    QPainter painter(viewport());
    painter.setPen(Qt::black);
    // Row 0 stands for all rows, which must therefore be equally high. With 10 rows, 7 of them
    // scrolled off above, and a height of 18, the horizontal lines are at 18, 36 and 54 and the
    // vertical ones stop at 54.
    const int rowHeight = GetItemRect(0).height();
    const int rows = count - GetTopIndex();
    const int bottom = viewport()->height();
    const int lineBottom = std::min(bottom, rows * rowHeight);
    const int rightEnd = std::min(viewport()->width(), DrawVerticalGridLines(painter, lineBottom));
    for (int k = 1; k <= rows && k * rowHeight <= bottom; ++k)
        painter.drawLine(0, k * rowHeight, rightEnd, k * rowHeight);
}
