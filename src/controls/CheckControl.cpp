/*
 * Paints the visible rows of a check list and turns clicks into selection and check changes. The
 * list owns the items; this window reaches them by flat index and keeps m_selected in step with
 * their selected flags. The vertical bar counts rows and the horizontal one pixels, so visible row
 * k is flat index TopIndex() + k. The list calls ItemsChanged after each rebuild, and each left
 * click posts SelChangeMessage back to it.
 */
#include "controls/CheckControl.h"

#include "framework/WindowMessage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

using SCheckItem = CCheckList::SCheckItem;

CCheckControl::CCheckControl(CCheckList* list)
    : QAbstractScrollArea(list)
    , m_list(list)
{
    SelChangeMessage();
    setObjectName(QStringLiteral("Check Control"));
    setFrameShape(QFrame::NoFrame);
    QPalette colours = viewport()->palette();
    colours.setColor(QPalette::Window, list->Background());
    viewport()->setPalette(colours);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::ArrowCursor);
    horizontalScrollBar()->setSingleStep(10);
    AdjustScrollBars();
}

int CCheckControl::TopIndex() const
{
    return verticalScrollBar()->value();
}

int CCheckControl::VisibleRows() const
{
    // Counts whole rows only; a row cut off at the bottom is extra, which is why loops and tests
    // here run up to and including this number.
    return m_list->RowHeight() > 0 ? viewport()->height() / m_list->RowHeight() : 0;
}

void CCheckControl::AdjustScrollBars()
{
    const int rows = VisibleRows();
    QScrollBar* vertical = verticalScrollBar();
    // With 20 items and 8 whole rows the range is 0 to 12, and a page moves 7 rows so that one
    // stays in view.
    vertical->setRange(0, std::max(0, m_list->GetCount() - rows));
    vertical->setPageStep(std::max(1, rows - 1));
    const int clientWidth = viewport()->width();
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, m_list->WidestItem() - clientWidth));
    horizontal->setPageStep(std::max(1, clientWidth - 1));
}

void CCheckControl::ItemsChanged()
{
    // Flat indexes may have shifted, so the selection is found again by the item's own flag. If
    // that item is gone, nothing is selected.
    m_selected = -1;
    for (int i = 0; i < m_list->GetCount(); ++i) {
        if (m_list->GetItem(i)->selected)
            m_selected = i;
    }
    AdjustScrollBars();
    viewport()->update();
}

void CCheckControl::UpdateIndex(int index)
{
    const int k = index - TopIndex();
    if (index >= 0 && k >= 0 && k <= VisibleRows())
        viewport()->update(0, RowTop(k), viewport()->width(), m_list->RowHeight());
}

void CCheckControl::Select(int index)
{
    // GetItem gives null for -1, so this also works with no old selection, and Select(-1) just
    // clears.
    if (SCheckItem* old = m_list->GetItem(m_selected)) {
        old->selected = false;
        UpdateIndex(m_selected);
    }
    m_selected = -1;
    if (SCheckItem* item = m_list->GetItem(index)) {
        item->selected = true;
        m_selected = index;
        UpdateIndex(index);
    }
}

QRect CCheckControl::BoxRect(const SCheckItem& item, int k) const
{
    // With an indent of 19, level 1 starts at 5 and level 3 at 43, before scrolling.
    const int x = m_list->Indent() * (item.level - 1) + 5 - horizontalScrollBar()->value();
    const int rowHeight = m_list->RowHeight();
    const int pitch = m_list->BoxPitch();
    // Centres the box in a taller row: height 25 and pitch 19 move it down by 3.
    const int y = RowTop(k) + (rowHeight > pitch ? (rowHeight - pitch) / 2 : 0);
    return QRect(x, y, m_list->Indent(), pitch);
}

void CCheckControl::DrawRow(QPainter& painter, const SCheckItem& item, int k) const
{
    const int top = RowTop(k);
    const int rowHeight = m_list->RowHeight();
    const int clientWidth = viewport()->width();
    const int offset = horizontalScrollBar()->value();
    painter.fillRect(QRect(-offset, top, clientWidth + offset, rowHeight), m_list->Background());
    const QRect box = BoxRect(item, k);
    const QPixmap& bitmap = m_list->Bitmap(item.state);
    painter.drawPixmap(box.left(), box.top() + (box.height() - bitmap.height()) / 2, bitmap);
    const int textLeft = box.left() + m_list->Indent();
    painter.setPen(item.textColour);
    if (item.selected) {
        // The mark runs from 4 pixels left of the text to 5 past its end, cut off at the window's
        // right side. Text at 24 with width 50 gives a mark from 20 with width 59.
        QRect mark(textLeft - 4, top, std::min(textLeft + item.textWidth, clientWidth - 4) + 5 - (textLeft - 4),
                   rowHeight);
        painter.setPen(Qt::black);
        // A one-pixel outline drawn by drawRect reaches one pixel beyond the rectangle's size,
        // hence the -1; the fill then stays inside it.
        painter.drawRect(mark.adjusted(0, 0, -1, -1));
        painter.fillRect(mark.adjusted(1, 1, -1, -1), item.selectedBackColour);
        painter.setPen(item.selectedTextColour);
    }
    painter.drawText(QRect(textLeft, top, std::max(0, clientWidth - textLeft), rowHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.text);
}

void CCheckControl::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(m_list->ListFont());
    const int top = TopIndex();
    for (int k = 0; k <= VisibleRows(); ++k) {
        const SCheckItem* item = m_list->GetItem(top + k);
        if (!item)
            break;
        DrawRow(painter, *item, k);
    }
}

void CCheckControl::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    AdjustScrollBars();
}

void CCheckControl::scrollContentsBy(int, int)
{
    viewport()->update();
}

void CCheckControl::SetState(SCheckItem& item, int state)
{
    item.state = state;
    for (auto& child : item.children)
        SetState(*child, state);
}

void CCheckControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const int top = TopIndex();
    // With rows of 20 pixels, y = 47 gives (47 - 5) / 20 = row 2. A click in the top margin hits
    // no row.
    const int k = point.y() >= kTopMargin ? (point.y() - kTopMargin) / m_list->RowHeight() : -1;
    const int row = k >= 0 ? k + top : -1;
    // A click on the cut-off bottom row scrolls it into view. row and k were worked out before the
    // scroll and still name the clicked item and the place where it was clicked.
    if (k >= VisibleRows())
        verticalScrollBar()->setValue(top + 1);
    if (SCheckItem* item = m_list->GetItem(row)) {
        Select(row);
        if (BoxRect(*item, k).contains(point)) {
            // A middle box (2) becomes unchecked, like a checked one.
            SetState(*item, item->state == 0 ? 1 : 0);
            // Each item above takes its state from its children: checked
            // only when all are, unchecked only when none is.
            for (SCheckItem* above = item->parent; above; above = above->parent) {
                // The walk goes outward from the nearest parent because each level reads the
                // states just set below it. A child in the middle state fails both tests, so its
                // parent becomes 2 as well.
                const bool all = std::all_of(above->children.begin(), above->children.end(),
                                             [](const auto& child) { return child->state == 1; });
                const bool none = std::all_of(above->children.begin(), above->children.end(),
                                              [](const auto& child) { return child->state == 0; });
                above->state = all ? 1 : none ? 0 : 2;
            }
            viewport()->update();
        }
    }
    // Posted even when the click hit no row; wParam then carries the unchanged selection, or -1
    // cast to WPARAM.
    PostWindowMessage(m_list, SelChangeMessage(), WPARAM(m_selected), 0);
    QAbstractScrollArea::mousePressEvent(event);
}
