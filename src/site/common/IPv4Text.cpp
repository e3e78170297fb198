/*
 * Turns IPv4 text into a 32-bit number and back. The conversion is lenient and takes what digits
 * it finds, while the usability check is strict about form and then relies on the conversion to
 * rule out zero.
 */
#include "site/common/IPv4Text.h"

#include <cstdio>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number at pos (digits only; none gives 0), pos moved behind it.
uint32_t LeadingNumber(const std::string& text, size_t& pos)
{
    uint32_t value = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos)
        value = value * 10 + static_cast<uint32_t>(text[pos] - '0');
    return value;
}

} // namespace

uint32_t ConvertAddressText(const std::string& text)
{
    size_t pos = 0;
    // The shift drops bits above the byte, so a leading 300 becomes 44, the same as modulo 256.
    uint32_t address = LeadingNumber(text, pos) << 24;
    for (int shift = 16; shift >= 0; shift -= 8) {
        // Characters between a number and the next dot are skipped: "10x.5" reads as 10.5.0.0.
        pos = text.find('.', pos);
        if (pos == std::string::npos)
            break;
        ++pos;
        address |= (LeadingNumber(text, pos) % 256) << shift;
    }
    return address;
}

bool IsUsableAddressText(const std::string& text)
{
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        const size_t start = pos;
        const uint32_t number = LeadingNumber(text, pos);
        // At most three digits means at most 999, so a number accepted here cannot have
        // overflowed.
        if (pos == start || pos - start > 3 || number > 255)
            return false;
        // Short forms end here too: "10.1" is accepted and stands for 10.1.0.0.
        if (pos == text.size())
            return ConvertAddressText(text) != 0;
        if (text[pos] != '.')
            return false;
        ++pos;
    }
    // Reached when a dot follows the fourth number.
    return false;
}

std::string FormatIPv4(uint32_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                  address & 0xFF);
    return text;
}
