#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A progressive JPEG may split its picture into any number of scans, and
// each scan costs a pass over every block of the picture: a file of a few
// hundred kilobytes whose thousands of scans carry nothing but end-of-band
// runs takes seconds to decode. Cameras write one scan (a baseline
// picture), three at most, and the usual progressive scripts ten or so; a
// picture with more than kMaxJpegScans is refused before it is decoded.
constexpr int kMaxJpegScans = 100;

// The start-of-scan markers of the JPEG bytes (0 when they do not start
// with a start-of-image marker), counted by walking the marker segments and
// the entropy-coded data between them as libjpeg reads them, up to the
// end-of-image marker or the bytes' end; the count stops at limit + 1, so a
// result over limit means "more than limit". The walk looks at each byte
// once, far less work than decoding a single scan.
int CountJpegScans(const uint8_t* data, size_t size, int limit = kMaxJpegScans);

// true when the bytes are a JPEG picture with more than kMaxJpegScans scans.
inline bool HasTooManyJpegScans(const uint8_t* data, size_t size)
{
    return CountJpegScans(data, size) > kMaxJpegScans;
}

// Why such a picture was refused, for the operator: "its JPEG picture has
// more than 100 scans ...".
std::string TooManyJpegScansText();
