/*
 * Names are compared by folding each byte on its own, so no locale is consulted and equal names
 * have equal lengths.
 */
#include "platform/NoCase.h"

char FoldCase(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    // 0xD7 is the multiplication sign; without the exception it would fold to 0xF7, the division
    // sign.
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
        return static_cast<char>(u + 0x20);
    switch (u) {
    case 0x8A:
        return static_cast<char>(0x9A); // S caron
    case 0x8C:
        return static_cast<char>(0x9C); // OE
    case 0x8E:
        return static_cast<char>(0x9E); // Z caron
    case 0x9F:
        return static_cast<char>(0xFF); // Y diaeresis
    default:
        return c;
    }
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

int CompareNoCase(const std::string& a, const std::string& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        // Compared as unsigned bytes, since a signed char would sort accented letters before
        // ASCII.
        const unsigned char x = static_cast<unsigned char>(FoldCase(a[i]));
        const unsigned char y = static_cast<unsigned char>(FoldCase(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
