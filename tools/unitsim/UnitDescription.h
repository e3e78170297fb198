#pragma once

#include "Fields.h"
#include "TransactionData.h"
#include "UnitConfig.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One unit record of a relay site, as the relay service reports it (0x20).
struct SRelayUnit {
    unsigned number = 0; // 1-based
    std::string address; // dotted IPv4
    unsigned port = 0;
    bool viaRelay = false;
    // The credentials the unit checks when it calls the client back.
    std::string user = "username";
    std::string password = "quibbler";
    // How long the unit waits after a call-back request before it calls.
    unsigned callBackDelayMs = 0;
};

struct SRelaySite {
    std::string customer;
    std::string site;
    std::vector<SRelayUnit> units;
};

// What the simulated unit (or relay service) is: read from the JSON file given
// with --unit, every field optional.
struct CUnitDescription {
    std::string name = "Simulated unit";
    std::string user = "username";
    std::string password = "quibbler";
    std::string systemType = "Linux";     // "Linux" or "WinCE"
    std::map<uint8_t, unsigned> versions; // command code -> version
    // Path on the unit -> contents; a stream holds the contents it started
    // with, so a file replaced meanwhile does not change under it.
    std::map<std::string, std::shared_ptr<const Bytes>> files;
    std::vector<SRelaySite> sites; // relay mode only
    STransactionData transactions; // registers, police events, access control
    unsigned blockSize = 8000;     // data bytes per file stream block
    unsigned streamStallAfter = 0; // stop a stream after this many blocks (0: never)
    unsigned streamWindow = 64;    // blocks of a stream sent ahead of their acknowledgements
    // The unit is killed (the process ends with SIGKILL, as at a power loss)
    // once it has sent killAfterBlocks blocks of its killInStream-th stream,
    // counted over the run from 1 (0: never).
    unsigned killInStream = 0;
    unsigned killAfterBlocks = 0;
    unsigned streamsStarted = 0;  // streams begun so far
    unsigned batteryVolts = 9999; // 9999 and 9999: no battery
    unsigned batteryTenThousandths = 9999;
    bool batteryFails = false; // the battery query is answered with a failure
    // The pause between two progress frames of a software installation, in
    // which the unit takes an abort (0: all frames at once, no abort).
    unsigned installStepMs = 0;
    // Wavelet quality of the live files (1 to 100); 0: each channel's own
    // quality setting, as the client sets it.
    unsigned liveQuality = 0;
    unsigned jpegQuality = 75; // JPEG quality of the still-image live files
    SUnitConfig config;        // configuration and state served to the client

    CUnitDescription();

    // Reads the file over the defaults; false with a message on any fault.
    bool Load(const std::string& path, std::string& error);
    bool Parse(const std::string& text, std::string& error);
};

// The unit the simulator is without a description file: one the client
// accepts, with five cameras showing live pictures (DefaultUnit.cpp).
extern const char* const kDefaultUnitDescription;

// Throws std::runtime_error naming the first key of object that is not allowed.
void CheckKeys(const nlohmann::json& object, const std::vector<const char*>& allowed, const std::string& where);

// The 66 command codes the client asks the versions of at connect time.
extern const std::vector<uint8_t> kConnectTimeCodes;
