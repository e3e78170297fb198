#include "viewcore/image/JpegScanLimit.h"

#include <cstring>

namespace {

constexpr uint8_t kMarkerByte = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kTemporary = 0x01;

// Restarts, TEM and a second start of image stand alone; a zero behind the
// marker byte is a stuffed data byte. Every other marker has a length.
bool StandsAlone(uint8_t marker)
{
    return marker == 0x00 || marker == kTemporary || (marker >= 0xD0 && marker <= kStartOfImage);
}

bool IsRestart(uint8_t marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// The position of the marker that ends the entropy-coded data from at on:
// the first marker byte followed by neither a stuffed zero, a restart nor
// another marker byte; size when there is none.
size_t EndOfScanData(const uint8_t* data, size_t size, size_t at)
{
    while (at + 1 < size) {
        const void* found = std::memchr(data + at, kMarkerByte, size - at - 1);
        if (!found)
            return size;
        at = static_cast<size_t>(static_cast<const uint8_t*>(found) - data);
        const uint8_t next = data[at + 1];
        if (next != 0x00 && !IsRestart(next) && next != kMarkerByte)
            return at;
        at += next == kMarkerByte ? 1 : 2;
    }
    return size;
}

} // namespace

int CountJpegScans(const uint8_t* data, size_t size, int limit)
{
    if (!data || size < 2 || data[0] != kMarkerByte || data[1] != kStartOfImage)
        return 0;
    int scans = 0;
    size_t at = 2;
    while (at + 1 < size && scans <= limit) {
        // Bytes between segments and fill bytes before a marker are passed
        // over, as libjpeg passes them over (with a warning).
        if (data[at] != kMarkerByte || data[at + 1] == kMarkerByte) {
            ++at;
            continue;
        }
        const uint8_t marker = data[at + 1];
        at += 2;
        if (marker == kEndOfImage)
            break;
        if (StandsAlone(marker))
            continue;
        if (at + 2 > size)
            break;
        const size_t length = size_t(data[at]) << 8 | data[at + 1];
        if (length < 2)
            break;
        at += length;
        if (marker == kStartOfScan) {
            ++scans;
            at = EndOfScanData(data, size, at);
        }
    }
    return scans;
}

std::string TooManyJpegScansText()
{
    return "its JPEG picture has more than " + std::to_string(kMaxJpegScans) +
           " scans, more than any camera writes, and would take seconds to decode";
}
