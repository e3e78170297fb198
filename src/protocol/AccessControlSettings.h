#pragma once

#include <cstdint>
#include <string>

// The settings of one access controller as commands 0x68 and 0x6F carry
// them, in wire order.
struct SAccessControlSettings {
    bool enabled = false;
    int camera = 0; // card x 100 + channel x 10 + camera
    std::string name;
    uint32_t readerType = 0;
    uint32_t comPort = 0;
    uint32_t speed = 0; // baud rate
    uint32_t setting = 0;
    int preStore = 0;       // seconds
    int postStore = 0;      // seconds
    bool showNumber = true; // version 2 and later; true for older units

    bool operator==(const SAccessControlSettings&) const = default;
};
