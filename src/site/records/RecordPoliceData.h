#pragma once

#include "site/records/EventDay.h"
#include "site/records/EventDayList.h"

#include <cstdint>
#include <string>
#include <vector>

// The police event days of one camera (card, channel, camera) of a unit in
// police mode: the dates with their counts, and per fetched event its start,
// end, trigger codes and when a client last downloaded it.
struct SPoliceDay : SEventDay {
    std::vector<std::vector<uint32_t>> triggerCodes; // the first started the event
    std::vector<CDateTime> lastDownloaded;           // invalid: never

    void ClearEvents()
    {
        SEventDay::ClearEvents();
        triggerCodes.clear();
        lastDownloaded.clear();
    }
    void TakeEvents(SPoliceDay& fetched)
    {
        triggerCodes = std::move(fetched.triggerCodes);
        lastDownloaded = std::move(fetched.lastDownloaded);
        SEventDay::TakeEvents(fetched);
    }
};

class CRecordPoliceData : public CEventDayList<SPoliceDay> {
public:
    using SDayData = SPoliceDay;

    CRecordPoliceData(int unitIndex, int card, int channel, int camera);

    // Asks a unit in police mode for its event days and merges them; true
    // without asking for a unit in another mode.
    bool LoadDays();
    bool LoadDayEvents(int dayIndex, QWidget* parent, bool force);
    int GetEventCount(int dayIndex) const;
    bool GetEvent(int dayIndex, int eventIndex, CDateTime& start, CDateTime& end, std::vector<uint32_t>& triggerCodes,
                  CDateTime& lastDownloaded) const;
    bool GetEventTexts(int dayIndex, int eventIndex, CDateTime& start, CDateTime& end,
                       std::vector<std::string>& triggerTexts, CDateTime& lastDownloaded) const;
    // Marks every event with that start as downloaded, here and on the unit;
    // the result of the last request to the unit, false when none was sent.
    bool SetEventDownloaded(const CDateTime& start, const CDateTime& downloaded);

    // The text of a trigger code; the first code of an event shows "None"
    // for a code it does not know, a later one nothing.
    static std::string TriggerText(uint32_t code, bool first);

    int UnitIndex() const { return m_unitIndex; }
    int Card() const { return m_card; }
    int Channel() const { return m_channel; }
    int Camera() const { return m_camera; }

private:
    const int m_unitIndex;
    const int m_card;
    const int m_channel;
    const int m_camera;
};
