/*
 * A date and time field that can look blank. The base class still holds a date while m_empty is
 * set; only the text is masked, until a value is set, a step is made or a key is typed.
 */
#include "controls/BlankDateTimeEdit.h"

#include <QKeyEvent>
#include <QLineEdit>

CBlankDateTimeEdit::CBlankDateTimeEdit(QWidget* parent)
    : QDateTimeEdit(parent)
{
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!m_empty)
            emit ValueEdited();
    });
}

void CBlankDateTimeEdit::SetEmpty()
{
    m_empty = true;
    lineEdit()->setText(textFromDateTime(dateTime()));
}

void CBlankDateTimeEdit::SetValue(const QDateTime& value)
{
    // Blocked signals keep a value set by the program from being reported as an edit.
    const QSignalBlocker quiet(this);
    m_empty = false;
    setDateTime(value);
    lineEdit()->setText(textFromDateTime(dateTime()));
}

QString CBlankDateTimeEdit::textFromDateTime(const QDateTime& value) const
{
    if (m_empty)
        return QString(QDateTimeEdit::textFromDateTime(value).size(), QChar(u'_'));
    return QDateTimeEdit::textFromDateTime(value);
}

void CBlankDateTimeEdit::Fill()
{
    if (!m_empty)
        return;
    m_empty = false;
    lineEdit()->setText(textFromDateTime(dateTime()));
    emit ValueEdited();
}

void CBlankDateTimeEdit::stepBy(int steps)
{
    // The first step only reveals the held date; it does not change it.
    if (m_empty) {
        Fill();
        return;
    }
    QDateTimeEdit::stepBy(steps);
}

void CBlankDateTimeEdit::keyPressEvent(QKeyEvent* event)
{
    // Filling comes first, so the key then edits the revealed text.
    if (m_empty && !event->text().isEmpty() && event->text().at(0).isPrint())
        Fill();
    QDateTimeEdit::keyPressEvent(event);
}
