#pragma once

#include <string>

// Reads an optionally signed decimal number from the start of a command-line
// option's value (leading blanks skipped; no digits reads as 0; clamped to 32
// bits). The program's options (shell) and the reconnect options the
// connection manager reads (site/comms) share it.
int OptionNumber(const std::string& text);
