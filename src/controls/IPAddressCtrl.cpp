/*
 * Edits an IPv4 address in four line edits, with m_held keeping for each the text it falls back
 * to. Typing goes through OnEdited, which refuses values above 255 and reports the others. Keys
 * and focus changes go through eventFilter, which moves between the fields and records the
 * fall-back text when a field gains the focus. A field left empty after holding a value is refused
 * by RefuseErasedField, which runs once the focus has moved on or when the owner calls it.
 */
#include "controls/IPAddressCtrl.h"

#include "framework/MessageBox.h"

#include <QHBoxLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

CIPAddressCtrl::CIPAddressCtrl(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(0);
    // Three digits still allow 256 to 999, which are left to OnEdited.
    auto* validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            layout->addWidget(new QLabel(QStringLiteral("."), this));
        auto* field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("field%1").arg(i));
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        field->setValidator(validator);
        field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 6);
        field->installEventFilter(this);
        // Unlike textChanged, textEdited stays silent on setText, so SetAddress and Refuse do not
        // set off OnEdited.
        connect(field, &QLineEdit::textEdited, this, [this, i] { OnEdited(i); });
        m_fields[static_cast<size_t>(i)] = field;
        layout->addWidget(field, 1);
    }
    setFocusProxy(m_fields[0]);
}

void CIPAddressCtrl::SetAddress(uint32_t address)
{
    for (int i = 0; i < 4; ++i) {
        // The shifts are 24, 16, 8 and 0, so 0xC0A80105 fills the fields with 192, 168, 1 and 5.
        // Holding the texts too gives a field erased later a value to return to.
        m_held[static_cast<size_t>(i)] = QString::number((address >> (24 - 8 * i)) & 0xFF);
        Field(i)->setText(m_held[static_cast<size_t>(i)]);
    }
}

int CIPAddressCtrl::GetAddress(uint32_t& address) const
{
    address = 0;
    int filled = 0;
    for (int i = 0; i < 4; ++i) {
        const QString text = Field(i)->text();
        // An empty field leaves its byte zero and is not counted: 10, empty, 0 and 5 give
        // 0x0A000005 and the result 3.
        if (text.isEmpty())
            continue;
        ++filled;
        address |= static_cast<uint32_t>(text.toUInt()) << (24 - 8 * i);
    }
    return filled;
}

void CIPAddressCtrl::OnEdited(int field)
{
    QLineEdit* edit = Field(field);
    // An empty text converts to 0, so erasing passes here and is judged only when the field is
    // left.
    if (const QString typed = edit->text(); typed.toUInt() > 255) {
        Refuse(field,
               tr("%1 is not a valid entry. Please specify a value between 0 and 255 for this field.").arg(typed));
        return;
    }
    emit FieldChanged(field);
    // Moves on only when the third digit was typed at the end; a correction inside a full field
    // keeps the cursor there.
    if (edit->text().size() == 3 && edit->cursorPosition() == 3 && field < 3)
        MoveTo(field + 1, false);
}

void CIPAddressCtrl::Refuse(int field, const QString& message)
{
    QLineEdit* edit = Field(field);
    // The old text goes back before the focus returns, because a FocusIn records whatever text it
    // finds as the new fall-back.
    edit->setText(m_held[static_cast<size_t>(field)]);
    edit->setCursorPosition(static_cast<int>(edit->text().size()));
    ShowMessageBox(window(), message, tr("Invalid Entry"), MessageButtons::Ok, MessageIcon::Warning);
    edit->setFocus(Qt::OtherFocusReason);
}

bool CIPAddressCtrl::RefuseErasedField()
{
    // A field that was blank when the operator came to it has nothing held and may stay blank.
    // Stopping at the first hit shows one box for each call.
    for (int i = 0; i < 4; ++i)
        if (Field(i)->text().isEmpty() && !m_held[static_cast<size_t>(i)].isEmpty()) {
            Refuse(i, tr("A blank field is not a valid entry. Please specify a value between 0 and 255 for this "
                         "field."));
            return true;
        }
    return false;
}

void CIPAddressCtrl::MoveTo(int field, bool toEnd)
{
    QLineEdit* edit = Field(field);
    edit->setFocus(Qt::OtherFocusReason);
    // Going back, the cursor lands at the end so that Backspace can go on deleting; going forward,
    // the selection lets the next digit replace the old value.
    if (toEnd)
        edit->setCursorPosition(static_cast<int>(edit->text().size()));
    else
        edit->selectAll();
}

bool CIPAddressCtrl::eventFilter(QObject* watched, QEvent* event)
{
    int field = 0;
    while (field < 4 && Field(field) != watched)
        ++field;
    if (field == 4)
        return QFrame::eventFilter(watched, event);
    // What a refused value gives way to: the field as it was when the
    // operator came to it, not the digits typed on the way to the refusal.
    if (event->type() == QEvent::FocusIn)
        m_held[static_cast<size_t>(field)] = Field(field)->text();
    // An erased field is refused once the operator moves on, after the move
    // (a message box shown inside the focus change would take part in it).
    if (event->type() == QEvent::FocusOut && Field(field)->text().isEmpty() &&
        !m_held[static_cast<size_t>(field)].isEmpty()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Another window or a popup menu taking the focus does not count as moving on.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(
                this, [this] { RefuseErasedField(); }, Qt::QueuedConnection);
    }
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QLineEdit* edit = Field(field);
    if (key->text() == QStringLiteral(".") || key->text() == QStringLiteral(" ")) {
        // The key is swallowed whether or not it moves. After 192 the third digit has already
        // moved on to a field that is empty or fully selected, so a dot typed out of habit does
        // not skip that field.
        if (field < 3 && !edit->text().isEmpty() && !edit->hasSelectedText())
            MoveTo(field + 1, false);
        return true;
    }
    // At the very start there is nothing left to delete, so Backspace steps back a field; with a
    // selection it deletes that first.
    if (key->key() == Qt::Key_Backspace && field > 0 && edit->cursorPosition() == 0 && !edit->hasSelectedText()) {
        MoveTo(field - 1, true);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
