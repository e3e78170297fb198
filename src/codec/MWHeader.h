#pragma once

#include <cstdint>
#include <string>

// The header of a chunk, the unit of movie files and of the history stream a
// unit sends. Its first 23 bytes are packed-BCD fields:
//   0  link (10 digits)        5  type (4)          7  header length (4)
//   9  data length (8)        13  year (4)         15  month, day, hour,
//   minute, second (2 each)   20  milliseconds: hundreds digit high, tens low
//   21 reserved number (4)
// The caption follows from byte 23 up to a NUL or the end of the header.
// Values wider than their field keep their low-order digits.
struct SMWHeader {
    uint64_t link = 0;
    int type = 0;
    int headerLength = 0;
    uint32_t dataLength = 0;
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0; // kept to tens: 0, 10, ... 990
    int reserved = 0;
    std::string caption;

    bool operator==(const SMWHeader&) const = default;
};

constexpr int kMWHeaderPrefix = 23;
constexpr int kMWHeaderMaxLength = 9999;

// Parses the header at the start of a chunk of which length bytes are at
// hand (the data need not be). Returns the header length, 0 when the bytes do
// not hold a header: too short, a digit field holding other than decimal
// digits, or a header length below 23 or beyond the bytes at hand. The
// header is left unchanged then.
int ReadMWHeader(const uint8_t* chunk, int length, SMWHeader* header);

// Writes the header into buffer and stores its size in header->headerLength
// (the length handed in is not used). Returns that size, or 0 when it does
// not fit in capacity or the caption holds a NUL; nothing is written then.
int WriteMWHeader(uint8_t* buffer, int capacity, SMWHeader* header);
