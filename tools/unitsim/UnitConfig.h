#pragma once

#include "Fields.h"
#include "HistoryImages.h"
#include "platform/DateTime.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

// What the unit's configuration and state commands serve, and what the
// client's writes change. Recording records and the communication settings
// are kept as the wire bytes of their records: the write requests carry
// them in the layout the read replies give back.
struct SSimCamera {
    std::string name;
    std::string caption;
    std::string file;
    // The live file served: "wavelet" fields, a "jpeg" still image or "none".
    std::string live = "wavelet";
    bool telemetry = false; // wavelet fields carry telemetry extra data
    // A "jpeg" camera's still image holds this file's bytes as they stand
    // instead of the drawn picture, when set (a hostile or damaged JPEG).
    std::string jpegFile;
    // brightness, contrast, saturation, hue, fifth value; the first four
    // change its live picture (128: as drawn)
    std::array<unsigned, 5> settings = {128, 128, 128, 128, 0};
};

struct SSimChannel {
    // The 13 values of the image settings, in selector order.
    std::array<unsigned, 13> settings = {128, 128, 128, 128, 45, 0, 4, 11, 0, 0, 0, 0, 1};
    bool holdsSettings = true; // false: 0x10 answers status 4 until set
    std::vector<SSimCamera> cameras;
};

struct SSimCard {
    std::string name;
    std::vector<SSimChannel> channels;
};

struct SSimInput {
    std::string name;
    bool state = false;
    unsigned value = 0;
    bool enabled = true;
};

struct SSimInputChange {
    unsigned card = 1;
    unsigned input = 1;
    bool state = false;
    CDateTime time;
    int milliseconds = 0;
};

// From afterMs after the start, the card's active inputs are these.
struct SSimInputStep {
    unsigned afterMs = 0;
    unsigned card = 1;
    std::vector<uint32_t> active;
};

struct SSimDrive {
    unsigned number = 0;
    uint64_t size = 0;
    uint64_t freeSpace = 0;
    uint64_t fourth = 0;
    uint64_t freeEntries = 0;
};

struct SSimEvent {
    CDateTime start;
    CDateTime end;
};

// A history file the unit prepares for 0x7A and 0x7B.
struct SSimHistoryFile {
    std::string name = "/history/request.kvh";
    unsigned images = 0;
    uint64_t size = 0;
    unsigned progressFrames = 0;                 // status-8 frames before the final one
    std::vector<std::vector<std::string>> texts; // groups of texts
    bool restart = false;                        // final frame status 21 with restart time
    CDateTime restartTime;
    int restartMilliseconds = 0;
};

struct SUnitConfig {
    std::vector<SSimCard> cards;
    bool cameraSettings = true; // false: 0x12 answers status 2
    unsigned ioCount = 8;
    std::map<unsigned, std::vector<uint32_t>> inputStates;  // card -> active inputs
    std::map<unsigned, std::vector<uint32_t>> outputStates; // card -> active outputs
    std::vector<uint32_t> triggeredInputs;                  // what 0x55 reports
    // Inputs that change while the unit runs: the steps in time order, all
    // over again every inputCycleMs (0: once).
    std::vector<SSimInputStep> inputSteps;
    unsigned inputCycleMs = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    unsigned ioFirst = 0, ioSecond = 0;
    std::vector<SSimInput> inputs;
    std::vector<std::pair<std::string, bool>> outputs;
    std::vector<SSimInputChange> inputHistory;
    std::vector<Bytes> alarmTriggers; // wire records of 0x59
    // Local minus universal time, as 0x49 answers it; none: the machine's.
    std::optional<int> utcOffsetMinutes;
    // The zone the unit's running clock keeps (minutes ahead of universal
    // time): a right clock shows the machine's universal time moved by it.
    // None: the clock keeps the machine's own local time.
    std::optional<int> zoneMinutes;
    CDateTime clock; // a stopped clock's local time; invalid: a running clock
    // A running clock runs this many seconds ahead of a right one (behind
    // when negative); setting the time moves the offset, so the clock runs on
    // from the time set. Setting a stopped clock stops it at the time set.
    std::optional<int64_t> clockOffsetSeconds;
    std::vector<SSimDrive> drives;
    std::vector<CDateTime> historyDays;
    SSimHistoryFile historyFile;
    // When present, 0x7A and 0x7B gather their files from these frames.
    SSimHistoryImages historyImages;
    std::map<unsigned, std::vector<std::pair<CDateTime, unsigned>>> alarmDays;  // input -> days
    std::map<unsigned, std::vector<std::pair<CDateTime, unsigned>>> motionDays; // camera -> days
    std::map<unsigned, std::vector<SSimEvent>> alarmEvents;
    std::map<unsigned, std::vector<SSimEvent>> motionEvents;
    std::string timeZone = "GMT Standard Time";
    Bytes comms; // the 0x81 request's fields: Ethernet, gateway, modems
    std::vector<std::pair<std::string, int32_t>> timeZones;
    uint32_t captureDuration = 10;
    std::vector<Bytes> historyRecords; // wire records of 0x84 and 0x85
    std::vector<Bytes> alarmRecords;   // wire records of 0x86 and 0x87
    unsigned systemType = 1, subSystemType = 0, mode = 0;
    unsigned registers = 0, controllers = 0;
    std::array<unsigned, 5> os = {1, 5, 10, 0, 0};
    std::array<unsigned, 3> software = {2, 1, 7};
    // Multi-frame replies are split into up to this many frames.
    unsigned replyFrames = 1;
    // Replies given as they stand in place of the served ones, per command:
    // for malformed and unusual replies.
    std::map<uint8_t, std::vector<Bytes>> rawReplies;
};

// The keys of the unit description that this part reads.
extern const std::vector<const char*> kUnitConfigKeys;
// Reads those keys of the description's root object; throws
// std::runtime_error on a bad value.
void ParseUnitConfig(const nlohmann::json& root, SUnitConfig& config);
// "2024-03-01", "2024-03-01 10:00:00" or "2024-03-01 10:00:00.45"; the date
// may be "today" or "today-N" (N days before the machine's date).
CDateTime ParseSimTime(const std::string& text, int* milliseconds = nullptr);

// What a right running clock shows now: the machine's universal time in the
// unit's zone, or the machine's local time for a unit without a zone.
CDateTime UnitClockBase(const SUnitConfig& config);
// Local minus universal time as the unit answers it: the description's
// "utcOffset" or "zone", else the machine's own offset now.
int UnitUtcOffsetMinutes(const SUnitConfig& config);
// The unit's local time now: its stopped clock, else a right clock's moved
// by the clock offset.
CDateTime UnitLocalTime(const SUnitConfig& config);
