/*
 * Lays a line edit over the list's viewport; keys and focus loss go through CInPlaceCell, and
 * QLineEdit gets the keys that one declines.
 */
#include "controls/InPlaceEdit.h"

#include "controls/TumbixListCtrl.h"

#include <QKeyEvent>

CInPlaceEdit::CInPlaceEdit(CTumbixListCtrl* list, int item, int column, const QString& initial)
    : QLineEdit(list->viewport())
    , CInPlaceCell(list, item, column)
    , m_strInitial(initial)
{
    setObjectName(QStringLiteral("InPlaceEdit"));
    setFont(list->font());
    setText(initial);
    // textEdited reports only the user's changes, so later setText calls do not resize the editor.
    connect(this, &QLineEdit::textEdited, this, [this] { Grow(); });
}

bool CInPlaceEdit::event(QEvent* event)
{
    return ClaimEditorKey(event, true) || QLineEdit::event(event);
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* event)
{
    if (!HandleEndKey(event))
        QLineEdit::keyPressEvent(event);
}

void CInPlaceEdit::Grow()
{
    CTumbixListCtrl* list = List();
    if (!list)
        return;
    const int textWidth = QFontMetrics(list->font()).horizontalAdvance(text());
    if (textWidth <= width() - 5)
        return;
    QRect rect = geometry();
    // QRect's right edge is inclusive: left 20 and text 100 wide give 125 - 1 = 124, a width of
    // 105.
    rect.setRight(std::min(rect.left() + textWidth + 5, parentWidget()->width()) - 1);
    setGeometry(rect);
}

void CInPlaceEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    EndOnFocusOut(this, event, text());
}
