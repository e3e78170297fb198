/*
 * Ends an in-place edit through the focus: HandleEndKey only notes Escape in m_bCancel and sends
 * the focus to the list, and the focus-out that follows reports to OnEndLabelEdit from
 * EndOnFocusOut. After Escape the list receives an empty optional instead of the text.
 */
#include "controls/InPlaceCell.h"

#include "controls/TumbixListCtrl.h"

#include <QFocusEvent>
#include <QKeyEvent>

CInPlaceCell::CInPlaceCell(CTumbixListCtrl* list, int item, int column)
    : m_list(list)
    , m_nItem(item)
    , m_nColumn(column)
{
}

bool CInPlaceCell::ClaimEditorKey(QEvent* event, bool textEditor)
{
    // Qt sends ShortcutOverride before it matches shortcuts; accepting it makes the key arrive as
    // an ordinary key press.
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const bool claimed = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape ||
                         (textEditor && (key->key() == Qt::Key_Delete || (key->modifiers() & Qt::ControlModifier)));
    if (claimed)
        event->accept();
    return claimed;
}

bool CInPlaceCell::HandleEndKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        m_bCancel = true;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        break;
    default:
        return false;
    }
    if (m_list)
        m_list->setFocus(Qt::OtherFocusReason);
    event->accept();
    return true;
}

void CInPlaceCell::EndOnFocusOut(QWidget* editor, QFocusEvent* event, const QString& text, bool hasText)
{
    // A popup (the editor's own menu or drop-down) takes the focus only for
    // a moment.
    if (m_ended || event->reason() == Qt::PopupFocusReason)
        return;
    // Set before the list is called, so a focus change made there cannot report twice.
    m_ended = true;
    if (m_list) {
        std::optional<QString> result;
        if (!m_bCancel && hasText)
            result = text;
        m_list->OnEndLabelEdit(m_nItem, m_nColumn, result);
    }
    editor->hide();
    // Deferred, since this runs inside the editor's own focus handler.
    editor->deleteLater();
}
