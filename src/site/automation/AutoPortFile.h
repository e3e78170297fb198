#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One automation port of a unit.
struct SPortData {
    std::string name;
    uint32_t address = 0; // the IPv4 address of the unit owning the port, first octet high
    int32_t comPort = 0;  // the unit's serial port, 1 to 10 ("Com1" to "Com10")
    int32_t speed = 0;    // bit/s
    int32_t usage = 0;    // kUsageRolay or kUsageAirKey

    static constexpr int32_t kUsageRolay = 4;   // Rolay and Rollette devices
    static constexpr int32_t kUsageAirKey = 10; // an air-key receiver

    bool operator==(const SPortData&) const = default;
};

// The port's line of AUTOPORT.CFG: name, address in dotted decimal, com
// port, speed and usage, separated by TABs, ended by a line feed.
std::string FormatPortLine(const SPortData& port);

// The ports of an AUTOPORT.CFG text in file order. Empty lines are passed
// over and a carriage return before a line feed is dropped; the last line
// needs no line feed. Any other line must hold the five fields with an
// address of four numbers 0 to 255 and decimal numbers that fit 32 bits:
// otherwise the whole text is refused with false, why (naming the line) in
// error, and ports empty.
bool ParsePortFile(const std::string& text, std::vector<SPortData>& ports, std::string& error);
