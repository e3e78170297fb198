#pragma once

#include <atomic>
#include <mutex>

class CTcpSocket;
class CCommandRegistry;
class CFaultPlan;
class CFrameLog;
struct COptions;
struct CUnitDescription;

// What every connection of the program shares.
struct SSimulator {
    SSimulator(const COptions& options_, CFaultPlan& faults_, CUnitDescription& unit_,
               const CCommandRegistry& registry_, CFrameLog& log_)
        : options(options_)
        , faults(faults_)
        , unit(unit_)
        , registry(registry_)
        , log(log_)
    {
    }

    const COptions& options;
    CFaultPlan& faults;
    CUnitDescription& unit;
    const CCommandRegistry& registry;
    CFrameLog& log;
    std::atomic<int> connections{0};
    std::atomic<int> openPortGrants{0};
    // Handlers of different connections never run at once, so they may
    // change the unit's state without locks of their own.
    std::mutex commandMutex;
};

enum class EConnectionStart { LogOn, Frames };

// Serves one connection until it ends: the log-on of the mode (unless the
// connection starts with frames), then one exchange after another.
void ServeConnection(SSimulator& simulator, CTcpSocket& socket, EConnectionStart start);
