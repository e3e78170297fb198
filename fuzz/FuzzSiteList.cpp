// libFuzzer entry for the site list reader: whatever the bytes, the list
// read holds only what its file can hold (units within the bound, ports 1 to
// 65535), a list that is not read whole says why, and writing the list and
// reading that back gives the same sites and text.
#include "FuzzRequire.h"

#include "site/SiteListData.h"

#include <string>

namespace {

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
        Require(site.units.size() <= CSiteListData::kMaxUnits);
        for (const CSiteListData::SUnit& unit : site.units)
            Require(unit.port >= 1 && unit.port <= 65535);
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
        Require(a.units.size() == b.units.size());
        for (size_t u = 0; u < a.units.size(); ++u)
            Require(a.units[u].address == b.units[u].address && a.units[u].port == b.units[u].port &&
                    a.units[u].enabled == b.units[u].enabled);
    }
    Require(Written(again) == written);
    return 0;
}
