/*
 * Holds the Time page's state and works out what a save sends. LoadTimeZones resets the page and
 * fills its list, SelectUnitZone then marks the unit's zone as the starting entry, and ChooseZone
 * records a pick. SaveTimeZone asks ZoneToSend whether that pick needs sending before it addresses
 * the units. The two clock functions at the end use no page state.
 */
#include "config/TimePageState.h"

#include "platform/NoCase.h"
#include "protocol/FieldWriter.h"
#include "site/model/SystemData.h"

#include <filesystem>

void LoadTimeZones(STimePage& page, const STimeZoneList* unitZones, const std::string& filePath,
                   const std::string& shipped)
{
    page = STimePage();
    // A given unit list is final: even when it is empty, neither the file nor the shipped list is
    // tried.
    if (unitZones) {
        page.zones = *unitZones;
        page.loaded = page.zones.Count() > 0;
        if (!page.loaded)
            page.loadError = "Unit 1 reported no time zones.";
        return;
    }
    std::string error;
    std::error_code missing;
    if (std::filesystem::exists(filePath, missing)) {
        page.loaded = ReadTimeZoneFile(filePath, page.zones, error);
        if (page.loaded)
            return;
        // This text is kept while the shipped list is tried, so the page can say both why the file
        // was passed over and what it shows instead.
        page.loadError = filePath + " was not read: " + error + ".";
    }
    page.loaded = ParseTimeZoneFile(shipped, page.zones, error);
    if (!page.loaded)
        page.loadError += (page.loadError.empty() ? "" : " ") +
                          std::string("No time-zone list could be read (the program's own list: ") + error + ").";
    else if (!page.loadError.empty())
        page.loadError += " The program's own list is shown.";
}

void SelectUnitZone(STimePage& page, const std::string& unitZoneId)
{
    std::string name;
    bool matched = false;
    for (size_t i = 0; i < page.zones.Count() && !matched; ++i)
        if (EqualNoCase(page.zones.ids[i], unitZoneId)) {
            name = page.zones.names[i];
            matched = true;
        }
    // Selection goes by name, not by the index of the matching id: if the id matches entry 5 and
    // entry 2 has the same name, entry 2 is selected. Without a match the index stays 0, the first
    // entry.
    int index = 0;
    for (size_t i = 0; matched && i < page.zones.Count(); ++i)
        if (page.zones.names[i] == name) {
            index = static_cast<int>(i);
            break;
        }
    page.selected = page.zones.Count() > 0 ? index : -1;
    page.initialIndex = page.selected;
    page.initialMatched = matched && page.loaded;
    page.chosen = false;
}

bool ChooseZone(STimePage& page, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= page.zones.Count())
        return false;
    page.selected = index;
    page.chosen = true;
    return index != page.initialIndex;
}

bool ZoneToSend(const STimePage& page, std::string& id)
{
    if (!page.loaded || !page.chosen || page.selected < 0)
        return false;
    // Picking the unit's own zone again changes nothing; any pick counts
    // where the units' zone was not in the list.
    if (page.initialMatched && page.selected == page.initialIndex)
        return false;
    id = page.zones.ids[static_cast<size_t>(page.selected)];
    return true;
}

bool SaveTimeZone(CSystemData& system, STimePage& page, std::vector<SSaveFailure>& failures)
{
    std::string id;
    if (!ZoneToSend(page, id))
        return true;
    const std::string& name = page.zones.names[static_cast<size_t>(page.selected)];
    // The caller's list may already hold failures, so success is judged by growth, not by
    // emptiness.
    const size_t before = failures.size();
    if (id.size() > CFieldWriter::kMaxCountedText) {
        for (int unit = 0; unit < system.GetUnitCount(); ++unit)
            failures.push_back({unit, "the time zone \"" + name + "\" was not sent: its id is longer than " +
                                          std::to_string(CFieldWriter::kMaxCountedText) + " characters"});
        return false;
    }
    for (int unit = 0; unit < system.GetUnitCount(); ++unit)
        if (!system.SetTimeZone(unit, id))
            failures.push_back({unit, "the unit refused the time zone \"" + name + "\""});
    if (failures.size() != before)
        return false;
    // The sent zone becomes the new starting point, so a second save sends nothing. After a
    // refusal this is not reached, and the next save sends to all units again.
    page.initialIndex = page.selected;
    page.initialMatched = true;
    page.chosen = false;
    return true;
}

// Times count in days, hence the division by 86400. With the PC at 12:00, two hours ahead of
// universal time, and a zone offset of -18000 seconds, the result is 10:00 less five hours, 05:00.
CDateTime UnitZoneTime(const CDateTime& pcLocal, double pcLocalMinusUniversal, const CDateTimeSpan& zoneOffset)
{
    return pcLocal - pcLocalMinusUniversal + static_cast<double>(zoneOffset.GetTotalSeconds()) / 86400.0;
}

CDateTime UnitClockTime(const CDateTime& pcLocal, const CDateTimeSpan& clockOffset)
{
    return pcLocal - static_cast<double>(clockOffset.GetTotalSeconds()) / 86400.0;
}
