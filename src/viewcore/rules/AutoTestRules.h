#pragma once

#include "viewcore/rules/FileNamePart.h"

#include "platform/DateTime.h"
#include "platform/DateTimeSpan.h"

#include <cstdint>
#include <string>

// The rules of the auto test that need neither a unit nor a window.

// The time of the history image saved per camera: today's date at the
// configured time; a time on a quarter hour exactly gets 10 seconds more
// (addedSeconds set), away from the moment the units restart their capture;
// a time still to come today is taken from yesterday.
CDateTime AutoTestImageTime(const CDateTime& now, int hour, int minute, int second, bool& addedSeconds);

// The folder of the day under base (which must exist): "YYYY-MM-DD", else
// the first of "YYYY-MM-DD-02" to "-99" that does not exist and can be made;
// "-99" is taken when it exists already. false, with folder empty, when
// none could be made.
bool ChooseAutoTestFolder(const std::string& base, const CDateTime& today, std::string& folder);

// "Time difference = -01:02:03": offset is the computer's time minus the
// unit's, "-" when the unit is behind.
std::string FormatClockDifference(const CDateTimeSpan& offset);

// The unit's clock against the computer's time in the unit's zone (computer
// minus unit), from the clock offset measured against the computer's local
// time, the computer's bias (universal minus local time) and the unit's zone
// (local minus universal time): a right clock in another zone is 0.
CDateTimeSpan UnitClockDifference(const CDateTimeSpan& clockOffset, const CDateTimeSpan& localBias,
                                  const CDateTimeSpan& zoneOffset);

// Whether "Set Time" sets the clock: a difference beyond the reading's own
// grain (both clocks are read in whole seconds, one across the link).
bool ClockNeedsSetting(const CDateTimeSpan& difference);

// One drive's line; error for too little room (below 50 MB, or below 20 free
// files on a unit that counts them) and for a drive reporting a size of 0,
// whose use cannot be told. systemNumber 0: a site of one unit.
struct SDriveLine {
    std::string text;
    bool error = false;
};
SDriveLine FormatDriveLine(bool windowsCE, int systemNumber, uint32_t drive, uint64_t sizeMb, uint64_t freeMb,
                           uint64_t freeFiles);

// "<folder>/<customer> - <site> - <camera> - YYYYMMDD - HHMMSS.jpg"; false
// when the customer, site or camera name is not a plain name part.
bool AutoTestImagePath(const std::string& folder, const std::string& customer, const std::string& site,
                       const std::string& camera, const CDateTime& time, std::string& path);

// A line of the auto-test log: the time as "%d/%m/%Y %H:%M:%S " when timed,
// else as many blanks; "ERROR" or five blanks; a blank; the message.
std::string FormatAutoTestLine(bool timed, bool error, const std::string& message, const CDateTime& now);
