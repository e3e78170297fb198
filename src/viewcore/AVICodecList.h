#pragma once

#include <string>
#include <vector>

// A video encoder that can write into an AVI file.
struct SAVICodec {
    std::string Name;        // the encoder's own name, as CAVIFile takes it
    std::string Description; // its long name, for the operator's choice
};

// The encoders of the installed FFmpeg that an AVI file can carry and that
// open for frames of width x height, in FFmpeg's order. Hardware and
// experimental encoders, and those running threads of their own, are left
// out.
std::vector<SAVICodec> AvailableAVICodecs(int width, int height);
