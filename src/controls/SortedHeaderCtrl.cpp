/*
 * Draws the header sections that have carried a sort mark and leaves the rest to the style.
 * SetSortMark records column and direction, paintSection reads them and takes the line ends from
 * SortTriangle, and the mouse handlers keep the pressed section so that its text can be shown
 * shifted.
 */
#include "controls/SortedHeaderCtrl.h"

#include <QAbstractItemModel>
#include <QMouseEvent>
#include <QPainter>

CSortedHeaderCtrl::CSortedHeaderCtrl(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsMovable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

int CSortedHeaderCtrl::SetSortMark(int column, bool ascending)
{
    const int previous = m_nSortColumn;
    m_nSortColumn = column;
    m_bSortAscending = ascending;
    // Columns are not taken out again: one that loses the mark is still drawn here, without a
    // triangle.
    m_ownerDrawn.insert(column);
    viewport()->update();
    return previous;
}

// For an item 100 wide and 20 high at the origin and o = 8, the ascending light lines run from the
// tip (84, 7) to (88, 12) and (78, 12); the descending ones run from (88, 7) to the tip (83, 13).
CSortedHeaderCtrl::STriangle CSortedHeaderCtrl::SortTriangle(const QRect& item, int o, bool ascending)
{
    // Right and bottom edges as the item rectangle's exclusive ends.
    const int r = item.right() + 1;
    const int b = item.bottom() + 1;
    STriangle t;
    if (ascending) {
        t.light[0] = {r - 2 * o, o - 1};
        t.light[1] = {r - 3 * o / 2, b - o};
        t.light[2] = {r - 5 * o / 2 - 2, b - o};
        t.lightCount = 3;
        t.dark[0] = {r - 5 * o / 2 - 1, b - o - 1};
        t.dark[1] = {r - 2 * o, o - 2};
        t.darkCount = 2;
    } else {
        t.light[0] = {r - 3 * o / 2, o - 1};
        t.light[1] = {r - 2 * o - 1, b - o + 1};
        t.lightCount = 2;
        t.dark[0] = {r - 2 * o - 1, b - o};
        t.dark[1] = {r - 5 * o / 2 - 1, o - 1};
        t.dark[2] = {r - 3 * o / 2, o - 1};
        t.darkCount = 3;
    }
    return t;
}

void CSortedHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!m_ownerDrawn.count(logicalIndex)) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    painter->save();
    painter->fillRect(rect, palette().color(QPalette::Button));
    const int o = 2 * painter->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString().left(255) : QString();
    const int format = model() ? model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole).toInt() : 0;
    Qt::Alignment align = Qt::AlignLeft;
    if (format & Qt::AlignHCenter)
        align = Qt::AlignHCenter;
    else if (format & Qt::AlignRight)
        align = Qt::AlignRight;
    QRect textRect = rect;
    // The text is centred vertically, so lowering only the top by 2 moves it down by 1, along with
    // 1 to the right.
    if (m_pressed == logicalIndex)
        textRect.adjust(1, 2, 1, 0);
    const bool sortColumn = logicalIndex == m_nSortColumn;
    // Room for the triangle: with o = 8 the text gives up 24 pixels, and the triangle reaches 22
    // in from the right edge.
    if (sortColumn)
        textRect.setRight(textRect.right() - 3 * o);
    textRect.adjust(o, 0, -o, 0);
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(textRect, int(align | Qt::AlignVCenter | Qt::TextSingleLine),
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    if (sortColumn) {
        // The corners are computed for a section at the origin; the painter's translation then
        // puts them in place.
        const STriangle t = SortTriangle(rect.translated(-rect.left(), -rect.top()), o, m_bSortAscending);
        painter->translate(rect.topLeft());
        QPoint at = t.light[0];
        painter->setPen(QPen(palette().color(QPalette::Light), 1));
        for (int i = 1; i < t.lightCount; ++i) {
            painter->drawLine(at, t.light[i]);
            at = t.light[i];
        }
        at = t.dark[0];
        painter->setPen(QPen(palette().color(QPalette::Dark), 1));
        for (int i = 1; i < t.darkCount; ++i) {
            painter->drawLine(at, t.dark[i]);
            at = t.dark[i];
        }
    }
    painter->restore();
}

void CSortedHeaderCtrl::mousePressEvent(QMouseEvent* event)
{
    m_pressed = logicalIndexAt(event->position().toPoint());
    QHeaderView::mousePressEvent(event);
}

void CSortedHeaderCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before the base class handles the release, since that may emit sectionClicked; the
    // update below then removes the text shift.
    m_pressed = -1;
    QHeaderView::mouseReleaseEvent(event);
    viewport()->update();
}
