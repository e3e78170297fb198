/*
 * Converts numbers, date-times and item sets to and from their packed field forms. BCD and
 * hexadecimal fields share one pair of digit loops that differ just in the base, and the date-time
 * functions are built on the BCD ones. Except for ReadBitSet, the functions are given no buffer
 * length, so the caller must provide the whole field's bytes.
 */
#include "protocol/FieldCodec.h"

#include "platform/DateTime.h"

namespace {

int WriteDigits(uint64_t value, uint8_t* buffer, int n, unsigned base)
{
    if (n < 1)
        return 0;
    const int bytes = static_cast<int>(DigitFieldSize(n));
    // Fills the field from its last byte back, lowest digit first. In base 10, 123 with n = 3
    // gives 01 23; 12345 with n = 4 gives 23 45, the leading digit being dropped.
    for (int p = bytes - 1; p >= 0; --p) {
        uint8_t byte = static_cast<uint8_t>(value % base);
        value /= base;
        if (p != 0 || n % 2 == 0) {
            byte = static_cast<uint8_t>(byte | (value % base) << 4);
            value /= base;
        }
        buffer[p] = byte;
    }
    return bytes;
}

uint64_t ReadDigits(const uint8_t* buffer, int n, unsigned base)
{
    uint64_t result = 0;
    const int bytes = static_cast<int>(DigitFieldSize(n));
    for (int p = 0; p < bytes; ++p) {
        // The first byte's high half is skipped for odd n: F1 23 read with n = 3 in base 10 is
        // still 123.
        if (p != 0 || n % 2 == 0)
            result = result * base + (buffer[p] >> 4);
        result = result * base + (buffer[p] & 0x0F);
    }
    return result;
}

uint8_t BitOf(BitOrder order, int item)
{
    // Items count from 1, so item 10 has shift 1: 0x02 low-first, 0x40 high-first.
    const int shift = (item - 1) % 8;
    return static_cast<uint8_t>(order == BitOrder::lowFirst ? 1u << shift : 0x80u >> shift);
}

} // namespace

int IntToBcd(uint64_t value, uint8_t* buffer, int n)
{
    return WriteDigits(value, buffer, n, 10);
}

uint64_t BcdToInt(const uint8_t* buffer, int n)
{
    return ReadDigits(buffer, n, 10);
}

bool IsDecimal(const uint8_t* buffer, int n)
{
    const int bytes = static_cast<int>(DigitFieldSize(n));
    for (int p = 0; p < bytes; ++p)
        if (((p != 0 || n % 2 == 0) && (buffer[p] >> 4) > 9) || (buffer[p] & 0x0F) > 9)
            return false;
    return true;
}

int IntToNibbles(uint32_t value, uint8_t* buffer, int n)
{
    return WriteDigits(value, buffer, n, 16);
}

uint32_t NibblesToInt(const uint8_t* buffer, int n)
{
    // The digits are summed in 64 bits and cut to 32, so with n above 8 just the lowest eight
    // survive.
    return static_cast<uint32_t>(ReadDigits(buffer, n, 16));
}

void WriteDateTimeField(const CDateTime& time, uint8_t* buffer)
{
    const bool valid = time.IsValid();
    // Each call returns the bytes it wrote, which moves buffer to the next part.
    buffer += IntToBcd(valid ? static_cast<uint64_t>(time.GetYear()) : 0, buffer, 4);
    for (const int part : {time.GetMonth(), time.GetDay(), time.GetHour(), time.GetMinute(), time.GetSecond()})
        buffer += IntToBcd(valid ? static_cast<uint64_t>(part) : 0, buffer, 2);
}

CDateTime ReadDateTimeField(const uint8_t* buffer)
{
    const auto part = [buffer](size_t offset, int n) { return static_cast<int>(BcdToInt(buffer + offset, n)); };
    CDateTime time;
    // The year takes two bytes and the other parts one each: 20 24 02 29 13 05 09 is 29 February
    // 2024, 13:05:09.
    time.SetDateTime(part(0, 4), part(2, 2), part(3, 2), part(4, 2), part(5, 2), part(6, 2));
    return time;
}

size_t WriteBitSet(BitOrder order, int n, const std::vector<uint32_t>& items, uint8_t* buffer)
{
    // The bytes are cleared first because items are then ORed in; duplicates and unsorted items do
    // no harm.
    const size_t size = BitSetSize(n);
    for (size_t i = 0; i < size; ++i)
        buffer[i] = 0;
    for (const uint32_t item : items)
        if (item >= 1 && item <= static_cast<uint32_t>(n))
            buffer[(item - 1) / 8] |= BitOf(order, static_cast<int>(item));
    return size;
}

std::vector<uint32_t> ReadBitSet(BitOrder order, int n, const uint8_t* buffer, size_t available)
{
    std::vector<uint32_t> items;
    // With n = 12 and one byte available, the loop ends after item 8.
    for (int item = 1; item <= n && static_cast<size_t>(item - 1) / 8 < available; ++item)
        if (buffer[(item - 1) / 8] & BitOf(order, item))
            items.push_back(static_cast<uint32_t>(item));
    return items;
}
