#include "controls/SECMaskEditHex.h"

SECMaskEditHex::SECMaskEditHex(QWidget* parent)
    : CMaskEdit(parent)
{
    SetInsertMode(true);
}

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
        c = c.toUpper();
        return c.isDigit() || (c >= u'A' && c <= u'F');
    case u'h':
        c = c.toLower();
        return c.isDigit() || (c >= u'a' && c <= u'f');
    case u'P':
        return c.isDigit() || c == u' ' || c == u'(' || c == u')' || c == u'+' || c == u'-';
    default:
        return CMaskEdit::IsValidChar(c, position);
    }
}
