#pragma once

#include "platform/DateTimeSpan.h"

#include <cstdint>
#include <string>
#include <vector>

// The recording records as the unit's configuration commands carry them.
// The unit object's record lists hold these and keep them in order; the
// commands read and send them in list order.

// Record these cameras on these days between these times of day. Day codes:
// 0 to 6 Sunday to Saturday, 7 weekdays, 8 weekends, 9 every day. Camera 0
// stands for all cameras.
struct STimedHistoryRecord {
    int day = 0;
    CDateTimeSpan start;
    CDateTimeSpan end;
    std::vector<uint32_t> cameras;

    bool operator==(const STimedHistoryRecord&) const = default;
};

// Record these cameras around the firing of an input of a card.
struct STriggeredHistoryRecord {
    int card = 0;
    int input = 0;
    uint8_t active = 0; // non-zero: the input is active high
    CDateTimeSpan preStore;
    CDateTimeSpan minimumTime;
    CDateTimeSpan postStore;
    std::vector<uint32_t> cameras;

    bool operator==(const STriggeredHistoryRecord&) const = default;
};

// One alarm-recording record: an alarm sequence for one input of a card.
struct SAlarmRecord {
    bool enabled = false;
    std::string name;
    int card = 0;
    int input = 0;
    uint8_t active = 0;
    CDateTimeSpan preStore;
    CDateTimeSpan minimumTime;
    CDateTimeSpan maximumTime;
    CDateTimeSpan postStore;
    uint8_t dialBack = 0;
    int videoOutCamera = 0; // 0 for none
    std::vector<uint32_t> cameras;

    bool operator==(const SAlarmRecord&) const = default;
};

// One entry of the unit's alarm-trigger list. Entries are kept ordered by
// the second and then the third value; only their number is used.
struct SAlarmTrigger {
    int firstValue = 0;
    int secondValue = 0;
    int thirdValue = 0;
    CDateTimeSpan firstSpan;  // minutes and seconds
    CDateTimeSpan secondSpan; // hours, minutes and seconds
    CDateTimeSpan thirdSpan;  // hours, minutes and seconds
    CDateTimeSpan fourthSpan; // minutes and seconds
    int furtherValue = 0;
    std::vector<uint32_t> values;

    bool operator==(const SAlarmTrigger&) const = default;
};
