#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Starts a program (arguments[0] its path) with its standard output and
// error written to the file at outputPath: its process id, -1 when it could
// not be started. The caller reaps it.
pid_t SpawnWithOutput(std::vector<std::string> arguments, const std::string& outputPath);
