#pragma once

#include "platform/DateTime.h"

#include <cstdint>
#include <vector>

// One date of a motion, alarm or police day list: the number of events the
// unit reported for it and, once fetched, their start and end times.
struct SEventDay {
    CDateTime day;
    uint8_t flag = 0; // cleared whenever the count changes
    int count = 0;
    std::vector<CDateTime> starts; // ascending
    std::vector<CDateTime> ends;   // parallel to starts

    bool Loaded() const { return starts.size() == static_cast<size_t>(count); }
    void ClearEvents()
    {
        starts.clear();
        ends.clear();
    }
    // Takes the events of a fetch and counts them.
    void TakeEvents(SEventDay& fetched)
    {
        starts = std::move(fetched.starts);
        ends = std::move(fetched.ends);
        SetCount(static_cast<int>(starts.size()));
    }
    void SetCount(int value)
    {
        if (value != count)
            flag = 0;
        count = value;
    }
};
