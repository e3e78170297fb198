/*
 * Answers a command processor's questions about units from public fields that a test can change
 * while the object is installed. The destructor installs null whatever directory is current, so
 * two of these must not overlap: the end of one would remove the other.
 */
#pragma once

#include "protocol/UnitDirectory.h"

#include <vector>

// A site's units for command-processor tests, installed for the life of the
// object.
class FakeUnitDirectory : public IUnitDirectory {
public:
    FakeUnitDirectory() { IUnitDirectory::Install(this); }
    ~FakeUnitDirectory() override { IUnitDirectory::Install(nullptr); }

    bool GetUnitEndpoint(int unitIndex, Endpoint& endpoint, std::string& reason) override
    {
        if (unitIndex < 0 || unitIndex >= static_cast<int>(units.size())) {
            reason = "no such unit";
            return false;
        }
        endpoint = units[static_cast<size_t>(unitIndex)];
        return true;
    }
    std::string GetUserName() override { return userName; }
    std::string GetPassword() override { return password; }
    uint32_t CallBackAddress() override { return callBackAddress; }
    uint16_t CallBackPort() override { return callBackPort; }

    std::vector<Endpoint> units;
    std::string userName = "op";
    std::string password = "pw";
    uint32_t callBackAddress = 0x7F000001;
    uint16_t callBackPort = 5210;
};
