#pragma once

#include "protocol/FieldReader.h"

#include <cstdint>

// A reader over a reply frame as the socket hands it: a negative length
// (an error result) reads as an empty frame.
inline CFieldReader FrameReader(const uint8_t* reply, int length)
{
    return CFieldReader(reply, length > 0 ? static_cast<size_t>(length) : 0);
}
