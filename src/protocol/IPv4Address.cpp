/*
 * Converts IPv4 numbers to dotted text and back, refusing text with spaces, signs or trailing
 * characters.
 */
#include "protocol/IPv4Address.h"

#include <cstdio>

std::string IPv4ToText(uint32_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>(address >> 24),
                  static_cast<int>((address >> 16) & 0xFF), static_cast<int>((address >> 8) & 0xFF),
                  static_cast<int>(address & 0xFF));
    return text;
}

bool IPv4FromText(const std::string& text, uint32_t& address)
{
    uint32_t value = 0;
    size_t pos = 0;
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0) {
            if (pos >= text.size() || text[pos] != '.')
                return false;
            ++pos;
        }
        const size_t start = pos;
        uint32_t number = 0;
        // Stops after three digits, so a fourth fails the following dot or end check. Leading
        // zeros stay decimal: 010 is 10.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3)
            number = number * 10 + static_cast<uint32_t>(text[pos++] - '0');
        if (pos == start || number > 255)
            return false;
        value = (value << 8) | number;
    }
    if (pos != text.size())
        return false;
    address = value;
    return true;
}
