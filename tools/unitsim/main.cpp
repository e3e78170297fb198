// unitsim: a simulated unit for the integration tests and the demo. See
// HelpText() in Options.cpp for the command line and the unit description.
#include "CommandHandlers.h"
#include "FrameLog.h"
#include "Options.h"
#include "Server.h"
#include "Connection.h"
#include "StopFlag.h"
#include "UnitDescription.h"

#include <cstdio>

// Settings come in layers: command line first, then the unit description, then the command-line
// credentials on top. A setup failure ends the run with status 2 before the server starts.
int main(int argc, char** argv)
{
    COptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "unitsim: %s (see --help)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(HelpText(), stdout);
        return 0;
    }
    CUnitDescription unit;
    // An empty unitFile selects the built-in text, which goes through Parse and can fail too;
    // otherwise only Load below runs.
    if (options.unitFile.empty() && !unit.Parse(kDefaultUnitDescription, error)) {
        std::fprintf(stderr, "unitsim: the built-in unit: %s\n", error.c_str());
        return 2;
    }
    if (!options.unitFile.empty() && !unit.Load(options.unitFile, error)) {
        std::fprintf(stderr, "unitsim: %s: %s\n", options.unitFile.c_str(), error.c_str());
        return 2;
    }
    // This must follow Parse or Load, which would otherwise overwrite the credentials given on the
    // command line.
    if (options.user)
        unit.user = *options.user;
    if (options.password)
        unit.password = *options.password;
    CFrameLog log;
    // Without a log path, log stays unopened but is still handed to the simulator.
    if (!options.frameLog.empty() && !log.Open(options.frameLog, options.frameLogWhole)) {
        std::fprintf(stderr, "unitsim: cannot open the frame log %s\n", options.frameLog.c_str());
        return 2;
    }
    InstallStopHandlers();
    const CCommandRegistry registry = BuildRegistry(options);
    // The objects passed here are declared earlier in main, so they are destroyed after simulator.
    SSimulator simulator(options, options.faults, unit, registry, log);
    return RunServer(simulator);
}
