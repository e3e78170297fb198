#pragma once

#include <cstdint>
#include <string>

struct SSimulator;
struct SRelayUnit;

// The relay service's side of a call-back: a unit of the account connects
// out to the client's call-back address and plays its log-on there. Started
// on request 0x21 with "on"; a cancel stops a call-back that has not
// connected yet.
void StartCallBack(SSimulator& relay, const SRelayUnit& unit, const std::string& address, uint16_t port);
void CancelCallBack(unsigned unitNumber);
