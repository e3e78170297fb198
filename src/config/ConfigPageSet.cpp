/*
 * Decides which configuration pages a site needs. UnitPageFacts gathers the facts from the model
 * and ConfigPageSet judges them without touching it, while a constant table supplies titles and
 * template numbers.
 */
#include "config/ConfigPageSet.h"

#include "protocol/CommandCodes.h"
#include "protocol/CommandProcessor.h"
#include "site/model/SystemData.h"

#include <algorithm>

namespace {

struct SPageInfo {
    EConfigPage page;
    const char* title;
    unsigned templateId;
};

// Looked up by kind, so the order of rows carries no meaning; tab order comes from ConfigPageSet.
constexpr SPageInfo kPages[] = {
    {EConfigPage::Camera, "Camera", 139},
    {EConfigPage::Time, "Time", 143},
    {EConfigPage::Comms, "Comms", 144},
    {EConfigPage::HistoryRecording, "History Recording", 171},
    {EConfigPage::AlarmRecording, "Alarm Recording", 184},
    {EConfigPage::Register, "Register", 161},
    {EConfigPage::AccessControl, "Access Control", 178},
};

// Every kind must have a row in kPages, since the search result is dereferenced directly.
const SPageInfo& Info(EConfigPage page)
{
    return *std::find_if(std::begin(kPages), std::end(kPages),
                         [page](const SPageInfo& info) { return info.page == page; });
}

} // namespace

std::vector<EConfigPage> ConfigPageSet(const std::vector<SUnitPageFacts>& units)
{
    // False for an empty list of units, which leaves just the four fixed pages.
    const auto any = [&units](auto test) { return std::any_of(units.begin(), units.end(), test); };
    std::vector<EConfigPage> pages = {EConfigPage::Camera, EConfigPage::Time, EConfigPage::Comms,
                                      EConfigPage::HistoryRecording};
    // Both 0 and -1, the unknown version, leave the page out.
    if (any([](const SUnitPageFacts& unit) { return unit.alarmRecordingVersion > 0; }))
        pages.push_back(EConfigPage::AlarmRecording);
    // One unit is enough: counts of 0 and 3 add the page, once.
    if (any([](const SUnitPageFacts& unit) { return unit.registers > 0; }))
        pages.push_back(EConfigPage::Register);
    if (any([](const SUnitPageFacts& unit) { return unit.accessControllers > 0; }))
        pages.push_back(EConfigPage::AccessControl);
    return pages;
}

std::vector<SUnitPageFacts> UnitPageFacts(CSystemData& system)
{
    std::vector<SUnitPageFacts> units;
    for (int unit = 0; unit < system.GetUnitCount(); ++unit) {
        SUnitPageFacts facts;
        facts.registers = system.GetRegisterCount(unit);
        facts.accessControllers = system.GetAccessControllerCount(unit);
        // A unit without a client keeps the version at -1.
        if (CCommandProcessor* client = system.GetCommandProcessor(unit))
            facts.alarmRecordingVersion = client->GetCommandVersion(kGetAlarmRecordingCommand);
        units.push_back(facts);
    }
    return units;
}

const char* ConfigPageTitle(EConfigPage page)
{
    return Info(page).title;
}

unsigned ConfigPageTemplate(EConfigPage page)
{
    return Info(page).templateId;
}
