/*
 * Lays a combo box over the list's viewport, with CInPlaceCell handling the end keys and the focus
 * loss that reports the current string.
 */
#include "controls/InPlaceList.h"

#include "controls/TumbixListCtrl.h"

#include <QKeyEvent>

#include <algorithm>

CInPlaceList::CInPlaceList(CTumbixListCtrl* list, int item, int column, const QStringList& strings,
                           int initialSelection, bool sorted)
    : QComboBox(list->viewport())
    , CInPlaceCell(list, item, column)
    , m_lstItems(strings)
    , m_nInitialSel(initialSelection)
{
    setObjectName(QStringLiteral("InPlaceList"));
    setFont(list->font());
    // Sorting comes before the selection is set, so initialSelection counts in the sorted order;
    // strings that differ only in case keep their given order.
    if (sorted) {
        std::stable_sort(m_lstItems.begin(), m_lstItems.end(),
                         [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    }
    addItems(m_lstItems);
    // An index past the last string selects nothing, and the edit then reports no text.
    setCurrentIndex(m_nInitialSel < count() ? m_nInitialSel : -1);
    setMaxVisibleItems(11);
}

bool CInPlaceList::event(QEvent* event)
{
    return ClaimEditorKey(event, false) || QComboBox::event(event);
}

void CInPlaceList::keyPressEvent(QKeyEvent* event)
{
    if (!HandleEndKey(event))
        QComboBox::keyPressEvent(event);
}

void CInPlaceList::hidePopup()
{
    QComboBox::hidePopup();
    // Closing the drop-down passes the focus on, which leads to focusOutEvent and ends the edit.
    if (CTumbixListCtrl* list = List())
        list->setFocus(Qt::OtherFocusReason);
}

void CInPlaceList::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // With no string chosen the cell keeps its text rather than being emptied.
    EndOnFocusOut(this, event, currentText(), currentIndex() >= 0);
}
