#pragma once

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
