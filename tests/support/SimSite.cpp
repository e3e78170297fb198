/*
 * Builds a site from simulator processes and records each unit in the fake directory. AddUnit
 * writes a description file and, like AddBuiltInUnit, hands its arguments to StartUnit, which
 * launches the process and lists its address. Directory entries, simulators and log files share
 * one index per unit, so a unit without a process still takes a slot.
 */
#include "support/SimSite.h"

#include <fstream>
#include <sstream>

// The name goes into the JSON unescaped, so it must hold no quotes or backslashes.
std::string SimSite::CompleteUnit(const std::string& name)
{
    return R"("name": ")" + name + R"(",
    "versions": {"05": 1, "06": 1, "08": 1, "09": 1, "35": 1, "86": 1, "87": 1, "88": 5,
                 "10": 2, "11": 2, "12": 2, "13": 2, "5B": 1},
    "cards": [
      {"name": "Cap1", "channels": [
        {"settings": [128, 128, 128, 128, 60, 2, 2, 11, 0, 1, 0, 1, 5],
         "cameras": [{"name": "Gate", "caption": "%s at 100% %d", "file": "/live/c1.kvi"},
                     {"name": "", "caption": "", "file": "/live/c2.kvi"}]},
        {"settings": [128, 128, 128, 128, 50, 2, 1, 11, 0, 0, 0, 0, 1],
         "cameras": [{"name": "Dock", "caption": "Dock %s", "file": "/live/c3.kvi"}]}]},
      {"name": "Cap2", "channels": [
        {"settings": [128, 128, 128, 128, 40, 2, 1, 11, 0, 0, 0, 0, 1],
         "cameras": [{"name": "Office", "caption": "", "file": "/live/c4.kvi"}]}]}],
    "io": {"inputs": [{"name": "Door", "enabled": true}, {"name": "Window", "enabled": false}],
           "outputs": [{"name": "Siren"}]},
    "alarmTriggers": ["010101013000020001000000150900010001", "010201013000020001000000150900010002"],
    "historyDays": ["2024-03-01", "2024-03-02"],
    "alarmDays": {"1": [["2024-03-01", 2]]},
    "motionDays": {"1": [["2024-03-02", 3]]},
    "comms": {"timeZone": "AUS Eastern Standard Time", "gateway": "10.0.0.1",
              "ethernet": [{"address": "10.0.0.5", "mask": "255.255.255.0"}]},
    "timeZones": [["AUS Eastern Standard Time", -600], ["Cen. Australia Standard Time", -570],
                  ["Eastern Standard Time", 300], ["Newfoundland Standard Time", 210]],
    "captureDuration": 20,
    "clock": "2024-03-05 12:00:00", "utcOffset": 600,
    "systemInfo": {"systemType": 3, "mode": 3, "registers": 2, "controllers": 1, "os": [1, 5, 10, 2000, 0]},
    "police": [{"card": 1, "channel": 1, "camera": 1, "events": [
        {"start": "2024-03-01 10:00:00", "end": "2024-03-01 10:05:00", "triggers": [1]}]}],
    "registers": [
      {"number": 1, "settings": {"enabled": true, "name": "Till"}, "transactions": [
        {"start": "2024-03-01 10:00:00", "end": "2024-03-01 10:00:05", "value": 1, "text": "Total 4.50"}]},
      {"number": 2, "settings": {"enabled": false, "name": "Spare"}}],
    "accessControllers": [
      {"number": 1, "settings": {"enabled": true, "name": "Gate"}, "cards": [{"number": "W1000123"}],
       "transactions": [{"start": "2024-03-02 10:00:00", "end": "2024-03-02 10:00:00", "value": 1}]}])";
}

bool SimSite::AddUnit(const std::string& body, const std::vector<std::string>& extra)
{
    const size_t index = m_sims.size();
    // The comma is added only when there is a body, as a trailing comma would not be valid JSON.
    // The index keeps the files apart: the first unit's is unit0.json.
    const std::string file =
        WriteUnitFile(m_folder, "{\"user\": \"op\", \"password\": \"pw\"" + (body.empty() ? "" : ", " + body) + "}",
                      "unit" + std::to_string(index) + ".json");
    std::vector<std::string> args = {"--unit", file};
    args.insert(args.end(), extra.begin(), extra.end());
    return StartUnit(std::move(args));
}

bool SimSite::AddBuiltInUnit()
{
    return StartUnit({"--user", "op", "--password", "pw"});
}

// Nothing is recorded until the simulator has started, so a failed start leaves the directory and
// the index of the next unit unchanged.
bool SimSite::StartUnit(std::vector<std::string> unitArguments)
{
    const size_t index = m_sims.size();
    std::vector<std::string> args = {"--listen", "127.0.0.2:0", "--frame-log", LogPath(index)};
    args.insert(args.end(), unitArguments.begin(), unitArguments.end());
    auto sim = std::make_unique<UnitSim>();
    if (!sim->Start(args))
        return false;
    m_directory.units.push_back(IUnitDirectory::Endpoint{0x7F000002, sim->Port(), true, false});
    m_sims.push_back(std::move(sim));
    // Replaces the port 0 of the first start with the port obtained, so that a restart listens
    // where the directory already points.
    args[1] = "127.0.0.2:" + std::to_string(m_directory.units.back().port);
    // Fills the gaps left by dead units with empty argument lists. With one live unit followed by
    // two dead ones, the next has index 3: the list grows from 1 to 3 entries and its arguments
    // land at position 3.
    m_arguments.resize(index);
    m_arguments.push_back(std::move(args));
    return true;
}

bool SimSite::RestartUnit(size_t unit)
{
    // A dead unit has either an empty argument list or, when no live unit follows it, none at all;
    // both give false.
    return unit < m_arguments.size() && !m_arguments[unit].empty() && m_sims[unit]->Start(m_arguments[unit]);
}

void SimSite::AddDeadUnit()
{
    m_directory.units.push_back(IUnitDirectory::Endpoint{0x7F000002, FreePort("127.0.0.2"), true, false});
    // A simulator that is never started keeps the later units' indexes in step with the directory.
    m_sims.push_back(std::make_unique<UnitSim>());
}

std::string SimSite::LogPath(size_t unit) const
{
    return m_folder + "/frames" + std::to_string(unit) + ".log";
}

// Reads the first three fields of each log line and keeps the third where the first is RX. A log
// that cannot be opened gives an empty list.
std::vector<std::string> SimSite::RequestCodes(size_t unit) const
{
    std::ifstream in(LogPath(unit));
    std::vector<std::string> codes;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string direction, connection, code;
        fields >> direction >> connection >> code;
        if (direction == "RX")
            codes.push_back(code);
    }
    return codes;
}
