/*
 * Widens the masked edit through its two virtual tests and leaves other mask characters to the
 * base class.
 */
#include "controls/SECMaskEditHex.h"

SECMaskEditHex::SECMaskEditHex(QWidget* parent)
    : CMaskEdit(parent)
{
    SetInsertMode(true);
}

namespace {

// QChar::isDigit would also accept the digits of other scripts.
bool IsDecimalDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

bool SECMaskEditHex::IsMaskChar(QChar c) const
{
    return CMaskEdit::IsMaskChar(c) || c == u'H' || c == u'P' || c == u'h';
}

bool SECMaskEditHex::IsValidChar(QChar& c, int position) const
{
    if (!IsMaskPosition(position))
        return false;
    switch (MaskAt(position).unicode()) {
    case u'H':
        // c is a reference, so TypeChar stores the converted letter; this overrides the case style
        // applied before.
        c = c.toUpper();
        return IsDecimalDigit(c) || (c >= u'A' && c <= u'F');
    case u'h':
        c = c.toLower();
        return IsDecimalDigit(c) || (c >= u'a' && c <= u'f');
    case u'P':
        return IsDecimalDigit(c) || c == u' ' || c == u'(' || c == u')' || c == u'+' || c == u'-';
    default:
        return CMaskEdit::IsValidChar(c, position);
    }
}
