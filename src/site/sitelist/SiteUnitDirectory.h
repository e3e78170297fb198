#pragma once

#include "protocol/UnitDirectory.h"

#include <functional>

class CSiteListData;

// The units of the current site as the command processors read them: the
// site list's working endpoints and log-on, and the call-back settings of
// the settings store. The site list is asked for at each look-up, so the
// directory follows whatever list the application holds.
class CSiteUnitDirectory : public IUnitDirectory {
public:
    using SiteListSource = std::function<CSiteListData*()>;
    explicit CSiteUnitDirectory(SiteListSource source);

    bool GetUnitEndpoint(int unitIndex, Endpoint& endpoint, std::string& reason) override;
    std::string GetUserName() override;
    std::string GetPassword() override;
    uint32_t CallBackAddress() override;
    uint16_t CallBackPort() override;

private:
    SiteListSource m_source;
};
