/*
 * Holds the register page's data apart from its widgets: loading, editing, display texts, choice
 * lists and saving. LoadRegisterPage copies the settings of each register of each unit into the
 * page, StoreRegisterFields writes the edited fields into such a copy, and SaveRegisterPage sends
 * the copies back to the records. The system is therefore untouched until the save. Registers are
 * indexed from 0 in the page but numbered from 1 in the system, and an entry without a record is
 * neither filled nor sent.
 */
#include "config/RegisterPageState.h"

#include "config/RecordTexts.h"
#include "site/records/IndividualRegData.h"
#include "site/model/SystemData.h"

// Returns null while no unit or register is chosen or when an index is out of range. The pointer
// goes into the page's vectors, so it must not be kept across LoadRegisterPage, which replaces
// them.
SRegisterEntry* SRegisterPage::Register()
{
    if (unit < 0 || static_cast<size_t>(unit) >= units.size())
        return nullptr;
    std::vector<SRegisterEntry>& registers = units[static_cast<size_t>(unit)];
    return reg >= 0 && static_cast<size_t>(reg) < registers.size() ? &registers[static_cast<size_t>(reg)] : nullptr;
}

const SChoices& PrestoreChoices()
{
    static const SChoices choices = {{"(None)", 0},   {"5 Secs", 5},   {"10 Secs", 10}, {"15 Secs", 15},
                                     {"20 Secs", 20}, {"25 Secs", 25}, {"30 Secs", 30}, {"45 Secs", 45},
                                     {"60 Secs", 60}, {"90 Secs", 90}, {"2 Mins", 120}, {"3 Mins", 180}};
    return choices;
}

const SChoices& MaximumChoices()
{
    static const SChoices choices = {{"(None)", 0},   {"30 Secs", 30}, {"45 Secs", 45}, {"60 Secs", 60},
                                     {"90 Secs", 90}, {"2 Mins", 120}, {"3 Mins", 180}};
    return choices;
}

const SChoices& RegisterPortChoices()
{
    static const SChoices choices = [] {
        SChoices list;
        for (int i = 1; i <= 10; ++i)
            list.emplace_back("Com" + std::to_string(i), i);
        // USB ports follow on from 100: USB1 is 100 and USB10 is 109. RegisterPortText undoes the
        // same offset of 99.
        for (int i = 1; i <= 10; ++i)
            list.emplace_back("USB" + std::to_string(i), 99 + i);
        return list;
    }();
    return choices;
}

const SChoices& SpeedChoices()
{
    static const SChoices choices = {{"1200", 1200}, {"2400", 2400}, {"4800", 4800}, {"9600", 9600}, {"19200", 19200}};
    return choices;
}

const SChoices& RegisterTypeChoices()
{
    static const SChoices choices = {{"Epson TM88II", 0},
                                     {"Text", 1},
                                     {"Sharp", 2},
                                     {"IBM SureMark", 3},
                                     {"Versaterm", 4},
                                     {"Citizen IDP3540", 5},
                                     {"Quest PCM50 (Receipt)", 6},
                                     {"Quest PCM50 (Journal)", 7}};
    return choices;
}

// Returns an index, not a value, and relies on the list being in ascending order. With
// PrestoreChoices 35 gives index 7, "45 Secs", and 200 lies above all entries and gives the last
// index, 11.
int DurationChoice(const SChoices& choices, int value)
{
    if (value < 0 || choices.empty())
        return -1;
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].second >= value)
            return static_cast<int>(i);
    return static_cast<int>(choices.size()) - 1;
}

std::string RegisterPortText(int port)
{
    if (port >= 1 && port <= 10)
        return "Com" + std::to_string(port);
    // The range is wider than the choice list: 118 reads "USB19" though RegisterPortChoices ends
    // at USB10. Port 119 gives an empty text, and other unknown numbers read "Com1".
    if (port >= 100 && port <= 118)
        return "USB" + std::to_string(port - 99);
    return port == 119 ? std::string() : "Com1";
}

std::string RegisterTypeText(int type)
{
    for (const auto& [text, code] : RegisterTypeChoices())
        if (code == type)
            return text;
    // Also reached on purpose by RegisterRowTexts, which passes -1 for a register without a
    // record.
    return "Text";
}

namespace {

std::string DurationCell(int seconds)
{
    return seconds == 0 ? "(None)" : seconds < 0 ? "???" : DurationText(seconds);
}

} // namespace

