// libFuzzer entry for the site list reader: whatever the bytes, the list
// read holds only what its file can hold (unit arrays of equal length within
// the bound, ports 1 to 65535), a list that is not read whole says why, and
// writing the list and reading that back gives the same sites and text.
#include "site/SiteListData.h"

#include <cstdlib>
#include <string>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

std::string Written(const CSiteListData& list)
{
    std::string text = "KelmView Site List File V1.05\r\n";
    std::string line;
    for (int i = 0; i < list.GetSiteCount(); ++i) {
        Require(list.FormatLine(list.GetSiteRecord(i), line));
        text += line;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CSiteListData list;
    const bool loaded = list.ReadList(bytes);
    Require(loaded || !list.GetLoadProblem().empty());
    for (int i = 0; i < list.GetSiteCount(); ++i) {
        const CSiteListData::SSiteData& site = *list.GetSiteRecord(i);
        Require(site.unitAddresses.size() <= CSiteListData::kMaxUnits);
        Require(site.unitPorts.size() == site.unitAddresses.size() &&
                site.unitEnabled.size() == site.unitAddresses.size());
        for (const uint32_t port : site.unitPorts)
            Require(port >= 1 && port <= 65535);
    }

    const std::string written = Written(list);
    CSiteListData again;
    Require(again.ReadList(written) && again.GetLoadProblem().empty());
    Require(again.GetSiteCount() == list.GetSiteCount());
    for (int i = 0; i < list.GetSiteCount(); ++i) {
        const CSiteListData::SSiteData& a = *list.GetSiteRecord(i);
        const CSiteListData::SSiteData& b = *again.GetSiteRecord(i);
        Require(a.customer == b.customer && a.site == b.site && a.address == b.address);
        Require(a.userName == b.userName && a.password == b.password);
        Require(a.unitAddresses == b.unitAddresses && a.unitPorts == b.unitPorts && a.unitEnabled == b.unitEnabled);
    }
    Require(Written(again) == written);
    return 0;
}
