#pragma once

#include <string>

// Where the connection manager writes its progress while it connects: the
// connection view installs one (its status line), tests install a fake. It
// may be called from the connection thread and from the dialler's thread.
class ICommsStatus {
public:
    virtual ~ICommsStatus() = default;
    virtual std::string GetText() = 0;
    virtual void SetText(const std::string& text) = 0;
};
