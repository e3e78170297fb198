/*
 * Turns the site list's units into the names shown to the operator. Each choice carries its unit
 * index, because sorting by text breaks any link between list position and unit.
 */
#include "config/UnitChoice.h"

#include "framework/StringTable.h"
#include "platform/NoCase.h"
#include "site/sitelist/SiteListData.h"

#include <algorithm>
#include <cstdio>

std::vector<SUnitChoice> UnitChoices(const CSiteListData& sites, int site, bool allUnits)
{
    std::vector<SUnitChoice> choices;
    for (int unit = 0; unit < sites.GetUnitCount(site); ++unit) {
        std::string name;
        bool enabled = false;
        if (sites.GetUnitName(site, unit, name, enabled) && (enabled || allUnits))
            choices.push_back({name, unit});
    }
    // The stable sort leaves units whose names are equal without case in index order.
    std::stable_sort(choices.begin(), choices.end(),
                     [](const SUnitChoice& a, const SUnitChoice& b) { return CompareNoCase(a.text, b.text) < 0; });
    return choices;
}

std::string UnitDisplayName(const CSiteListData& sites, int site, int unit)
{
    std::string name;
    bool enabled = false;
    // The enabled flag is ignored here, so a disabled unit still shows its own name. In the
    // fallback, index 0 is shown as number 1.
    if (sites.GetUnitName(site, unit, name, enabled))
        return name;
    char text[64];
    std::snprintf(text, sizeof text, LoadString(IDS_UNIT_NUMBER).c_str(), unit + 1);
    return text;
}
