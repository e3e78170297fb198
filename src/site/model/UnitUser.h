#pragma once

// Someone who reaches a site's units from a thread of its own (the main
// view's keep-alive). The site model stops it before it deletes or makes
// the units, and lets it go on once they stand again: no thread of a user
// touches a unit while units are deleted.
class IUnitUser {
public:
    virtual ~IUnitUser() = default;

    // Returns once no thread of this user touches a unit, and none will
    // until ResumeUsingUnits; called on the thread that changes the units.
    virtual void StopUsingUnits() = 0;
    // The units stand again: the user goes on as before the stop.
    virtual void ResumeUsingUnits() = 0;
};
