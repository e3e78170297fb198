#pragma once

#include "platform/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the history request form hands to the main view, and what the main
// view keeps of its last request.
struct SHistoryRequest {
    // The transaction search of the register and access-control tracks.
    bool bSearchText = false;
    std::vector<std::string> SearchWords;
    std::vector<uint32_t> SearchConnectors;
    bool bIgnoreCase = true;

    bool bTimeTrack = true; // hours of operation
    CDateTime Start;
    bool bEndTime = true; // End applies, else Start + DurationMs
    CDateTime End;
    int DurationMs = 1000;
    int FrequencyMs = 0;
    bool bFrequency = false;
    int Unit = -1;
    int Card = -1;
    int Channel = -1;
    int Camera = -1; // 1-based
    int TrackData = 0;
    int TrackKind = -1; // 0 alarm, 1 hours of operation, 2 register, 3 motion, 4 police, 5 access control
    int EveryXth = 1;
};

// How one download of the history worker ended.
struct SHistoryDownloadResult {
    // The unit or the link failed before the whole interval arrived: the
    // frames in the movie, if any, are partial.
    bool failed = false;
    int frames = 0;         // in the movie
    uint32_t announced = 0; // images the unit announced for the passes asked
};

// Card x 100 + channel x 10 + camera.
inline int RequestCameraCode(const SHistoryRequest& request)
{
    return request.Card * 100 + request.Channel * 10 + request.Camera;
}

// The end of the interval a request covers: End in End Time mode, else
// Start plus the duration in whole seconds.
CDateTime RequestEnd(const SHistoryRequest& request);

// The interval between images asked of the unit: the frequency less 20 ms
// when it is ticked (never below 0), else 0.
int RequestInterval(const SHistoryRequest& request);

// The start of a follow-up pass: 10 ms after the unit's restart time, the
// seconds carried when the milliseconds reach 1000.
void RestartStart(const CDateTime& restart, int restartMilliseconds, CDateTime& start, int& milliseconds);

// A command-line history start "YYYYMMDDhhmmss": the date-time when every
// part is there and in range (year 2000 to 2050), else none.
std::optional<CDateTime> ParseCommandLineStart(const std::string& text);

// The date of day with the time of day of time.
CDateTime OnDay(const CDateTime& day, const CDateTime& time);
