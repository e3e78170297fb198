#pragma once

#include "protocol/FieldCodec.h"
#include "protocol/FieldReader.h"
#include "protocol/FieldWriter.h"

#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

// True when every digit of the BCDn field is 0 to 9: the simulator refuses
// frames whose length field is not a number.
bool IsValidBcd(const uint8_t* data, int digits);
