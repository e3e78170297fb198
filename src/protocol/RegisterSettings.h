#pragma once

#include <cstdint>
#include <string>

// The settings of one point-of-sale register as commands 0x35 and 0x36 carry
// them, in wire order; the initial values are what the client assumes before
// the unit has answered.
struct SRegisterSettings {
    bool enabled = false;
    uint32_t comPort = 1;
    uint32_t baudRate = 9600;
    uint32_t serialSetting = 1;
    std::string name;
    uint32_t camera = 101; // card x 100 + channel x 10 + camera
    uint32_t printerType = 1;
    std::string startMarker;
    std::string endMarker;
    uint32_t minimumDuration = 15;      // seconds
    uint32_t maximumDuration = 60;      // seconds
    uint32_t preStore = 0;              // seconds; version 2 and later
    uint32_t outputTrigger = 0;         // card x 10 + output; version 3 and later
    uint32_t outputTriggerDuration = 0; // seconds; version 3 and later

    bool operator==(const SRegisterSettings&) const = default;
};
