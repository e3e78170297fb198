// libFuzzer entry for the AUTOPORT.CFG reader: whatever the bytes, a text
// is either refused with a reason and no ports, or its ports are names the
// file can hold, and writing them gives a text that reads back as the same
// ports.
#include "FuzzRequire.h"

#include "site/automation/AutoPortFile.h"
#include "site/automation/AutomationText.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<SPortData> ports;
    std::string error;
    if (!ParsePortFile(text, ports, error)) {
        Require(ports.empty() && !error.empty());
        return 0;
    }
    std::string written;
    for (const SPortData& port : ports) {
        Require(IsStorableAutomationName(port.name));
        written += FormatPortLine(port);
    }
    std::vector<SPortData> again;
    Require(ParsePortFile(written, again, error));
    Require(again == ports);
    return 0;
}
