/*
 * Parses and builds the packed-BCD prefix and the caption at the head of a chunk. Both directions
 * spell out the same byte offsets and digit counts, so a field moved or resized in one must be
 * changed in the other. Each checks its input before it alters the caller's header.
 */
#include "codec/MWHeader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Every field of the header has an even number of digits, two to a byte,
// most significant first. The codec keeps these few lines of its own so that
// it depends on nothing but the standard library.
void PutBcd(uint64_t value, uint8_t* out, int digits)
{
    // Fills from the last byte backwards, two digits at a time: 1234 in four digits gives 0x34,
    // then 0x12 before it. Of 12345 the leading 1 is dropped.
    for (int p = digits / 2 - 1; p >= 0; --p) {
        out[p] = static_cast<uint8_t>(value % 10 | (value / 10 % 10) << 4);
        value /= 100;
    }
}

// False when a half-byte holds more than 9.
bool GetBcd(const uint8_t* in, int digits, uint64_t& value)
{
    value = 0;
    for (int p = 0; p < digits / 2; ++p) {
        const unsigned high = in[p] >> 4;
        const unsigned low = in[p] & 0x0F;
        if (high > 9 || low > 9)
            return false;
        value = value * 100 + high * 10 + low;
    }
    return true;
}

// Once ok is false it stays so, and the remaining fields read as 0 without being looked at; the
// caller can therefore read them all and test once. The fields read this way have at most four
// digits, so the cast loses nothing.
int GetBcdInt(const uint8_t* in, int n, bool& ok)
{
    uint64_t value = 0;
    ok = ok && GetBcd(in, n, value);
    return static_cast<int>(value);
}

// A negative number cast directly would become a huge unsigned one, and its low digits would be
// written as if they were meant.
uint64_t NonNegative(int value)
{
    return value > 0 ? static_cast<uint64_t>(value) : 0;
}

} // namespace

int ReadMWHeader(const uint8_t* chunk, int length, SMWHeader* header)
{
    // All the fixed fields lie within the first 23 bytes, so this one test covers every read up to
    // the caption.
    if (!chunk || !header || length < kMWHeaderPrefix)
        return 0;
    SMWHeader read;
    bool ok = GetBcd(chunk, 10, read.link);
    read.type = GetBcdInt(chunk + 5, 4, ok);
    read.headerLength = GetBcdInt(chunk + 7, 4, ok);
    uint64_t dataLength = 0;
    ok = ok && GetBcd(chunk + 9, 8, dataLength);
    read.dataLength = static_cast<uint32_t>(dataLength);
    read.year = GetBcdInt(chunk + 13, 4, ok);
    read.month = GetBcdInt(chunk + 15, 2, ok);
    read.day = GetBcdInt(chunk + 16, 2, ok);
    read.hour = GetBcdInt(chunk + 17, 2, ok);
    read.minute = GetBcdInt(chunk + 18, 2, ok);
    read.second = GetBcdInt(chunk + 19, 2, ok);
    // One byte holds hundreds and tens: 0x25 is 250 milliseconds.
    const int hundreds = chunk[20] >> 4;
    const int tens = chunk[20] & 0x0F;
    ok = ok && hundreds <= 9 && tens <= 9;
    read.milliseconds = hundreds * 100 + tens * 10;
    if (!ok || read.headerLength < kMWHeaderPrefix || read.headerLength > length)
        return 0;
    // The two bytes at 21 are not checked: writers other than this one may
    // keep anything there.
    read.reserved = (chunk[21] >> 4) * 1000 + (chunk[21] & 0x0F) * 100 + (chunk[22] >> 4) * 10 + (chunk[22] & 0x0F);
    const char* caption = reinterpret_cast<const char*>(chunk + kMWHeaderPrefix);
    // A header of exactly 23 bytes leaves no room and gives an empty caption; without a NUL the
    // caption takes all the room.
    const size_t room = static_cast<size_t>(read.headerLength - kMWHeaderPrefix);
    read.caption.assign(caption, std::find(caption, caption + room, '\0'));
    *header = std::move(read);
    return header->headerLength;
}

int WriteMWHeader(uint8_t* buffer, int capacity, SMWHeader* header)
{
    if (!buffer || !header || header->caption.find('\0') != std::string::npos)
        return 0;
    const size_t size = kMWHeaderPrefix + header->caption.size() + 1;
    // A negative capacity must be ruled out before the cast, which would turn it into a very large
    // size.
    if (size > kMWHeaderMaxLength || capacity < 0 || size > static_cast<size_t>(capacity))
        return 0;
    const int length = static_cast<int>(size);
    PutBcd(header->link, buffer, 10);
    PutBcd(NonNegative(header->type), buffer + 5, 4);
    PutBcd(NonNegative(length), buffer + 7, 4);
    PutBcd(header->dataLength, buffer + 9, 8);
    PutBcd(NonNegative(header->year), buffer + 13, 4);
    PutBcd(NonNegative(header->month), buffer + 15, 2);
    PutBcd(NonNegative(header->day), buffer + 16, 2);
    PutBcd(NonNegative(header->hour), buffer + 17, 2);
    PutBcd(NonNegative(header->minute), buffer + 18, 2);
    PutBcd(NonNegative(header->second), buffer + 19, 2);
    // The remainder keeps the hundreds to a single digit, and the units are dropped: 1987 becomes
    // 987 and is stored as 0x98.
    const uint64_t ms = NonNegative(header->milliseconds) % 1000;
    buffer[20] = static_cast<uint8_t>((ms / 100) << 4 | (ms / 10) % 10);
    PutBcd(NonNegative(header->reserved), buffer + 21, 4);
    std::memcpy(buffer + kMWHeaderPrefix, header->caption.data(), header->caption.size());
    buffer[size - 1] = 0;
    header->headerLength = length;
    return length;
}
