#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What a command processor reads, at connect time, about the unit it is to
// reach: the current site's entry in the site list and the client's relay
// call-back settings. The application installs the real one; tests install
// their own.
class IUnitDirectory {
public:
    struct Endpoint {
        uint32_t address = 0;
        uint16_t port = 5200;
        bool enabled = true;
        bool viaRelay = false;
    };

    virtual ~IUnitDirectory() = default;
    // False, with a reason for the operator, when the unit has no endpoint.
    virtual bool GetUnitEndpoint(int unitIndex, Endpoint& endpoint, std::string& reason) = 0;
    virtual std::string GetUserName() = 0;
    virtual std::string GetPassword() = 0;
    // Where a unit called through the relay service connects back to.
    virtual uint32_t CallBackAddress() = 0;
    virtual uint16_t CallBackPort() { return 5210; }

    // The directory in force, or null when there is no site list.
    static IUnitDirectory* Current();
    // The unit as the operator knows it: "Unit <n>" (n from 1) and, when the
    // directory in force gives it, its address and port.
    static std::string DescribeUnit(int unitIndex);
    static void Install(IUnitDirectory* directory);
};
