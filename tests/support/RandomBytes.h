#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// Bytes of a fixed pseudo-random sequence, the same for the same seed.
inline std::vector<uint8_t> RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(generator());
    return bytes;
}
