// libFuzzer entry for the QZD.CMD reader: whatever the bytes, a text is
// either refused with a reason and no records, or every record is one the
// file can hold, and writing them gives a text that reads back as the same
// records.
#include "FuzzRequire.h"

#include "site/automation/AutoDeviceFile.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<SAutoDeviceData> records;
    std::string error;
    if (!ParseDeviceFile(text, records, error)) {
        Require(records.empty() && !error.empty());
        return 0;
    }
    std::string written;
    for (const SAutoDeviceData& record : records) {
        Require(IsStorableDeviceRecord(record));
        const std::string line = FormatDeviceLine(record);
        Require(line.size() == static_cast<size_t>(std::atoi(line.substr(0, 3).c_str())));
        written += line;
    }
    std::vector<SAutoDeviceData> again;
    Require(ParseDeviceFile(written, again, error));
    Require(again == records);
    return 0;
}
