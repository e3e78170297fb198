#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The time zones a Linux unit can be given, as the program's time-zone file
// ("TimeZone.DAT") lists them: display names and zone ids in list order, the
// names sorted without regard to case, equal names in file order.
//
// The file is text: a first line that contains kTimeZoneFileMarker anywhere
// (the version behind it is not read), then one zone per line, its display
// name, a TAB and its zone id (the rest of the line). Lines end in LF or
// CR LF; a line without a TAB is passed over.
struct STimeZoneList {
    std::vector<std::string> names;
    std::vector<std::string> ids;

    size_t Count() const { return names.size(); }
};

constexpr const char* kTimeZoneFileMarker = "KelmView Time Zone List File V";
// A file is read whole; larger files, or more zones, are refused.
constexpr size_t kMaxTimeZoneFileBytes = 1 << 20;
constexpr size_t kMaxTimeZones = 4096;

// Splits the line at its first separator into display name and zone id and
// inserts the pair after every entry whose name does not sort after it (no
// case). False, changing nothing, when the line holds no separator.
bool AddTimeZoneLine(STimeZoneList& list, const std::string& line, char separator = '\t');

// Reads the file's contents into the emptied list. True when the list was
// loaded: the marker stands in the first line and a later line held a TAB.
// Otherwise false with the reason in error, and the list empty.
bool ParseTimeZoneFile(const std::string& contents, STimeZoneList& list, std::string& error);
// The same from a file, opened as the parameter file is (ReadRegularFile):
// a missing, unreadable or too large file, or one that is no regular file
// (a FIFO in its place), is refused, and the log tells why.
bool ReadTimeZoneFile(const std::string& path, STimeZoneList& list, std::string& error);
// Where the program keeps a file of that name: its own folder (the data root).
std::string TimeZoneFilePath(const std::string& fileName);
