#pragma once

#include <string>
#include <vector>

class CSiteListData;

// One entry of a configuration page's Unit list: the unit's display name
// ("Unit %d") and its index in the site model.
struct SUnitChoice {
    std::string text;
    int unit = -1;

    bool operator==(const SUnitChoice&) const = default;
};

// The Unit list of the site's units, sorted by text (so "Unit 10" comes
// before "Unit 2"): only the enabled units unless all are asked for.
std::vector<SUnitChoice> UnitChoices(const CSiteListData& sites, int site, bool allUnits);
// The unit's display name, "Unit %d" with index + 1 when the site list has
// no such unit.
std::string UnitDisplayName(const CSiteListData& sites, int site, int unit);
