/*
 * Loads time-zone names and ids into a sorted STimeZoneList, where ids[i] belongs to names[i].
 * ReadTimeZoneFile reads the whole file and hands the text to ParseTimeZoneFile, which checks the
 * first line and gathers the pairs aside before it fills the list. AddTimeZoneLine instead inserts
 * a single line into a list already in order. Both split lines and compare names with the same
 * helpers, so they arrive at the same order.
 */
#include "site/settings/TimeZoneFile.h"

#include "platform/AppLog.h"
#include "platform/DataRoot.h"
#include "platform/NoCase.h"
#include "platform/WholeFile.h"

#include <algorithm>

namespace {

// The next line from at, without its LF or CR LF; false at the end.
bool NextLine(const std::string& text, size_t& at, std::string& line)
{
    if (at >= text.size())
        return false;
    size_t end = text.find('\n', at);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos)
        end = text.size();
    // A CR is dropped only when an LF follows it: "a\r\n" gives "a", while a CR that ends the text
    // without an LF stays in the line.
    if (end > at && text[end - 1] == '\r' && end < text.size())
        --end;
    line.assign(text, at, end - at);
    at = next;
    return true;
}

bool LessNoCase(const std::string& a, const std::string& b)
{
    return CompareNoCase(a, b) < 0;
}

bool SplitZoneLine(const std::string& line, char separator, std::string& name, std::string& id)
{
    const size_t tab = line.find(separator);
    if (tab == std::string::npos)
        return false;
    name = line.substr(0, tab);
    id = line.substr(tab + 1);
    return true;
}

} // namespace

bool AddTimeZoneLine(STimeZoneList& list, const std::string& line, char separator)
{
    std::string name, id;
    if (!SplitZoneLine(line, separator, name, id))
        return false;
    // upper_bound needs names already sorted by LessNoCase and lands behind equal names, so these
    // keep their order of arrival.
    const auto position = std::upper_bound(list.names.begin(), list.names.end(), name, LessNoCase);
    // The ids go first, because inserting into names would invalidate position.
    list.ids.insert(list.ids.begin() + (position - list.names.begin()), std::move(id));
    list.names.insert(position, std::move(name));
    return true;
}

// As AddTimeZoneLine line by line, with one stable sort at the end.
bool ParseTimeZoneFile(const std::string& contents, STimeZoneList& list, std::string& error)
{
    list = STimeZoneList();
    size_t at = 0;
    std::string line;
    if (!NextLine(contents, at, line) || line.find(kTimeZoneFileMarker) == std::string::npos) {
        error = std::string("its first line lacks \"") + kTimeZoneFileMarker + "\"";
        return false;
    }
    std::vector<std::pair<std::string, std::string>> zones;
    std::string name, id;
    while (NextLine(contents, at, line)) {
        if (!SplitZoneLine(line, '\t', name, id))
            continue;
        // Checked before adding, so 4096 zones pass and one more is refused; lines without a TAB
        // do not count.
        if (zones.size() == kMaxTimeZones) {
            error = "it lists more than " + std::to_string(kMaxTimeZones) + " zones";
            return false;
        }
        zones.emplace_back(std::move(name), std::move(id));
    }
    if (zones.empty()) {
        error = "it lists no zone (a line of name, TAB, zone id)";
        return false;
    }
    std::stable_sort(zones.begin(), zones.end(),
                     [](const auto& a, const auto& b) { return LessNoCase(a.first, b.first); });
    for (auto& [zoneName, zoneId] : zones) {
        list.names.push_back(std::move(zoneName));
        list.ids.push_back(std::move(zoneId));
    }
    return true;
}

bool ReadTimeZoneFile(const std::string& path, STimeZoneList& list, std::string& error)
{
    list = STimeZoneList();
    std::string contents;
    const SFileRead read = ReadRegularFile(path, kMaxTimeZoneFileBytes, contents);
    // ParseTimeZoneFile sets error itself; a failed read takes the reader's reason instead.
    if (read.result == SFileRead::EResult::Read && ParseTimeZoneFile(contents, list, error))
        return true;
    if (read.result != SFileRead::EResult::Read)
        error = read.reason;
    WriteAppLog("The time-zone file " + path + " was not read: " + error + ".");
    return false;
}

std::string TimeZoneFilePath(const std::string& fileName)
{
    std::string folder = ProgramFolder();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + fileName;
}
