#pragma once

#include <string>
#include <vector>

// A video encoder that can write into an AVI file.
struct SAVICodec {
    std::string Name;        // the encoder's own name, as CAVIFile takes it
    std::string Description; // its long name, for the operator's choice
};

// The encoders of the installed FFmpeg whose AVI files the common players
// play (Motion JPEG, MPEG-4 Part 2 and, where FFmpeg has it, H.264) that
// open for frames of width x height; Motion JPEG first, as the default.
std::vector<SAVICodec> AvailableAVICodecs(int width, int height);
