#pragma once

#include <atomic>

// Whether the program has been asked to stop (a stop signal from the session
// or a service manager). A connect, a log-on or a load under way gives up at
// once when it is, and so do the waits between attempts, so that the exit
// does not wait out a unit that never answers. The application installs the
// flag that its signal handler sets (a lock-free atomic, which the handler
// may set); with none installed nothing is ever requested.
void InstallProgramStop(const std::atomic<bool>* requested);
bool ProgramStopRequested();
