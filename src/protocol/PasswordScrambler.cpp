/*
 * Turns a password into printable characters and back without a key. The plain block is eight hex
 * digits of salt, four digits of length, the text and padding spaces; each four bytes become one
 * word that is rotated, masked and written as eight characters. From the third word on the salt is
 * mixed in too, so the reverse must recover the salt from the first two words before it goes on.
 */
#include "protocol/PasswordScrambler.h"

#include "platform/Tick.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>

namespace {

// Fixed for every installation: stored forms must read back anywhere.
constexpr unsigned kRotation = 11;
constexpr uint32_t kMask = 0x6B2D94C7u;
constexpr size_t kMaxLength = 9999; // the length field has four digits

uint32_t RotateLeft(uint32_t word, unsigned bits)
{
    return (word << bits) | (word >> (32 - bits));
}

uint32_t RotateRight(uint32_t word, unsigned bits)
{
    return (word >> bits) | (word << (32 - bits));
}

// The salt's random source, seeded once per run.
uint32_t DrawHalf()
{
    // One generator serves all threads, so its state is advanced under the lock.
    static std::mutex mutex;
    static std::minstd_rand generator(GetTickCount());
    std::lock_guard lock(mutex);
    return std::uniform_int_distribution<uint32_t>(0, 65535)(generator);
}

// Value of the leading digits of text in the given base (none gives 0).
uint32_t LeadingNumber(const std::string& text, int base)
{
    uint32_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            break;
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    }
    return value;
}

} // namespace

void CPasswordScrambler::ScramblePassword(std::string& text)
{
    if (text.size() > kMaxLength)
        text.resize(kMaxLength);
    const uint32_t high = DrawHalf();
    const uint32_t salt = (high << 16) | DrawHalf();

    char head[16];
    std::snprintf(head, sizeof head, "%08X%04d", static_cast<unsigned>(salt), static_cast<int>(text.size()));
    std::string plain = head + text + std::string(8, ' ');
    // Rounds the 12 head characters plus the text up to whole words: 9 characters give 21, so n is
    // 24 and the stored form 48. The eight spaces cover the 20-character minimum even for an empty
    // text.
    size_t n = 4 * ((text.size() + 15) / 4);
    if (n < 20)
        n = 20;
    plain.resize(n);

    std::string stored;
    stored.reserve(2 * n);
    for (size_t k = 0; k < n / 4; ++k) {
        uint32_t word = 0;
        for (size_t b = 0; b < 4; ++b)
            word = (word << 8) | static_cast<unsigned char>(plain[4 * k + b]);
        word = RotateLeft(word, kRotation) ^ kMask;
        if (k >= 2)
            word ^= salt;
        // Adding a nibble to '0' gives "0" to "?", whose low four bits are the nibble again; the
        // reverse relies on that.
        for (int shift = 28; shift >= 0; shift -= 4)
            stored += static_cast<char>('0' + ((word >> shift) & 0xF));
    }
    text = stored;
}

void CPasswordScrambler::UnscramblePassword(std::string& text)
{
    if (text.size() < 40 || text.size() % 8 != 0) {
        text = kBadPassword;
        return;
    }
    std::string plain;
    plain.reserve(text.size() / 2);
    uint32_t salt = 0;
    for (size_t k = 0; k < text.size() / 8; ++k) {
        uint32_t word = 0;
        for (size_t c = 0; c < 8; ++c)
            word = (word << 4) | (static_cast<unsigned char>(text[8 * k + c]) & 0xF);
        if (k >= 2)
            word ^= salt;
        word = RotateRight(word ^ kMask, kRotation);
        for (int shift = 24; shift >= 0; shift -= 8)
            plain += static_cast<char>((word >> shift) & 0xFF);
        if (k == 1)
            salt = LeadingNumber(plain.substr(0, 8), 16);
    }
    // A length larger than what remains just yields the rest, as substr stops at the end.
    const size_t length = LeadingNumber(plain.substr(8, 4), 10);
    text = plain.substr(12, length);
}
