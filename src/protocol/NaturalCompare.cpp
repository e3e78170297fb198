#include "protocol/NaturalCompare.h"

#include <cctype>
#include <cstdint>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Lower-case code as a signed 8-bit value: bytes above 127 sort before ASCII.
int LowerCode(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    const unsigned char lower = (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
    return static_cast<int8_t>(lower);
}

int WholeTextCompare(const std::string& a, const std::string& b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int d = LowerCode(a[i]) - LowerCode(b[i]);
        if (d != 0)
            return d;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Reads the run of digits at pos as a number (saturating, so a run of any
// length compares sensibly) and moves pos past it.
uint64_t ReadNumber(const std::string& text, size_t& pos)
{
    uint64_t value = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
        const uint64_t digit = static_cast<uint64_t>(text[pos] - '0');
        value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
    }
    return value;
}

} // namespace

int NaturalCompare(const std::string& a, const std::string& b)
{
    size_t i = 0;
    size_t j = 0;
    for (;;) {
        const char ca = i < a.size() ? a[i] : '\0';
        const char cb = j < b.size() ? b[j] : '\0';
        if (IsDigit(ca) && IsDigit(cb)) {
            const uint64_t na = ReadNumber(a, i);
            const uint64_t nb = ReadNumber(b, j);
            if (na != nb)
                return na < nb ? -1 : 1;
            continue;
        }
        const int la = LowerCode(ca);
        const int lb = LowerCode(cb);
        if (la != lb)
            return la < lb ? -1 : 1;
        if (ca == '\0' && cb == '\0')
            break;
        ++i;
        ++j;
    }
    return WholeTextCompare(a, b);
}
