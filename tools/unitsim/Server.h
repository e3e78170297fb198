#pragma once

struct SSimulator;

// Listens on the --listen address (and the --open-port port) and serves every
// connection on a thread of its own until a stop is asked for; or, with
// --connect, connects out and serves that one connection. Returns the exit
// status of the program.
int RunServer(SSimulator& simulator);
