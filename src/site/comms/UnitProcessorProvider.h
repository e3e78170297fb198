#pragma once

class CCommandProcessor;

// The way from a unit's data records to the unit: the connected site's model
// hands out each unit's command-port client and the unit's system mode. The
// application installs the real one once a site is connected; tests install
// their own. A client handed out stays alive while its site is connected.
class IUnitProcessorProvider {
public:
    virtual ~IUnitProcessorProvider() = default;
    // The unit's client, or null when the site has no such unit or no client.
    virtual CCommandProcessor* GetCommandProcessor(int unitIndex) = 0;
    // The mode of the unit's system information (3: police mode).
    virtual int GetSystemMode(int unitIndex) = 0;

    // The provider in force, or null while no site model exists.
    static IUnitProcessorProvider* Current();
    static void Install(IUnitProcessorProvider* provider);
};
