#pragma once

#include "viewcore/rules/FileNamePart.h"

#include "platform/DateTime.h"

#include <functional>
#include <string>
#include <vector>

// What the save-history form hands to the main view.
struct SSaveHistoryRequest {
    bool bTimeTrack = true;
    CDateTime Start;
    CDateTime End;
    int FileDurationSec = 0;
    int FrequencyMs = 0;
    bool bFrequency = false;
    int TrackKind = 1;
    std::string DirectoryPattern;
    std::string Directory; // expanded; it exists
    int EveryXth = 25;
    std::vector<std::string> Cameras;
    bool bScanOnly = false;
    std::string AltName;    // expanded, empty when not used
    std::string AltCaption; // expanded, empty when not used
};

// The display-free rules of the save-history and police-history forms and
// of the downloads that write their files: the labels and placeholders of
// folder, name and caption patterns, the file names, the periods a request
// is cut into and the order and texts of the police event list.
namespace SaveHistory {

// Session kinds: item data is the text's string id. "Qualifying" (6403) is
// not offered.
inline constexpr int kSessionOther = 6406;
inline constexpr int kIncidentOther = 6454;
struct SKind {
    int id;
    const char* text;
};
inline constexpr SKind kSessionKinds[] = {{6400, "Test Day"},  {6401, "Meeting Ride"}, {6402, "Practice"},
                                          {6404, "Shoot Out"}, {6405, "Race"},         {6406, "Other"}};
inline constexpr SKind kIncidentKinds[] = {
    {6450, "Incident"}, {6451, "Crash"}, {6452, "Spin"}, {6453, "Roll Over"}, {6454, "Other"}};
inline constexpr int kMaxLabelNumber = 1000;
inline constexpr const char* kDefaultDirectory = "C:\\KelmView";
inline constexpr const char* kPoliceDirectory = "C:\\KelmView\\Police";
// The step entries of "Display Every Xth Image:" and the step when none is
// selected.
inline constexpr int kSteps[] = {1, 5, 10, 15, 20, 25, 30, 50, 100};
inline constexpr int kStepWhenNone = 25;

// The values the placeholders stand for.
struct SPlaceholders {
    std::string customer = "Customer";
    std::string site = "Site";
    std::string session = "Session";
    std::string incident = "Incident";
};

// "%%SESSION%%" (or "%%INCIDENT%%"): the kind's text, or for the "Other"
// kind the operator's own text when there is one, else fallback; " n"
// appended for a number above 0.
std::string LabelText(const SKind* kinds, int kindCount, int otherId, int kind, int number, const std::string& other,
                      const std::string& fallback);
std::string SessionText(int kind, int number, const std::string& other);
std::string IncidentText(int kind, int number, const std::string& other);

// Replaces "%%CUST%%", "%%SITE%%", "%%SESSION%%" and "%%INCIDENT%%" in one
// pass from the left: an inserted value is never searched again, so a name
// that holds a placeholder's text comes out as it stands.
std::string ExpandPlaceholders(const std::string& text, const SPlaceholders& values);

// "00:00" to "59:59" in seconds; -1 when the text is not of that form.
int ParseMinutesSeconds(const std::string& text);
// The step of the step box's text: an entry's number when the text is one
// of the entries, else kStepWhenNone.
int StepOfText(const std::string& text);
// The end of a save request: on the start's day, one day later when it is
// not after the start.
CDateTime RequestEndOnDay(const CDateTime& start, const CDateTime& endTime);

// The periods a save request is cut into: from start, periodSeconds each,
// while the period's start lies more than a second before end. The last
// period ends at its start plus the period even beyond end. None for a
// period under a second.
struct SPeriod {
    CDateTime start;
    CDateTime end;
};
std::vector<SPeriod> CutPeriods(const CDateTime& start, const CDateTime& end, int periodSeconds);

// "<folder>/<camera>-YYYYMMDD-hhmmss-hhmmss.mwf".
std::string PeriodFileName(const std::string& folder, const std::string& camera, const CDateTime& start,
                           const CDateTime& end);
// "<folder>/<name>.mwf", or when that exists "<folder>/<name>_1.mwf",
// "_2" ... counting on until a name is free: an existing file is never
// chosen.
std::string AlternateFileName(const std::string& folder, const std::string& name,
                              const std::function<bool(const std::string&)>& exists);
// The name a movie cut short is kept under: "<path>-partial.mwf" for
// "<path>.mwf", so that it never passes for the whole movie.
std::string PartialFileName(const std::string& path);
// "<folder>/YYYYMMDD-hhmmss-hhmmss-<camera>.mwf".
std::string PoliceFileName(const std::string& folder, const CDateTime& start, const CDateTime& end,
                           const std::string& camera);

// The police list's "Duration" text: "%dh " when whole hours are above 0,
// "%dm " (the minutes part) when whole minutes are above 0, then "%ds".
std::string DurationText(const CDateTime& start, const CDateTime& end);
// The police lists' "Other Triggers" text: the non-empty trigger texts after
// the first (the start trigger), joined by ", ".
std::string OtherTriggersText(const std::vector<std::string>& triggers);

// Where a police event goes in a list kept in order of start: going back
// from the last row, after the first row that starts earlier, or at an
// equal start after the row when its camera name is greater (byte order);
// first when no row qualifies.
struct SOrderKey {
    CDateTime start;
    std::string camera;
};
size_t PoliceInsertPosition(const std::vector<SOrderKey>& rows, const SOrderKey& event);

} // namespace SaveHistory
