#pragma once

#include "Fields.h"

#include <cstdint>
#include <vector>

class CTcpSocket;
class CFaultPlan;
class CFrameLog;

// Reads "KVMsg" frames from one connection and writes frames to it: the
// header is "KVMsg" and a BCD6 total length that counts the 8 header bytes.
// Command replies go out through the fault plan; log-on frames do not.
class CFrameLink {
public:
    enum class EReadResult { Frame, TimedOut, Closed, Malformed, Stopped };

    CFrameLink(CTcpSocket& socket, int connection, CFrameLog& log, CFaultPlan& faults);

    // Waits up to the time (0: no limit) for the next whole frame.
    EReadResult ReadFrame(Bytes& payload, uint32_t timeoutMs = 0);

    // One frame in one write, no faults.
    bool SendPlain(const Bytes& payload);
    // The reply frames of one exchange, with the faults that strike them.
    bool SendReplies(const std::vector<Bytes>& replies);
    // The endless-more fault: the frame of the payload, its status made 8
    // (more follows), again and again as fast as the link takes it, until
    // the link closes or the program stops. Requests (an abort) are not
    // read meanwhile. False: the link is gone.
    bool SendEndless(Bytes payload);

    static Bytes BuildFrame(const Bytes& payload);

private:
    bool TakeFrame(Bytes& payload, bool& malformed);
    bool Write(const uint8_t* data, size_t size);
    // The junk fault: bytes that are no frame, for a while.
    bool SendJunk();

    CTcpSocket& m_socket;
    int m_connection;
    CFrameLog& m_log;
    CFaultPlan& m_faults;
    Bytes m_input;
    // Where the frames of one exchange are built, kept between exchanges.
    Bytes m_output;
};
