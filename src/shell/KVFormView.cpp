/*
 * Gives a plain widget the keyboard manners of a dialog: Return and Escape press buttons, and Tab
 * stays among the form's own fields. A derived form names its buttons through SetDialogButtons;
 * the key and Tab handling then work from those two pointers, and without them fall back to what
 * QWidget does.
 */
#include "shell/KVFormView.h"

#include "framework/WindowMessage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

CKVFormView::CKVFormView(unsigned formId, QWidget* parent)
    : QWidget(parent)
    , m_formId(formId)
    , m_messages(new CMessageMap(this))
{
}

void CKVFormView::SetDialogButtons(QPushButton* defaultButton, QPushButton* cancelButton)
{
    m_defaultButton = defaultButton;
    m_cancelButton = cancelButton;
    if (defaultButton)
        defaultButton->setDefault(true);
}

void CKVFormView::keyPressEvent(QKeyEvent* event)
{
    // Only what no field took comes here.
    const auto press = [event](QPushButton* button) {
        // False lets the key travel on to the parent widget instead of being swallowed by a button
        // that cannot be pressed.
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        event->accept();
        return true;
    };
    // The keypad's Enter carries KeypadModifier, so that bit must be let through. Ctrl+Return or
    // Alt+Escape is left to QWidget.
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        if (press(focused && isAncestorOf(focused) ? focused : m_defaultButton.data()))
            return;
        break;
    }
    case Qt::Key_Escape:
        if (press(m_cancelButton.data()))
            return;
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

namespace {

// A widget with a focus proxy hands its focus to another widget, so it is no stop of its own.
bool TakesTab(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled() &&
           !widget->focusProxy();
}

} // namespace

void CKVFormView::FocusFirstField(QWidget* first)
{
    if (first) {
        first->setFocus(Qt::TabFocusReason);
        return;
    }
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        return;
    // The focus chain is a ring through the whole window: the walk ends when it is back at the
    // form, and widgets outside the form are passed over.
    for (QWidget* widget = nextInFocusChain(); widget && widget != this; widget = widget->nextInFocusChain())
        if (isAncestorOf(widget) && TakesTab(widget)) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
}

bool CKVFormView::focusNextPrevChild(bool next)
{
    // A form with dialog buttons is a dialog of its own; any other (a page
    // inside the configuration editor) is part of what holds it.
    QWidget* focused = QApplication::focusWidget();
    if ((!m_defaultButton && !m_cancelButton) || !focused || !isAncestorOf(focused))
        return QWidget::focusNextPrevChild(next);
    for (QWidget* widget = focused;;) {
        // Coming back to the starting widget means no other field can take the focus, and it stays
        // where it is.
        widget = next ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (!widget || widget == focused)
            return false;
        if (isAncestorOf(widget) && TakesTab(widget)) {
            widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}
