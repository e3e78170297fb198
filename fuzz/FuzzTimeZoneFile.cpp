// libFuzzer entry for the time-zone file reader: whatever the bytes, the
// parse ends with a list whose names and ids pair up, sorted by name without
// case, no line break inside an entry and no TAB inside a name; a loaded
// list holds at least one zone and at most the bound.
#include "FuzzRequire.h"

#include "platform/NoCase.h"
#include "site/settings/TimeZoneFile.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string contents(reinterpret_cast<const char*>(data), size);
    STimeZoneList list;
    std::string error;
    const bool loaded = ParseTimeZoneFile(contents, list, error);
    Require(list.names.size() == list.ids.size());
    Require(loaded ? list.Count() >= 1 && list.Count() <= kMaxTimeZones : list.Count() == 0 && !error.empty());
    for (size_t i = 0; i < list.Count(); ++i) {
        Require(list.names[i].find_first_of("\t\n") == std::string::npos);
        Require(list.ids[i].find('\n') == std::string::npos);
        Require(i == 0 || CompareNoCase(list.names[i - 1], list.names[i]) <= 0);
    }
    return 0;
}
