#pragma once

#include "protocol/FieldWriter.h"

#include <functional>
#include <vector>

// Reply frames for parser tests: the code, the status and fields.
inline std::vector<uint8_t> Frame(uint8_t code, uint8_t status, const std::function<void(CFieldWriter&)>& fill)
{
    std::vector<uint8_t> bytes = {code, status};
    CFieldWriter writer(bytes);
    fill(writer);
    return bytes;
}

inline int Length(const std::vector<uint8_t>& bytes)
{
    return static_cast<int>(bytes.size());
}
