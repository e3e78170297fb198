#pragma once

#include "platform/TcpSocket.h"

#include <atomic>
#include <cstdint>
#include <string>

// The call-back port of the program, shared by every unit that waits for its
// call-back: the units of a relay site are asked side by side, and all of
// them call back to the one port. The port is listened on while anyone
// waits; each connection is handed to the waiter of its caller's address,
// and a caller nobody waits for is closed unanswered (the log-on sends the
// site's user name and password, so only the unit the relay service named
// may have it). Waiters for the same address wait one after the other, so
// that two units behind one address cannot take each other's call-back.
// Any thread.
class CCallBackListener {
public:
    // Waits up to waitMs, pumping messages, for peer to connect to port
    // (peer 0 takes nobody) while cancel (null: none) stays clear: kSocketOk
    // with the connection in accepted, kSocketFailed when nobody came, or
    // the error of the listen.
    // who names the unit in AwaitedText.
    static int Await(uint16_t port, uint32_t peer, uint32_t waitMs, const std::atomic<bool>* cancel,
                     CTcpSocket& accepted, const std::string& who = {});

    // The units whose call-backs are awaited now, for the operator:
    // "Awaiting the call-back of Unit 1: 12 of 30 s; Unit 2: 3 of 30 s";
    // empty while none is.
    static std::string AwaitedText();
};
