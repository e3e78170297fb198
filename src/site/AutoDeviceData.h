#pragma once

// A unit's automation devices and schedules. Nothing creates one yet: the
// unit object only clears and deletes one it finds when it is reset.
class CAutoDeviceData {
public:
    virtual ~CAutoDeviceData() = default;
    // Deletes every device and schedule record with its name and empties the list.
    virtual void Clear() = 0;
};
