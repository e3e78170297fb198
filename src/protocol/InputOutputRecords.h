#pragma once

#include "platform/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A unit's input as its input and output definitions report it.
struct SInput {
    std::string name;
    bool state = false;
    uint32_t value = 0;
    bool enabled = false;
};

// A unit's output as its input and output definitions report it.
struct SOutput {
    std::string name;
    bool state = false;
};

// One change of an input's state, as the unit's input history reports it.
struct SInputHistory {
    CDateTime time;
    int milliseconds = 0;
    bool state = false;
    uint8_t card = 0;
    uint16_t input = 0;

    bool operator==(const SInputHistory&) const = default;
};

// Per card, the records of its inputs or outputs; record k sits at index k.
using CInputList = std::vector<std::unique_ptr<SInput>>;
using COutputList = std::vector<std::unique_ptr<SOutput>>;
using CInputLists = std::vector<std::unique_ptr<CInputList>>;
using COutputLists = std::vector<std::unique_ptr<COutputList>>;

// Deletes every record and every card's list and empties the list.
template <typename Record>
void DeleteInputOutputLists(std::vector<std::unique_ptr<std::vector<std::unique_ptr<Record>>>>& list)
{
    list.clear();
}
