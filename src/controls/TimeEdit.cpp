#include "controls/TimeEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <utility>

CTimeEdit::CTimeEdit(QWidget* parent)
    : QTimeEdit(parent)
{
}

bool CTimeEdit::Settled() const
{
    const QString shown = lineEdit()->text();
    if (!specialValueText().isEmpty() && time() == minimumTime())
        return shown == specialValueText();
    return shown == textFromDateTime(dateTime());
}

void CTimeEdit::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && Settled()) {
        // Every digit was taken as it came: Return has nothing to take, and
        // the field's own handling would tell of a change that is none. It
        // goes on to the window, whose default button it presses.
        selectAll();
        event->ignore();
        emit editingFinished();
        return;
    }
    const QString typed = event->text();
    const bool plain = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    const int leadingDigit = std::exchange(m_leadingDigit, -1);
    if (!plain || typed.size() != 1 || isReadOnly()) {
        QTimeEdit::keyPressEvent(event);
        return;
    }
    const QChar key = typed.at(0);
    if (key.isDigit()) {
        if (!Overwrite(key))
            QApplication::beep();
        event->accept();
        return;
    }
    if (!key.isLetterOrNumber() && displayFormat().contains(key)) {
        QLineEdit* line = lineEdit();
        if (leadingDigit >= 0 && line->cursorPosition() == leadingDigit + 1) {
            QString text = line->text();
            text[leadingDigit + 1] = text.at(leadingDigit);
            text[leadingDigit] = QLatin1Char('0');
            if (Take(text))
                line->setCursorPosition(leadingDigit + 2);
        }
        SkipToNextSection();
        event->accept();
        return;
    }
    QTimeEdit::keyPressEvent(event);
}

bool CTimeEdit::Take(const QString& text)
{
    const QTime value = QTime::fromString(text, displayFormat());
    if (!value.isValid() || value < minimumTime() || value > maximumTime())
        return false;
    setTime(value);
    return true;
}

bool CTimeEdit::Overwrite(QChar digit)
{
    QLineEdit* line = lineEdit();
    // A blank field (the special text at the minimum) is typed over as the
    // minimum's own digits.
    QString before = line->text();
    if (!specialValueText().isEmpty() && before == specialValueText())
        before = minimumTime().toString(displayFormat());
    int position = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    while (position < before.size() && !before.at(position).isDigit())
        ++position;
    if (position >= before.size())
        return false;
    int start = position;
    while (start > 0 && before.at(start - 1).isDigit())
        --start;
    int end = position;
    while (end < before.size() && before.at(end).isDigit())
        ++end;
    QString text = before;
    text[position] = digit;
    bool leading = position == start;
    if (leading)
        for (int rest = start + 1; rest < end; ++rest)
            text[rest] = QLatin1Char('0');
    int next = position + 1;
    if (!Take(text)) {
        if (!leading || end - start != 2)
            return false;
        // "9" cannot lead the hours: it is their only digit.
        text[start] = QLatin1Char('0');
        text[start + 1] = digit;
        if (!Take(text))
            return false;
        leading = false;
        next = end;
    }
    if (next < text.size() && !text.at(next).isDigit())
        ++next;
    line->setCursorPosition(next);
    if (leading)
        m_leadingDigit = position;
    return true;
}

void CTimeEdit::SkipToNextSection()
{
    QLineEdit* line = lineEdit();
    const QString text = line->text();
    int position = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    // At a section's start nothing of it was typed yet: the separator
    // closes the section before.
    if (position > 0 && position < text.size() && !text.at(position - 1).isDigit())
        return;
    while (position < text.size() && text.at(position).isDigit())
        ++position;
    while (position < text.size() && !text.at(position).isDigit())
        ++position;
    line->setCursorPosition(position);
}
