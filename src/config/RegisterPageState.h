#pragma once

#include "config/ConfigBase.h"
#include "protocol/RegisterSettings.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

class CSystemData;

constexpr int kMaxRegisterName = 25;
constexpr size_t kMaxReceiptMarker = 40;

// One register of a unit on the Register page: its settings as the page
// edits them; a register the unit holds no record for is shown but neither
// edited nor sent.
struct SRegisterEntry {
    bool exists = false;
    SRegisterSettings settings;
};

// What the record fields hold. A list without a chosen entry is none: the
// register keeps its value, which the lists may not offer (a camera without
// a name, a speed or port the lists lack).
struct SRegisterFields {
    bool enabled = false;
    std::string name;
    std::optional<int> camera, port, speed, setting, type;
    std::string startMarker, endMarker;
    std::optional<int> preStore, minimumDuration, maximumDuration;
};

struct SRegisterPage {
    std::vector<std::vector<SRegisterEntry>> units; // per unit, register number - 1
    int unit = -1;
    int reg = -1; // the register shown in the fields, number - 1
    bool recordChanged = false;

    SRegisterEntry* Register();
};

// The choice lists: (text, value).
using SChoices = std::vector<std::pair<std::string, int>>;
const SChoices& PrestoreChoices(); // also the minimum duration
const SChoices& MaximumChoices();
const SChoices& RegisterPortChoices();
const SChoices& SpeedChoices();
const SChoices& RegisterTypeChoices();
// The entry of the value, else the smallest above it, else the largest; -1
// for a negative value.
int DurationChoice(const SChoices& choices, int value);

std::string RegisterPortText(int port);
std::string RegisterTypeText(int type);
// The twelve cells of a register row; cameraText names the camera or is
// "???".
std::vector<std::string> RegisterRowTexts(int number, const SRegisterEntry& entry, const std::string& cameraText);

// The fields into the settings: the name without trailing blanks and at
// most 25 characters, the markers' first 40 characters, the output trigger
// as it was.
void StoreRegisterFields(const SRegisterFields& fields, SRegisterSettings& settings);

void LoadRegisterPage(const CSystemData& system, SRegisterPage& page);
// Sends every register that has a record; false when any send failed.
bool SaveRegisterPage(CSystemData& system, const SRegisterPage& page, std::vector<SSaveFailure>& failures);
