// Discovery of a relay site's units through the relay service.
#include "site/comms/Comms.h"

#include "protocol/CommandProcessor.h"
#include "site/comms/CommsTexts.h"
#include "site/settings/Registry.h"
#include "site/sitelist/SiteListData.h"

#include <cstdio>

namespace {

constexpr uint32_t kPellorinDefaultPort = 5201;

} // namespace

// Tries the configured servers in order until one accepts the log-on and also knows the site; a
// server failing either step just leads to the next.
bool CComms::ConnectPellorin()
{
    std::string userName;
    std::string password;
    std::vector<uint32_t> servers;
    std::vector<uint32_t> ports;
    std::vector<bool> enabled;
    if (!CRegistry().ReadPellorinServers(userName, password, servers, ports, enabled) || userName.empty() ||
        password.empty() || servers.empty()) {
        ShowStatus(CommsText::kRelayNotConfigured);
        return false;
    }
    // Taken once, so the account lookup and the endpoints stored below concern the same site even
    // if the current one changes during the connects.
    const int site = m_currentSite;
    // The client is handed over only once it serves: a Disconnect from
    // another thread never meets one half set up.
    for (size_t i = 0; i < servers.size(); ++i) {
        // Each server gets a client of its own, which is destroyed at the end of the pass unless
        // it was handed over.
        auto relay = std::make_unique<CCommandProcessor>();
        // The lists may be shorter than the server list: a missing port falls back to the default,
        // while a missing enabled flag skips the server.
        const uint32_t port = i < ports.size() ? ports[i] : kPellorinDefaultPort;
        // The range check must come before the cast to 16 bits, where 65537 would turn into port
        // 1.
        if (i < enabled.size() && enabled[i] && port >= 1 && port <= 65535) {
            char text[64];
            std::snprintf(text, sizeof text, CommsText::kConnectingRelayServer, static_cast<int>(i + 1));
            ShowStatus(text);
            if (relay->ConnectRelay(userName, password, servers[i], static_cast<uint16_t>(port))) {
                std::string customer;
                std::string relaySite;
                m_siteList->GetPellorinAccount(site, customer, relaySite);
                std::vector<uint32_t> addresses;
                std::vector<uint32_t> unitPorts;
                std::vector<uint8_t> flags;
                if (relay->GetPellorinSystem(customer, relaySite, addresses, unitPorts, flags)) {
                    // Endpoints are stored before the relay is published, so whoever sees the
                    // relay finds them in place. Any non-zero flag counts as true.
                    m_siteList->SetUnitEndpoints(site, addresses, unitPorts,
                                                 std::vector<bool>(flags.begin(), flags.end()));
                    // The account has to be set before the move, after which relay is null.
                    relay->SetRelayAccount(customer, relaySite);
                    SetRelay(std::move(relay));
                    return true;
                }
                ShowStatus(CommsText::kRelaySiteMissing);
            }
        }
    }
    return false;
}
