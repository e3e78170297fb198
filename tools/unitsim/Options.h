#pragma once

#include "FaultPlan.h"

#include <cstdint>
#include <optional>
#include <string>

enum class ESimMode { Unit, Relay };

// The command line of the simulated unit (see --help).
struct COptions {
    bool listen = true; // false: --connect
    std::string address;
    uint16_t port = 0;
    std::string unitFile;
    std::optional<std::string> user;
    std::optional<std::string> password;
    ESimMode mode = ESimMode::Unit;
    std::optional<uint16_t> openPort;
    bool promptsTogether = false;
    bool splitPrompts = false;
    bool relayAckFirst = false;
    CFaultPlan faults;
    std::string frameLog;
    bool frameLogWhole = false; // requests' whole payloads in the frame log
    unsigned streamFrames = 0;
    bool help = false;
};

// Fills options from the arguments; false with a message on a bad command line.
bool ParseOptions(int argc, char** argv, COptions& options, std::string& error);
const char* HelpText();
