/*
 * Formats a packed IPv4 address for a list entry. The string-table format must take six ints in
 * this order.
 */
#include "controls/AddressEntryText.h"

#include "framework/StringTable.h"

#include <cstdio>

QString AddressEntryText(unsigned formatId, int number, uint32_t address, uint32_t port)
{
    char text[96];
    // 0xC0A8010A gives 192, 168, 1 and 10.
    std::snprintf(text, sizeof text, LoadString(formatId).c_str(), number, static_cast<int>(address >> 24 & 0xFF),
                  static_cast<int>(address >> 16 & 0xFF), static_cast<int>(address >> 8 & 0xFF),
                  static_cast<int>(address & 0xFF), static_cast<int>(port));
    return QString::fromLatin1(text);
}
