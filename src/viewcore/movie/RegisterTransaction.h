#pragma once

#include "platform/DateTime.h"

#include <string>
#include <vector>

// A register, access-control or other transaction as the main view keeps it,
// draws it on the frames it covers and saves it in movies.
struct SRegisterTransaction {
    CDateTime start;
    CDateTime end;
    std::vector<std::string> texts;
    bool shown = false;

    bool operator==(const SRegisterTransaction&) const = default;
};

using CTransactionList = std::vector<SRegisterTransaction>;
