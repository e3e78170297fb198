#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSystemData;

// The camera picker of the record editors: the cameras of one unit under
// Available Cameras or Selected Cameras. "All Cameras" (number 0) is always
// the first entry of its list; the cameras follow by name (case-sensitive).
struct SPickerEntry {
    uint32_t number = 0;
    std::string text;

    bool operator==(const SPickerEntry&) const = default;
};

struct SCameraPicker {
    std::vector<SPickerEntry> available;
    std::vector<SPickerEntry> selected;
    // Cameras of the record that the site's camera list does not offer
    // (hidden ones, or past the camera limit): kept in the record.
    std::vector<uint32_t> kept;
    int availableChoice = -1;
    int selectedChoice = -1;
};

// Adds the entry at its place by the picker's order.
void AddPickerEntry(std::vector<SPickerEntry>& list, SPickerEntry entry);
// Fills the picker from the site's camera list of the unit and the record's
// cameras.
SCameraPicker MakeCameraPicker(const CSystemData* system, int unit, const std::vector<uint32_t>& cameras);
// "-->" (right) or "<--": moves the chosen entry to the other list, named
// anew by its number; the choice stays on the same index, or on the new
// last entry. "==>" and "<==" move every entry.
void MoveChosen(SCameraPicker& picker, const CSystemData* system, int unit, bool right);
void MoveAll(SCameraPicker& picker, const CSystemData* system, int unit, bool right);
// The record's cameras: the selected entries in list order, then those kept.
std::vector<uint32_t> PickedCameras(const SCameraPicker& picker);
