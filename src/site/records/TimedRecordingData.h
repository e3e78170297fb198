#pragma once

#include "platform/DateTime.h"

#include <cstdint>
#include <vector>

// A unit's weekly timed recordings, kept ordered by (day, start). Times are
// seconds since 1970; only their time of day is shown.
class CTimedRecordingData {
public:
    struct STimeRecord {
        int day = 0; // 0 Sunday to 6 Saturday
        int64_t start = 0;
        int64_t end = 0;
        bool cameras[4] = {false, false, false, false};

        bool operator==(const STimeRecord&) const = default;
    };

    int InsertRecord(int day, int64_t start, int64_t end, bool camera1, bool camera2, bool camera3, bool camera4);
    // start and end as local date-time values.
    int AddRecord(int day, const CDateTime& start, const CDateTime& end, bool camera1, bool camera2, bool camera3,
                  bool camera4);
    bool GetRecord(int index, STimeRecord& record) const;
    // As GetRecord, with start and end as local date-time values.
    bool GetRecordOleTimes(int index, int& day, CDateTime& start, CDateTime& end, bool cameras[4]) const;
    bool DeleteRecord(int index);
    void CopyFrom(const CTimedRecordingData& other);

    const std::vector<STimeRecord>& Records() const { return m_records; }

    // Local date-time and seconds since 1970, the way the system's clock
    // converts them.
    static int64_t ToTimeValue(const CDateTime& local);
    static CDateTime FromTimeValue(int64_t seconds);

private:
    std::vector<STimeRecord> m_records;
};
