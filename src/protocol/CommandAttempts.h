#pragma once

// How many times the protocol tries one thing before it gives up: a command
// whose reply did not come, or came wrong, is sent again until this many
// attempts were made; a connect, a log-on and an abort make as many. A unit
// that fails all of them is taken as not answering.
inline constexpr int kCommandAttempts = 3;
