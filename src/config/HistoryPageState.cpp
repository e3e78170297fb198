/*
 * Holds the edit state of the history schedules apart from any widget. LoadHistoryPage copies each
 * unit's records into the page, SelectHistoryUnit picks the unit that the two merge functions work
 * on, and SaveHistoryPage writes the copies back and sends them. Until the save, the system's own
 * data is untouched. A fresh load selects no unit, so merges do nothing until one is selected.
 */
#include "config/HistoryPageState.h"

#include "protocol/CommandProcessor.h"
#include "site/records/HistoryRecordData.h"
#include "site/model/SystemData.h"

#include <tuple>

namespace {

constexpr uint32_t kHistoryRecordingCommand = 0x85;

} // namespace

SHistoryUnit* SHistoryPage::Unit()
{
    // The pointer goes into units, so it is valid only until that vector changes in size or is
    // replaced.
    return unit >= 0 && static_cast<size_t>(unit) < units.size() ? &units[static_cast<size_t>(unit)] : nullptr;
}

const SHistoryUnit* SHistoryPage::Unit() const
{
    return const_cast<SHistoryPage*>(this)->Unit();
}

void SelectHistoryUnit(SHistoryPage& page, int unit)
{
    page.unit = unit >= 0 && static_cast<size_t>(unit) < page.units.size() ? unit : -1;
    // Rows index the lists of one unit and mean nothing in another's.
    page.timedRow = page.triggeredRow = -1;
}

SMergeResult MergeTimedRecord(SHistoryPage& page, STimedHistoryRecord record, bool select)
{
    SHistoryUnit* unit = page.Unit();
    if (!unit || !unit->present)
        return {};
    // Compares by day, then start, then end: day 2 from 08:00 to 10:00 comes before day 2 from
    // 08:00 to 12:00.
    const auto key = [](const STimedHistoryRecord& r) { return std::tie(r.day, r.start, r.end); };
    return MergeRecord(
        unit->timed, std::move(record), page.timedRow, select,
        [&](const STimedHistoryRecord& a, const STimedHistoryRecord& b) { return key(a) == key(b); },
        [&](const STimedHistoryRecord& a, const STimedHistoryRecord& b) { return key(a) < key(b); });
}

SMergeResult MergeTriggeredRecord(SHistoryPage& page, STriggeredHistoryRecord record, bool select)
{
    SHistoryUnit* unit = page.Unit();
    if (!unit || !unit->present)
        return {};
    return MergeRecord(
        unit->triggered, std::move(record), page.triggeredRow, select,
        [](const STriggeredHistoryRecord& a, const STriggeredHistoryRecord& b) {
            return std::tie(a.card, a.input, a.active, a.preStore, a.minimumTime, a.postStore) ==
                   std::tie(b.card, b.input, b.active, b.preStore, b.minimumTime, b.postStore);
        },
        [](const STriggeredHistoryRecord& a, const STriggeredHistoryRecord& b) {
            // Times and level take no part in the order, so records of one card and input rank as
            // equal here.
            return std::tie(a.card, a.input) < std::tie(b.card, b.input);
        });
}

STimedHistoryRecord WholeDayRecord()
{
    STimedHistoryRecord record;
    record.day = 9;
    record.end = CDateTimeSpan(0, 23, 59, 0);
    record.cameras = {0};
    return record;
}

void LoadHistoryPage(const CSystemData& system, SHistoryPage& page)
{
    page = SHistoryPage();
    for (int u = 0; u < system.GetUnitCount(); ++u) {
        SHistoryUnit unit;
        if (const CHistoryRecordData* data = system.GetHistoryRecordData(u)) {
            unit.present = true;
            unit.timed = data->TimedRecords();
            unit.triggered = data->TriggeredRecords();
        }
        // Units without a schedule get an entry too, so that an index in units is the unit number.
        page.units.push_back(std::move(unit));
    }
}

bool SaveHistoryPage(CSystemData& system, const SHistoryPage& page, std::vector<SSaveFailure>& failures,
                     std::vector<int>& skipped)
{
    // The list may already hold entries from the caller; only growth here makes the result false.
    const size_t before = failures.size();
    for (size_t i = 0; i < page.units.size(); ++i) {
        const int u = static_cast<int>(i);
        CHistoryRecordData* data = system.GetHistoryRecordData(u);
        // A unit that gained its schedule object after the load is passed over, or its records
        // would be replaced by empty lists.
        if (!data || !page.units[i].present)
            continue;
        CCommandProcessor* client = system.GetCommandProcessor(u);
        // This test comes before RemoveAll, so a skipped unit keeps its records.
        if (client && client->GetCommandVersion(kHistoryRecordingCommand) <= 0) {
            skipped.push_back(u);
            continue;
        }
        data->RemoveAll();
        for (const STimedHistoryRecord& r : page.units[i].timed)
            data->AddTimedRecord(r.day, r.start, r.end, r.cameras);
        for (const STriggeredHistoryRecord& r : page.units[i].triggered)
            data->AddTriggeredRecord(r.card, r.input, r.active, r.preStore, r.minimumTime, r.postStore, r.cameras);
        if (!system.SaveHistoryRecording(u))
            failures.push_back({u, "the unit refused the history-recording schedule"});
    }
    return failures.size() == before;
}
