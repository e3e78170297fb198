// libFuzzer entry for the site list reader: whatever the bytes, the list
// read holds only what its file can hold (units within the bound, ports 1 to
// 65535), a list that is not read whole says why, and writing the list and
// reading that back gives the same sites and text.
#include "FuzzRequire.h"

#include "site/sitelist/SiteListData.h"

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
        Require(list.GetUnitCount(i) >= 0 && static_cast<size_t>(list.GetUnitCount(i)) <= CSiteListData::kMaxUnits);
        for (int u = 0; u < list.GetUnitCount(i); ++u) {
            std::string address;
            uint32_t port = 0;
            bool enabled = false;
            Require(list.GetUnitAddress(i, u, address, port, enabled) && port >= 1 && port <= 65535);
        }
    }

    const std::string written = Written(list);
    CSiteListData again;
    Require(again.ReadList(written) && again.GetLoadProblem().empty());
    Require(again.GetSiteCount() == list.GetSiteCount());
    using Getter = bool (CSiteListData::*)(int, std::string&) const;
    for (int i = 0; i < list.GetSiteCount(); ++i) {
        for (const Getter get : {&CSiteListData::GetCustomer, &CSiteListData::GetAddress, &CSiteListData::GetUserName,
                                 &CSiteListData::GetPassword}) {
            std::string a, b;
            Require((list.*get)(i, a) && (again.*get)(i, b) && a == b);
        }
        std::string siteA, siteB;
        Require(list.GetSite(i, siteA) && again.GetSite(i, siteB) && siteA == siteB);
        Require(list.GetUnitCount(i) == again.GetUnitCount(i));
        for (int u = 0; u < list.GetUnitCount(i); ++u) {
            std::string addressA, addressB;
            uint32_t portA = 0, portB = 0;
            bool enabledA = false, enabledB = false;
            list.GetUnitAddress(i, u, addressA, portA, enabledA);
            again.GetUnitAddress(i, u, addressB, portB, enabledB);
            Require(addressA == addressB && portA == portB && enabledA == enabledB);
        }
    }
    Require(Written(again) == written);
    return 0;
}
