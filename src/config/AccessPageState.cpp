/*
 * Holds an editable copy of every unit's access controllers and moves it between the site model
 * and the page. LoadAccessPage builds the copy, edits go into the entry that Shown returns, and
 * SaveAccessPage sends only settings that differ from loaded and cards flagged by cardsChanged.
 * RevertAccessPage works on the records alone; the page's own copies change only with the next
 * LoadAccessPage.
 */
#include "config/AccessPageState.h"

#include "site/records/IndividualAccContData.h"
#include "site/model/SystemData.h"

SControllerEntry* SAccessPage::Shown()
{
    if (unit < 0 || static_cast<size_t>(unit) >= units.size())
        return nullptr;
    // Controller numbers start at 1 and the list at 0, so controller 3 is list[2]; 0, -1 or a
    // number past the end gives null. The pointer goes into the vector and is invalid after a
    // reload.
    std::vector<SControllerEntry>& list = units[static_cast<size_t>(unit)];
    return controller >= 1 && static_cast<size_t>(controller) <= list.size()
               ? &list[static_cast<size_t>(controller - 1)]
               : nullptr;
}

const std::vector<std::pair<std::string, int>>& ReaderTypeChoices()
{
    static const std::vector<std::pair<std::string, int>> choices = {
        {"EntryQuick Facility Code 10", 1}, {"Tiris", 2},
        {"EntryQuick Facility Code 00", 3}, {"EntryQuick Touch Tag", 4},
        {"EntryQuick Facility Code 01", 5}, {"Protrack ID LRX200", 6}};
    return choices;
}

std::string CardLine(const std::string& number, const std::string& description, bool sortByNumber)
{
    if (number.empty() || description.empty())
        return number + description;
    return sortByNumber ? number + " (" + description + ")" : description + " (" + number + ")";
}

int FindDuplicateCard(const CIndividualAccContData& record, const std::string& number, int readerType, int skip,
                      int from)
{
    // Converted once so that both sides are compared in stored form. To find further matches, call
    // again with from set one past the last hit.
    const std::string stored = CIndividualAccContData::StoredCardNumber(number, readerType, false);
    for (int i = from; i < record.GetCardCount(); ++i)
        if (i != skip && record.GetCardNumber(i, readerType, true) == stored)
            return i;
    return -1;
}

void LoadAccessPage(const CSystemData& system, SAccessPage& page)
{
    page = SAccessPage();
    for (int u = 0; u < system.GetUnitCount(); ++u) {
        std::vector<SControllerEntry> list;
        for (int n = 1; n <= system.GetAccessControllerCount(u); ++n) {
            SControllerEntry entry;
            entry.record = system.GetAccessController(u, n);
            // A controller without a record still gets an entry with default settings, which keeps
            // controller n at index n - 1.
            if (entry.record)
                entry.record->GetSettings(entry.settings);
            entry.loaded = entry.settings;
            list.push_back(std::move(entry));
        }
        page.units.push_back(std::move(list));
    }
}

bool SaveAccessPage(SAccessPage& page, std::vector<SSaveFailure>& failures)
{
    // The list may already hold failures of other pages, so success means that it did not grow
    // here.
    const size_t before = failures.size();
    for (size_t u = 0; u < page.units.size(); ++u)
        for (size_t n = 0; n < page.units[u].size(); ++n) {
            SControllerEntry& entry = page.units[u][n];
            if (!entry.record)
                continue;
            const std::string name = "controller " + std::to_string(n + 1);
            if (!(entry.settings == entry.loaded)) {
                // loaded follows only after an accepted send. Refused settings therefore still
                // differ and are sent again by the next save.
                if (entry.record->SetSettings(entry.settings))
                    entry.loaded = entry.settings;
                else
                    failures.push_back({static_cast<int>(u), "the unit refused the settings of " + name});
            }
            if (entry.cardsChanged) {
                if (entry.record->SendCards())
                    entry.cardsChanged = false;
                else
                    failures.push_back({static_cast<int>(u), "the cards of " + name + " were not sent"});
            }
        }
    return failures.size() == before;
}

void RevertAccessPage(SAccessPage& page)
{
    for (std::vector<SControllerEntry>& list : page.units)
        for (SControllerEntry& entry : list)
            if (entry.record)
                entry.record->LoadSettings();
}
