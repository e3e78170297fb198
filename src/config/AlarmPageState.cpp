/*
 * Keeps each unit's alarm-recording records as a local list that the page edits and then writes
 * back whole. LoadAlarmPage copies the lists out of the site model, MergeAlarmRecord works on the
 * unit chosen by SelectAlarmUnit, and SaveAlarmPage replaces the model's lists before asking for
 * them to be sent. Units stay at their site index even without a record object, so indexes match
 * on both sides.
 */
#include "config/AlarmPageState.h"

#include "protocol/CommandCodes.h"
#include "protocol/CommandProcessor.h"
#include "site/records/AlarmRecordData.h"
#include "site/model/SystemData.h"

#include <tuple>

namespace {

// The tuple holds references into r, so it must not outlive the record.
auto AllButCameras(const SAlarmRecord& r)
{
    return std::tie(r.enabled, r.name, r.card, r.input, r.active, r.preStore, r.minimumTime, r.maximumTime, r.postStore,
                    r.dialBack, r.videoOutCamera);
}

} // namespace

SAlarmUnit* SAlarmPage::Unit()
{
    return unit >= 0 && static_cast<size_t>(unit) < units.size() ? &units[static_cast<size_t>(unit)] : nullptr;
}

const SAlarmUnit* SAlarmPage::Unit() const
{
    return const_cast<SAlarmPage*>(this)->Unit();
}

void SelectAlarmUnit(SAlarmPage& page, int unit)
{
    page.unit = unit >= 0 && static_cast<size_t>(unit) < page.units.size() ? unit : -1;
    // The row belonged to the previous unit's list and would point at an unrelated record in the
    // new one.
    page.row = -1;
}

SMergeResult MergeAlarmRecord(SAlarmPage& page, SAlarmRecord record, bool select)
{
    SAlarmUnit* unit = page.Unit();
    if (!unit || !unit->present)
        return {};
    // Cut before merging, because an uncut name would never equal the cut name of a record already
    // in the list.
    if (record.name.size() > static_cast<size_t>(kMaxAlarmRecordName))
        record.name.resize(static_cast<size_t>(kMaxAlarmRecordName));
    return MergeRecord(
        unit->records, std::move(record), page.row, select,
        [](const SAlarmRecord& a, const SAlarmRecord& b) { return AllButCameras(a) == AllButCameras(b); },
        [](const SAlarmRecord& a, const SAlarmRecord& b) {
            // The card decides first and the input only within a card: card 1 input 9 comes before
            // card 2 input 1.
            return std::tie(a.card, a.input) < std::tie(b.card, b.input);
        });
}

void LoadAlarmPage(const CSystemData& system, SAlarmPage& page)
{
    page = SAlarmPage();
    for (int u = 0; u < system.GetUnitCount(); ++u) {
        SAlarmUnit unit;
        if (const CAlarmRecordData* data = system.GetAlarmRecordData(u)) {
            unit.present = true;
            unit.records = data->Records();
        }
        page.units.push_back(std::move(unit));
    }
}

bool SaveAlarmPage(CSystemData& system, const SAlarmPage& page, std::vector<SSaveFailure>& failures,
                   std::vector<int>& skipped)
{
    const size_t before = failures.size();
    for (size_t i = 0; i < page.units.size(); ++i) {
        const int u = static_cast<int>(i);
        CAlarmRecordData* data = system.GetAlarmRecordData(u);
        if (!data || !page.units[i].present)
            continue;
        CCommandProcessor* client = system.GetCommandProcessor(u);
        // Only a client that reports no version of the command causes a skip; a unit without a
        // client goes on to the save call.
        if (client && client->GetCommandVersion(kSetAlarmRecordingCommand) <= 0) {
            skipped.push_back(u);
            continue;
        }
        // SaveAlarmRecording gets only the unit number, so the model must hold the new records
        // first. They stay there even when the unit refuses them.
        data->RemoveAll();
        for (const SAlarmRecord& r : page.units[i].records)
            data->AddRecord(r.enabled, r.name, r.card, r.input, r.active, r.preStore, r.minimumTime, r.maximumTime,
                            r.postStore, r.dialBack, r.videoOutCamera, r.cameras);
        if (!system.SaveAlarmRecording(u))
            failures.push_back({u, "the unit refused the alarm-recording records"});
    }
    return failures.size() == before;
}
