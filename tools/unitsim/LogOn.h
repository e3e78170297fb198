#pragma once

#include <atomic>

class CTcpSocket;
class CFrameLink;
class CFrameLog;
struct COptions;
struct CUnitDescription;

struct SLogOnContext {
    CTcpSocket& socket;
    const COptions& options;
    const CUnitDescription& unit;
    CFrameLog& log;
    int connection;
    // Counts the connections the "Open Port" answers allow on the second port.
    std::atomic<int>& openPortGrants;
};

// The unit's text dialogue. True when frames follow on this connection;
// false when it is to be closed (wrong credentials, a reset, an answer that
// moves the client to another port, a client that went away).
bool RunTextLogOn(SLogOnContext& context);

// The relay service's framed log-on (0x10). True when frames follow.
bool RunRelayLogOn(SLogOnContext& context, CFrameLink& link);
