#pragma once

// A unit's automation ports. Nothing creates one yet: the unit object only
// clears and deletes one it finds when it is reset.
class CAutoPortData {
public:
    virtual ~CAutoPortData() = default;
    // Deletes every port record with its name and empties the list.
    virtual void Clear() = 0;
};