std::vector<std::string> RegisterRowTexts(int number, const SRegisterEntry& entry, const std::string& cameraText)
{
    const SRegisterSettings& s = entry.settings;
    const auto marker = [&](const std::string& text) {
        return entry.exists ? "'" + text.substr(0, kMaxReceiptMarker) + "'" : std::string("???");
    };
    const auto duration = [&](uint32_t value) { return entry.exists ? DurationCell(static_cast<int>(value)) : "???"; };
    const int output = static_cast<int>(s.outputTrigger);
    std::string trigger = "(None)";
    // The trigger holds the card in the tens and the output in the last digit: 12 reads "Cd 1 Out
    // 2". Zero means no trigger.
    if (entry.exists && output > 0)
        trigger = "Cd " + std::to_string(output / 10) + " Out " + std::to_string(output % 10) + " " +
                  DurationText(static_cast<int>(s.outputTriggerDuration));
    return {std::to_string(number),
            entry.exists && s.enabled ? "Yes" : "No",
            entry.exists ? s.name : "???",
            cameraText,
            RegisterPortText(entry.exists ? static_cast<int>(s.comPort) : 1),
            RegisterTypeText(entry.exists ? static_cast<int>(s.printerType) : -1),
            marker(s.startMarker),
            marker(s.endMarker),
            duration(s.preStore),
            duration(s.minimumDuration),
            duration(s.maximumDuration),
            trigger};
}

void StoreRegisterFields(const SRegisterFields& fields, SRegisterSettings& settings)
{
    settings.enabled = fields.enabled;
    // The cut comes before the trimming, so a blank that becomes the last character through the
    // cut is removed too.
    std::string name = fields.name.substr(0, kMaxRegisterName);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    settings.name = name;
    // A field without a choice, or with a negative one, leaves the stored value as it was.
    const auto keep = [](const std::optional<int>& chosen, uint32_t& value) {
        if (chosen && *chosen >= 0)
            value = static_cast<uint32_t>(*chosen);
    };
    keep(fields.camera, settings.camera);
    keep(fields.port, settings.comPort);
    keep(fields.speed, settings.baudRate);
    keep(fields.setting, settings.serialSetting);
    keep(fields.type, settings.printerType);
    settings.startMarker = fields.startMarker.substr(0, kMaxReceiptMarker);
    settings.endMarker = fields.endMarker.substr(0, kMaxReceiptMarker);
    keep(fields.preStore, settings.preStore);
    keep(fields.minimumDuration, settings.minimumDuration);
    keep(fields.maximumDuration, settings.maximumDuration);
}

void LoadRegisterPage(const CSystemData& system, SRegisterPage& page)
{
    // Also resets the chosen unit and register to -1, so the caller has to choose them again after
    // loading.
    page = SRegisterPage();
    for (int u = 0; u < system.GetUnitCount(); ++u) {
        std::vector<SRegisterEntry> registers;
        for (int n = 1; n <= system.GetRegisterCount(u); ++n) {
            SRegisterEntry entry;
            if (const std::shared_ptr<CIndividualRegData> record = system.GetRegister(u, n)) {
                entry.exists = true;
                record->GetSettings(entry.settings);
            }
            // Added even without a record, because the position in the vector stands for the
            // register number.
            registers.push_back(entry);
        }
        page.units.push_back(std::move(registers));
    }
}

bool SaveRegisterPage(CSystemData& system, const SRegisterPage& page, std::vector<SSaveFailure>& failures)
{
    // The list may already hold failures from earlier calls, so success means that it did not grow
    // here, not that it is empty.
    const size_t before = failures.size();
    for (size_t u = 0; u < page.units.size(); ++u)
        for (size_t r = 0; r < page.units[u].size(); ++r) {
            const SRegisterEntry& entry = page.units[u][r];
            if (!entry.exists)
                continue;
            const std::shared_ptr<CIndividualRegData> record =
                system.GetRegister(static_cast<int>(u), static_cast<int>(r) + 1);
            // One refused register does not stop the loop; the remaining ones are still sent.
            if (record && !record->SetSettings(entry.settings))
                failures.push_back(
                    {static_cast<int>(u), "the unit refused the settings of register " + std::to_string(r + 1)});
        }
    return failures.size() == before;
}
