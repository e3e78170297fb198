/*
 * Answers look-ups for the current site by asking the source for the list on each call, then the
 * list for its current site. Without a list, an endpoint look-up fails with a reason, while user
 * name and password come back empty. The call-back address and port do not involve the list: each
 * call reads both from the settings store and returns one.
 */
#include "site/sitelist/SiteUnitDirectory.h"

#include "site/settings/Registry.h"
#include "site/sitelist/SiteListData.h"

CSiteUnitDirectory::CSiteUnitDirectory(SiteListSource source)
    : m_source(std::move(source))
{
}

bool CSiteUnitDirectory::GetUnitEndpoint(int unitIndex, Endpoint& endpoint, std::string& reason)
{
    CSiteListData* list = m_source ? m_source() : nullptr;
    if (!list) {
        reason = "No site list.";
        return false;
    }
    uint32_t address = 0;
    uint32_t port = 0;
    bool enabled = false;
    bool viaRelay = false;
    if (!list->GetUnitEndpoint(list->GetCurrentSite(), unitIndex, address, port, enabled, viaRelay, &reason))
        return false;
    // The list gives 32 bits: unchecked, the cast below would turn 65536 into 0. A failed look-up
    // leaves endpoint untouched.
    if (port < 1 || port > 65535) {
        reason = "The unit's port is not a valid port number.";
        return false;
    }
    endpoint.address = address;
    endpoint.port = static_cast<uint16_t>(port);
    endpoint.enabled = enabled;
    endpoint.viaRelay = viaRelay;
    return true;
}

std::string CSiteUnitDirectory::GetUserName()
{
    std::string name;
    if (CSiteListData* list = m_source ? m_source() : nullptr)
        list->GetUserName(list->GetCurrentSite(), name);
    return name;
}

std::string CSiteUnitDirectory::GetPassword()
{
    std::string password;
    if (CSiteListData* list = m_source ? m_source() : nullptr)
        list->GetPassword(list->GetCurrentSite(), password);
    return password;
}

uint32_t CSiteUnitDirectory::CallBackAddress()
{
    uint32_t address = 0;
    uint32_t port = 0;
    CRegistry().ReadCallBack(address, port);
    return address;
}

uint16_t CSiteUnitDirectory::CallBackPort()
{
    uint32_t address = 0;
    uint32_t port = 0;
    CRegistry().ReadCallBack(address, port);
    // A port outside the range, such as 0 or 70000, gives 5210.
    return port >= 1 && port <= 65535 ? static_cast<uint16_t>(port) : 5210;
}
