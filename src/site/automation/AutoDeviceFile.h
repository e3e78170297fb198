#pragma once

#include "platform/DateTime.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One record of a unit's automation list: a device (command 0) or a command
// for the device with the same address, com port, device address and relay
// mask, timed or sent at once.
struct SAutoDeviceData {
    uint32_t address = 0;                           // the IPv4 address of the unit driving the device, first octet high
    int32_t type = 0;                               // kTypeRollette or kTypeRolay
    int32_t comPort = 0;                            // that unit's serial port
    int32_t deviceAddress = 0;                      // the device's address on the port, 0 to 999
    int32_t relayMask = 0;                          // bit r-1 for relay r (Rolay devices), 0 for others
    int32_t command = 0;                            // kDevice or one of the commands
    CDateTime when;                                 // when a timed command runs; a new device has day zero
    std::array<int32_t, 4> numbers{-1, -1, -1, -1}; // two-digit numbers, -1 unset
    int32_t duration = -1;                          // HHMM of a forced command, -1 unset
    std::string name;                               // the device's name or the command's description

    static constexpr int32_t kTypeRollette = 4;
    static constexpr int32_t kTypeRolay = 5;
    static constexpr int32_t kDevice = 0;
    static constexpr int32_t kTurnOn = 1;
    static constexpr int32_t kTurnOff = 2;
    static constexpr int32_t kForceOn = 3;
    static constexpr int32_t kForceOff = 4;

    bool IsDevice() const { return command == kDevice; }
    bool IsForced() const { return command == kForceOn || command == kForceOff; }
    bool operator==(const SAutoDeviceData&) const = default;
};

// The fixed-width line of QZD.CMD and QZDIMM.CMD for the record: the line's
// length (with its line feed) as three digits, the type, the address octets,
// com port, device address and relay mask, "|", the command, the date and
// time (blanks when not valid), the two-digit numbers and the duration
// (blanks when unset), the name and a line feed.
std::string FormatDeviceLine(const SAutoDeviceData& record);

// Whether the record's line reads back as the record: every fixed field
// fits its width without a sign, the date lies in years 1000 to 9999 when
// it is valid, and the name holds no control character.
bool IsStorableDeviceRecord(const SAutoDeviceData& record);

// The records of a QZD.CMD text in file order. Empty lines are passed over
// and a carriage return before a line feed is dropped; the last line needs
// no line feed. A line too short for its fixed fields, or with a field that
// is not its digits (octets above 255, a date that does not exist) refuses
// the whole text with false, why (naming the line) in error, and records
// empty. A two-digit number or a duration that is not all digits reads as
// unset.
bool ParseDeviceFile(const std::string& text, std::vector<SAutoDeviceData>& records, std::string& error);
