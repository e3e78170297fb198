#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A unit's Ethernet interfaces as parallel lists, entry i for interface i.
struct SEthernetInfo {
    int32_t count = 0;
    std::vector<bool> enabled;
    std::vector<uint32_t> addresses; // IPv4 numbers, first octet in the top byte
    std::vector<uint32_t> netMasks;

    void Clear() { *this = SEthernetInfo(); }
    bool operator==(const SEthernetInfo&) const = default;
};

// A unit's modems as parallel lists, entry i for modem i.
struct SModemInfo {
    int32_t count = 0;
    std::vector<bool> enabled;
    std::vector<uint32_t> commsPorts;
    std::vector<uint32_t> portSpeeds; // bits per second
    std::vector<std::string> initStrings;
    std::vector<uint32_t> answerRings;
    std::vector<uint32_t> localAddresses;
    std::vector<uint32_t> remoteAddresses;
    std::vector<bool> ringbackEnabled;
    std::vector<uint32_t> ringbackTimes;

    void Clear() { *this = SModemInfo(); }
    bool operator==(const SModemInfo&) const = default;
};
