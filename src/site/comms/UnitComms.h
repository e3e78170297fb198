#pragma once

#include <memory>
#include <string>

class CCommandProcessor;
class CHttpFile;

// What a unit object needs of the connection manager: the relay-service
// client of a site reached through the relay service, and the cgi requests
// to a unit. The connection manager implements it.
class IUnitComms {
public:
    virtual ~IUnitComms() = default;
    // Null unless the site is connected through the relay service.
    virtual CCommandProcessor* GetRelayClient() const = 0;
    // Sends the cgi object to the unit and reads and drops its answer; false
    // when the unit has no HTTP connection or the request failed.
    virtual bool SendCgiRequest(int unitIndex, const std::string& object) = 0;
    // The sent request for the cgi object, its answer to read; null when the
    // unit has no HTTP connection or the request failed (error, when given,
    // then holds the error number).
    virtual std::unique_ptr<CHttpFile> SendHTTPRequest(int unitIndex, const std::string& object,
                                                       int* error = nullptr) = 0;
};
