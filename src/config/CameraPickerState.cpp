/*
 * Builds and changes the camera picker's state without touching a widget. MakeCameraPicker sorts a
 * unit's cameras into two ordered lists and sets aside those the site does not offer; the move
 * functions shift entries between the lists, and PickedCameras turns the result back into record
 * numbers. Each insertion goes through AddPickerEntry, which alone keeps the order.
 */
#include "config/CameraPickerState.h"

#include "config/RecordTexts.h"
#include "site/model/SystemData.h"

#include <algorithm>

namespace {

bool Holds(const std::vector<uint32_t>& cameras, uint32_t number)
{
    return std::find(cameras.begin(), cameras.end(), number) != cameras.end();
}

} // namespace

void AddPickerEntry(std::vector<SPickerEntry>& list, SPickerEntry entry)
{
    if (entry.number == 0) {
        list.insert(list.begin(), std::move(entry));
        return;
    }
    // Skipping number 0 keeps "All Cameras" first even against a name such as "Aisle", which sorts
    // before it. Equal names go after those already there.
    auto at = std::find_if(list.begin(), list.end(),
                           [&](const SPickerEntry& e) { return e.number != 0 && e.text > entry.text; });
    list.insert(at, std::move(entry));
}

SCameraPicker MakeCameraPicker(const CSystemData* system, int unit, const std::vector<uint32_t>& cameras)
{
    SCameraPicker picker;
    // Starts with 0 so that a record holding "All Cameras" does not get it a second time in kept.
    std::vector<uint32_t> offered = {0};
    AddPickerEntry(Holds(cameras, 0) ? picker.selected : picker.available, {0, "All Cameras"});
    std::vector<std::string> names;
    std::vector<uint32_t> codes;
    if (system)
        system->GetCameraList(names, codes);
    for (size_t i = 0; i < codes.size(); ++i) {
        // The high 16 bits of a code are the unit, the low 16 the camera: 0x00020005 is camera 5
        // of unit 2.
        if (static_cast<int>(codes[i] >> 16) != unit)
            continue;
        const uint32_t number = codes[i] & 0xFFFF;
        offered.push_back(number);
        AddPickerEntry(Holds(cameras, number) ? picker.selected : picker.available, {number, names[i]});
    }
    for (uint32_t camera : cameras)
        if (!Holds(offered, camera) && !Holds(picker.kept, camera))
            picker.kept.push_back(camera);
    return picker;
}

void MoveChosen(SCameraPicker& picker, const CSystemData* system, int unit, bool right)
{
    std::vector<SPickerEntry>& from = right ? picker.available : picker.selected;
    std::vector<SPickerEntry>& to = right ? picker.selected : picker.available;
    int& choice = right ? picker.availableChoice : picker.selectedChoice;
    if (choice < 0 || static_cast<size_t>(choice) >= from.size())
        return;
    // Copied out first, because the erase below destroys the entry.
    const uint32_t number = from[static_cast<size_t>(choice)].number;
    from.erase(from.begin() + choice);
    AddPickerEntry(to, {number, CameraNumberText(system, unit, number)});
    // Moving index 2 of three entries leaves two, so the choice becomes 1; emptying the list gives
    // -1.
    if (static_cast<size_t>(choice) >= from.size())
        choice = static_cast<int>(from.size()) - 1;
}

void MoveAll(SCameraPicker& picker, const CSystemData* system, int unit, bool right)
{
    std::vector<SPickerEntry>& from = right ? picker.available : picker.selected;
    int& choice = right ? picker.availableChoice : picker.selectedChoice;
    while (!from.empty()) {
        // Each round removes the first entry, so the loop ends when the list is empty.
        choice = 0;
        MoveChosen(picker, system, unit, right);
    }
    choice = -1;
}

std::vector<uint32_t> PickedCameras(const SCameraPicker& picker)
{
    std::vector<uint32_t> cameras;
    for (const SPickerEntry& entry : picker.selected)
        cameras.push_back(entry.number);
    for (uint32_t camera : picker.kept)
        if (!Holds(cameras, camera))
            cameras.push_back(camera);
    return cameras;
}
