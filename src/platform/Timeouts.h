#pragma once

#include <cstdint>

// Every long fixed wait of the program (log-on dialogue, command lock, reply
// time-outs) goes through ScaledTimeout, so that tests can shorten them all
// at once by setting KELMVIEW_TIMEOUT_PERCENT (1 to 100, default 100). A
// shortened wait keeps at least 400 ms, or all of a shorter one.
uint32_t ScaledTimeout(uint32_t milliseconds);
