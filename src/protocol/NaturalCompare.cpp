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

// The key has two parts. The first follows NaturalCompare's walk up to the
// end or a NUL: each other character as its lower-case code moved into 0 to
// 255, a run of digits as one marker byte (the digits' place among the codes:
// every other character lies wholly below or above them) followed by the
// count of the number's bytes and the bytes, high first, then 128 (code 0)
// to end it. That part is prefix-free, so a second part, each character's
// code moved the same way, decides only between texts equal in the first, as
// the whole-text comparison does.
std::string NaturalSortKey(const std::string& text)
{
    std::string key;
    AppendNaturalSortKey(text, key);
    return key;
}

void AppendNaturalSortKey(std::string_view text, std::string& key)
{
    constexpr int kShift = 128;
    // A character takes at most four bytes of key: a run of digits at most
    // ten in the first part for at least one digit, each one in the second.
    const size_t at = key.size();
    key.resize(at + 4 * text.size() + 1);
    char* out = key.data() + at;
    size_t pos = 0;
    while (pos < text.size() && text[pos] != '\0') {
        if (!IsDigit(text[pos])) {
            *out++ = static_cast<char>(LowerCode(text[pos]) + kShift);
            ++pos;
            continue;
        }
        uint64_t value = 0;
        for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
            const uint64_t digit = static_cast<uint64_t>(text[pos] - '0');
            value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
        }
        *out++ = static_cast<char>('0' + kShift);
        int count = 1;
        while (count < 8 && (value >> (8 * count)) != 0)
            ++count;
        *out++ = static_cast<char>(count);
        for (int b = count - 1; b >= 0; --b)
            *out++ = static_cast<char>((value >> (8 * b)) & 0xFF);
    }
    *out++ = static_cast<char>(kShift);
    for (const char c : text)
        *out++ = static_cast<char>(LowerCode(c) + kShift);
    key.resize(static_cast<size_t>(out - key.data()));
}
