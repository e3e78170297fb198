/*
 * Keeps one camera's police days and events: LoadDays merges dates and counts, LoadDayEvents fills
 * one day's parallel lists, and the getters read them by day and event index. No client pointer is
 * stored; requests look it up through the provider in force. Stored days are read through ReadDay
 * and changed through ForEachDay, so work on them happens inside the functions handed to those
 * two.
 */
#include "site/records/RecordPoliceData.h"

#include "protocol/CommandProcessor.h"
#include "site/comms/UnitProcessorProvider.h"

namespace {

constexpr int kPoliceMode = 3;
const char* const kPoliceLoadingText = "Loading Police Times for the selected day.\r\nPlease Wait...";

// Null stands for two cases alike: no provider installed, or a provider without a client for this
// unit.
CCommandProcessor* UnitClient(int unitIndex)
{
    IUnitProcessorProvider* provider = IUnitProcessorProvider::Current();
    return provider ? provider->GetCommandProcessor(unitIndex) : nullptr;
}

} // namespace

CRecordPoliceData::CRecordPoliceData(int unitIndex, int card, int channel, int camera)
    : m_unitIndex(unitIndex)
    , m_card(card)
    , m_channel(channel)
    , m_camera(camera)
{
}

bool CRecordPoliceData::LoadDays()
{
    IUnitProcessorProvider* provider = IUnitProcessorProvider::Current();
    if (!provider)
        return false;
    CCommandProcessor* processor = provider->GetCommandProcessor(m_unitIndex);
    if (!processor)
        return false;
    // Another mode is not a failure: the days already held stay and the result is true. The client
    // is tested earlier, so a unit without one gives false in whatever mode it is.
    if (provider->GetSystemMode(m_unitIndex) != kPoliceMode)
        return true;
    std::vector<CDateTime> dates;
    std::vector<uint32_t> counts;
    if (!processor->GetPoliceDays(m_card, m_channel, m_camera, dates, counts))
        return false;
    MergeDays(dates, counts);
    return true;
}

bool CRecordPoliceData::LoadDayEvents(int dayIndex, QWidget* parent, bool force)
{
    // The lambda fills the separate day it is handed, not the stored one, and looks up the client
    // only when it runs.
    return FetchDay(dayIndex, parent, force, kPoliceLoadingText, [this](const CDateTime& day, SPoliceDay& fetched) {
        CCommandProcessor* processor = UnitClient(m_unitIndex);
        return processor && processor->GetPoliceEvents(m_card, m_channel, m_camera, day, fetched.starts, fetched.ends,
                                                       fetched.triggerCodes, fetched.lastDownloaded);
    });
}

int CRecordPoliceData::GetEventCount(int dayIndex) const
{
    // Stays 0 when ReadDay does not run the function.
    int count = 0;
    ReadDay(dayIndex, [&](const SPoliceDay& day) {
        count = static_cast<int>(day.starts.size());
        return true;
    });
    return count;
}

bool CRecordPoliceData::GetEvent(int dayIndex, int eventIndex, CDateTime& start, CDateTime& end,
                                 std::vector<uint32_t>& triggerCodes, CDateTime& lastDownloaded) const
{
    return ReadDay(dayIndex, [&](const SPoliceDay& day) {
        if (eventIndex < 0 || static_cast<size_t>(eventIndex) >= day.starts.size())
            return false;
        const auto i = static_cast<size_t>(eventIndex);
        // The fetch fills the four lists in parallel.
        if (i >= day.ends.size() || i >= day.triggerCodes.size() || i >= day.lastDownloaded.size())
            return false;
        // The outputs are written only after all index checks, so a false result leaves the
        // caller's values untouched.
        start = day.starts[i];
        end = day.ends[i];
        triggerCodes = day.triggerCodes[i];
        lastDownloaded = day.lastDownloaded[i];
        return true;
    });
}

std::string CRecordPoliceData::TriggerText(uint32_t code, bool first)
{
    // Codes 1 to 5 index this table directly and entry 0 is the fallback, so the range test below
    // must change with it. Code 3 gives "Lights", 7 gives "Trigger 7"; 20 gives "None" as first
    // code and an empty text later.
    static const char* const kNames[] = {"None", "Button", "Siren", "Lights", "Switch", "Radar"};
    if (code >= 1 && code <= 5)
        return kNames[code];
    if (code >= 6 && code <= 14)
        return "Trigger " + std::to_string(code);
    if (code == 15)
        return "Manual Stop";
    return first ? kNames[0] : std::string();
}

bool CRecordPoliceData::GetEventTexts(int dayIndex, int eventIndex, CDateTime& start, CDateTime& end,
                                      std::vector<std::string>& triggerTexts, CDateTime& lastDownloaded) const
{
    triggerTexts.clear();
    std::vector<uint32_t> codes;
    if (!GetEvent(dayIndex, eventIndex, start, end, codes, lastDownloaded))
        return false;
    // One text is added per code, empty ones included, so both lists share their indexes: codes 2
    // and 0 give "Siren" and an empty text.
    for (size_t i = 0; i < codes.size(); ++i)
        triggerTexts.push_back(TriggerText(codes[i], i == 0));
    return true;
}

bool CRecordPoliceData::SetEventDownloaded(const CDateTime& start, const CDateTime& downloaded)
{
    // Marked here under the lock first; the unit is told afterwards, with
    // no lock held, once per event marked.
    int marked = 0;
    ForEachDay([&](SPoliceDay& day) {
        for (size_t i = 0; i < day.starts.size() && i < day.lastDownloaded.size(); ++i)
            if (day.starts[i] == start) {
                day.lastDownloaded[i] = downloaded;
                ++marked;
            }
    });
    // With two events marked, two requests go out and the second one's result counts. Losing the
    // client in between ends the loop with the first result. The local marks stay even when the
    // unit refuses.
    bool result = false;
    for (int i = 0; i < marked; ++i) {
        CCommandProcessor* processor = UnitClient(m_unitIndex);
        if (!processor)
            break;
        result = processor->SetPoliceEventDownloaded(m_card, m_channel, m_camera, start, downloaded);
    }
    return result;
}
