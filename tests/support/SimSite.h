#pragma once

#include "support/FakeUnitDirectory.h"
#include "support/UnitSim.h"

#include <memory>
#include <string>
#include <vector>

// A site of simulated units, one unitsim process each on 127.0.0.2 with a
// free port and a frame log of its own, listed in a fake unit directory in
// the order they were added.
class SimSite {
public:
    // The description body (JSON members without braces) of a unit that
    // answers the whole load: two cards, three channels with cameras, names,
    // captions, history and event days, schedules, comms and time zones,
    // inputs and outputs, versions of every command the load asks.
    static std::string CompleteUnit(const std::string& name = "Yard");

    explicit SimSite(std::string folder)
        : m_folder(std::move(folder))
    {
    }

    // Starts a unit from the body merged over the log-on "op"/"pw"; extra
    // arguments go to the simulator. False when it did not start.
    bool AddUnit(const std::string& body, const std::vector<std::string>& extra = {});
    // Starts the simulator's own unit (the demo's), with the log-on "op"/"pw".
    bool AddBuiltInUnit();
    // A unit listed in the directory that nothing answers.
    void AddDeadUnit();
    // Starts a unit added before (and stopped since) again, on its port.
    bool RestartUnit(size_t unit);

    size_t Count() const { return m_directory.units.size(); }
    UnitSim& Sim(size_t unit) { return *m_sims[unit]; }
    std::string LogPath(size_t unit) const;
    // The codes (two hex digits) of the requests unit received, in order.
    std::vector<std::string> RequestCodes(size_t unit) const;
    FakeUnitDirectory& Directory() { return m_directory; }

private:
    // Starts the unit the arguments describe, listed in the directory.
    bool StartUnit(std::vector<std::string> unitArguments);

    std::string m_folder;
    FakeUnitDirectory m_directory;
    std::vector<std::unique_ptr<UnitSim>> m_sims;
    std::vector<std::vector<std::string>> m_arguments;
};
