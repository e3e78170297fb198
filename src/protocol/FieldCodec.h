#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CDateTime;

// The digit fields of the command protocol. A BCDn field holds n decimal
// digits two to a byte, a HEXn field n hexadecimal digits; both take
// (n + 1) / 2 bytes, most significant part first, and for odd n the first byte
// holds one digit in its low half. Writes keep the lowest n digits of the
// value and return the bytes written; n below 1 writes nothing.
int IntToBcd(uint64_t value, uint8_t* buffer, int n);
// Does not check the digits: every half-byte counts with its own value, so
// the byte FF read as BCD2 gives 165.
uint64_t BcdToInt(const uint8_t* buffer, int n);
// Whether every digit of the BCDn field is 0 to 9 (the unused half of an
// odd field's first byte is not looked at).
bool IsDecimal(const uint8_t* buffer, int n);
int IntToNibbles(uint32_t value, uint8_t* buffer, int n);
uint32_t NibblesToInt(const uint8_t* buffer, int n);

// Bytes taken by a BCDn or HEXn field.
constexpr size_t DigitFieldSize(int n)
{
    return n > 0 ? static_cast<size_t>(n + 1) / 2 : 0;
}

// The 7-byte date-time field (BCD4 year, BCD2 month, day, hour, minute,
// second) and its 8-byte form with BCD2 hundredths behind it.
constexpr size_t kDateTimeFieldSize = 7;
constexpr size_t kDateTimeHundredthsFieldSize = 8;

// Writes a date-time field; an invalid value is written as all zeros, which
// reads back as no date.
void WriteDateTimeField(const CDateTime& time, uint8_t* buffer);
// Reads a date-time field; an impossible date gives an invalid value.
CDateTime ReadDateTimeField(const uint8_t* buffer);

// Bit sets of n items numbered from 1, (n + 7) / 8 bytes. Low-first puts item
// k at bit value 1 << ((k - 1) % 8) of byte (k - 1) / 8, high-first at
// 0x80 >> ((k - 1) % 8).
enum class BitOrder { lowFirst, highFirst };

constexpr size_t BitSetSize(int items)
{
    return items > 0 ? static_cast<size_t>(items + 7) / 8 : 0;
}

// Writes the set of n items holding the given item numbers; numbers outside
// 1..n are left out. Returns the bytes written.
size_t WriteBitSet(BitOrder order, int n, const std::vector<uint32_t>& items, uint8_t* buffer);
// The numbers, rising, of the items set among the first n. Only the bytes
// within available are read, so a set cut short yields the items it holds.
std::vector<uint32_t> ReadBitSet(BitOrder order, int n, const uint8_t* buffer, size_t available);
