#pragma once

#include "config/ConfigBase.h"
#include "protocol/CommsRecords.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CSystemData;

// One unit on the Comms page: its Ethernet interfaces, gateway and modems as
// the page edits them, and as they were loaded, which tells what changed.
struct SCommsUnit {
    SEthernetInfo ethernet;
    uint32_t gateway = 0;
    SModemInfo modems;
    SEthernetInfo loadedEthernet;
    uint32_t loadedGateway = 0;
    SModemInfo loadedModems;
    int lastInterface = 0; // the entries last chosen
    int lastModem = 0;

    bool Changed() const;
};

// The Comms page without its widgets: every unit's records and which unit,
// interface and modem are shown. The operator's changes go straight into the
// records; the functions apply the page's rules.
struct SCommsPage {
    std::vector<SCommsUnit> units;
    int unit = -1;
    int interface = -1;
    int modem = -1;

    SCommsUnit* Unit();
    const SCommsUnit* Unit() const;
};

constexpr int kMaxInterfaces = 4;
constexpr int kMaxModems = 4;
constexpr int kMaxAnswerRings = 15;
constexpr int kDefaultRingbackSeconds = 30;
// The longest initialisation string the communication settings command
// carries.
constexpr size_t kMaxInitString = 999;

// The run of 1 bits of the netmask from the top bit down: a netmask with
// gaps counts only its leading ones.
uint32_t PrefixMask(uint32_t netmask);
uint32_t NetworkAddress(uint32_t address, uint32_t netmask);
uint32_t BroadcastAddress(uint32_t address, uint32_t netmask);

// Entry index of the record, made with 0 values (ring-back time 30 s) when
// the lists do not hold it yet.
void EnsureInterface(SEthernetInfo& ethernet, int index);
void EnsureModem(SModemInfo& modems, int index);

// The unit shown; its interface and modem are those last chosen when the
// unit has them, else the first.
void SelectCommsUnit(SCommsPage& page, int unit);
void SelectInterface(SCommsPage& page, int index);
void SelectModem(SCommsPage& page, int index);
// The Number arrows: the count moves by step within 1 to 4; entries beyond
// it keep their values.
void StepInterfaceCount(SCommsPage& page, int step);
void StepModemCount(SCommsPage& page, int step);
// The Answer Rings arrows, within 0 to 15; and leaving the field with the
// number typed (above 15 gives 15): true when the modem's rings changed.
void StepAnswerRings(SCommsPage& page, int step);
bool LeaveAnswerRings(SCommsPage& page, int typed);

void LoadCommsPage(CSystemData& system, SCommsPage& page);
// The interface addresses and netmasks of the unit that differ from those
// loaded, one line each ("eth0: 10.0.0.5/255.255.255.0 becomes ..."); an
// interface that goes away counts. Empty when none changed.
std::vector<std::string> AddressChanges(const SCommsUnit& unit);
// Sends the communication settings of every unit whose records changed. A
// unit whose addresses change is sent only when confirm answers true for
// it; an initialisation string longer than the command carries keeps the
// unit's settings from going out. False when a unit's settings did not go
// out, with the failures by unit; the units sent count as loaded again.
bool SaveCommsPage(CSystemData& system, SCommsPage& page, const std::function<bool(int unit)>& confirm,
                   std::vector<SSaveFailure>& failures);
