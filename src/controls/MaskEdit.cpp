/*
 * Keeps the line edit's text as long as its mask, with prompts in the empty places. Key presses,
 * pastes and SetData all put characters in through TypeChar, which applies the case style, asks
 * the virtual IsValidChar and moves the cursor to the next mask place. Fixed characters are
 * stepped over by NextMaskPosition and PreviousMaskPosition.
 */
#include "controls/MaskEdit.h"

#include <QGuiApplication>
#include <QClipboard>
#include <QKeyEvent>

CMaskEdit::CMaskEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // The context menu and drops would change the text without passing TypeChar.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
}

// Setting a mask, even the same one, discards what was typed; SetData relies on this to start
// empty.
void CMaskEdit::SetMask(const QString& mask)
{
    m_mask = mask;
    QString shown = mask;
    for (int i = 0; i < shown.size(); ++i)
        if (IsMaskPosition(i))
            shown[i] = kPrompt;
    setMaxLength(static_cast<int>(shown.size()));
    setText(shown);
    setCursorPosition(NextMaskPosition(0) < 0 ? 0 : NextMaskPosition(0));
}

bool CMaskEdit::IsMaskChar(QChar c) const
{
    return c == u'#' || c == u'A' || c == u'?' || c == u'&';
}

bool CMaskEdit::IsMaskPosition(int position) const
{
    return position >= 0 && position < m_mask.size() && IsMaskChar(m_mask.at(position));
}

bool CMaskEdit::IsValidChar(QChar& c, int position) const
{
    if (!IsMaskPosition(position))
        return false;
    switch (m_mask.at(position).unicode()) {
    case u'#':
        return c.isDigit();
    case u'A':
        return c.isLetterOrNumber();
    case u'?':
        return c.isLetter();
    case u'&':
        return c.isPrint();
    default:
        return false;
    }
}

QString CMaskEdit::Data() const
{
    QString typed;
    const QString shown = text();
    for (int i = 0; i < shown.size() && i < m_mask.size(); ++i)
        if (IsMaskPosition(i) && shown.at(i) != kPrompt)
            typed.append(shown.at(i));
    return typed;
}

// A refused character is skipped and the next one tried at the same place: "1a23" under the mask
// "##:##" gives "12:3_".
void CMaskEdit::SetData(const QString& typed)
{
    SetMask(m_mask);
    int position = NextMaskPosition(0);
    for (QChar c : typed) {
        if (position < 0)
            break;
        if (TypeChar(c, position))
            position = NextMaskPosition(position + 1);
    }
}

// The search includes from itself; -1 means that no mask place is left.
int CMaskEdit::NextMaskPosition(int from) const
{
    for (int i = std::max(from, 0); i < m_mask.size(); ++i)
        if (IsMaskPosition(i))
            return i;
    return -1;
}

// The search excludes before itself, so a cursor position can be passed directly.
int CMaskEdit::PreviousMaskPosition(int before) const
{
    for (int i = std::min(before, static_cast<int>(m_mask.size())) - 1; i >= 0; --i)
        if (IsMaskPosition(i))
            return i;
    return -1;
}

bool CMaskEdit::TypeChar(QChar c, int position)
{
    if (m_case == CaseStyle::Upper)
        c = c.toUpper();
    else if (m_case == CaseStyle::Lower)
        c = c.toLower();
    if (!IsValidChar(c, position))
        return false;
    QString shown = text();
    // With the mask "##-##", typing 9 at the start of "12-3_" gives "91-23". The push ends at the
    // first empty place, so text behind a gap stays put.
    if (m_insert) {
        // Push the following places right; the last one drops off.
        QChar carried = shown.at(position);
        for (int next = NextMaskPosition(position + 1); next >= 0 && carried != kPrompt;
             next = NextMaskPosition(next + 1))
            std::swap(carried, shown[next]);
    }
    shown[position] = c;
    setText(shown);
    const int next = NextMaskPosition(position + 1);
    // setText leaves the cursor at the end, so it has to be placed afterwards.
    setCursorPosition(next < 0 ? static_cast<int>(shown.size()) : next);
    return true;
}

void CMaskEdit::ClearAt(int position)
{
    QString shown = text();
    // Insert mode closes the gap from the right, past fixed characters: clearing position 1 of
    // "12-34" gives "13-4_".
    if (m_insert) {
        int current = position;
        for (int next = NextMaskPosition(position + 1); next >= 0; next = NextMaskPosition(next + 1)) {
            shown[current] = shown.at(next);
            current = next;
        }
        shown[current] = kPrompt;
    } else {
        shown[position] = kPrompt;
    }
    setText(shown);
}

void CMaskEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        // TypeChar moves the cursor on after each character. Unlike SetData, a paste stops at the
        // first one refused.
        for (QChar c : QGuiApplication::clipboard()->text()) {
            const int position = NextMaskPosition(cursorPosition());
            if (position < 0 || !TypeChar(c, position))
                break;
        }
        return;
    }
    switch (event->key()) {
    case Qt::Key_Insert:
        m_insert = !m_insert;
        return;
    case Qt::Key_Backspace: {
        // From position 3 of "12-34" this finds position 1, so Backspace passes over the "-".
        const int position = PreviousMaskPosition(cursorPosition());
        if (position >= 0) {
            ClearAt(position);
            setCursorPosition(position);
        }
        return;
    }
    case Qt::Key_Delete: {
        const int position = NextMaskPosition(cursorPosition());
        if (position >= 0) {
            ClearAt(position);
            setCursorPosition(position);
        }
        return;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        QLineEdit::keyPressEvent(event);
        return;
    default:
        break;
    }
    // These two shortcuts leave the text unchanged, so QLineEdit can handle them itself.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    for (QChar c : event->text()) {
        if (!c.isPrint())
            continue;
        const int position = NextMaskPosition(cursorPosition());
        if (position < 0 || !TypeChar(c, position))
            return;
    }
}
