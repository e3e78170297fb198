#pragma once

#include <cstdlib>

// A fuzz target's check: what breaks it ends the run as a finding.
inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}
