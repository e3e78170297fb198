#pragma once

#include "platform/DateTime.h"
#include "protocol/AccessControlSettings.h"
#include "protocol/RegisterSettings.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

// One register or access-control transaction the unit keeps.
struct STransaction {
    CDateTime start;
    CDateTime end;
    uint32_t value = 0;
    std::string text;
};

struct SRegisterUnit {
    unsigned number = 0; // 1-based
    SRegisterSettings settings;
    std::vector<STransaction> transactions;
};

struct SPoliceEvent {
    CDateTime start;
    CDateTime end;
    std::vector<uint32_t> triggers; // always eight
    CDateTime downloaded;
};

struct SPoliceCamera {
    unsigned card = 0;
    unsigned channel = 0;
    unsigned camera = 0;
    std::vector<SPoliceEvent> events;
};

struct SAccessCard {
    std::string number;
    std::string description;
};

struct SAccessController {
    unsigned number = 0; // 1-based
    SAccessControlSettings settings;
    std::vector<SAccessCard> cards;
    std::vector<STransaction> transactions;
};

// The registers, police cameras and access controllers of the unit, and how
// its replies about them are cut into frames and how long a search takes.
struct STransactionData {
    unsigned recordsPerFrame = 50; // records (days, transactions, cards) per reply frame
    unsigned searchSteps = 4;      // progress frames of a search
    unsigned searchStepMs = 20;    // pause after each progress frame
    std::vector<SRegisterUnit> registers;
    std::vector<SPoliceCamera> police;
    std::vector<SAccessController> controllers;

    SRegisterUnit* FindRegister(unsigned number);
    SAccessController* FindController(unsigned number);
    SPoliceCamera* FindCamera(unsigned card, unsigned channel, unsigned camera);
};

// Reads "registers", "police", "accessControllers" and "transactionOptions"
// of the unit description; throws std::runtime_error on a bad entry. Times
// are texts "YYYY-MM-DD HH:MM:SS".
void ParseTransactionData(const nlohmann::json& root, STransactionData& data);
