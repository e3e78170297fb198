#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The display-free rules of the history request form's transaction search.

// Whether the words and their connectors (0 none, 1 and, 2 or; connector j
// joins word j to word j + 1) ask for anything: going through the words in
// order, a word that is not empty means yes; an empty word followed by no
// connector (or "None") means no; an empty word followed by And or Or lets
// the next word decide.
bool AnythingToSearch(const std::vector<std::string>& words, const std::vector<uint32_t>& connectors);

// The version of the search command (0x34 for a register track, 0x6E for an
// access-control track) on the unit of the track (item data as the Track
// list carries it); 0 for other tracks. version(unit, code) asks the unit.
int TrackSearchVersion(int trackData, const std::function<int(int unit, uint32_t code)>& version);

// What the search controls depend on.
struct STransactionSearchState {
    bool dayHasEvents = false; // D
    bool searching = false;
    bool supported = false;  // X: the register's search support; always for a controller
    bool searchText = false; // K: "Search Text:" checked
    int version = 0;         // V: TrackSearchVersion
    uint32_t connector1 = 0; // item data of the selected entries
    uint32_t connector2 = 0;
};

struct SControlState {
    bool enabled = false;
    bool shown = false;
    bool operator==(const SControlState&) const = default;
};

struct STransactionSearchControls {
    SControlState list;       // heading and transaction list
    SControlState text;       // "Show Register Text" and the text box
    SControlState searchText; // "Search Text:"
    SControlState word1;      // also "Ignore Case" and "Update List"
    SControlState connector1;
    SControlState word2; // also connector 2
    SControlState word3;
    bool operator==(const STransactionSearchControls&) const = default;
};
STransactionSearchControls TransactionSearchControls(const STransactionSearchState& state);
