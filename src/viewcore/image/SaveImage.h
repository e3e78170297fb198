#pragma once

#include "viewcore/image/ImagingImage.h"

class CDib;
class CExtraData;

// How a picture is composed for saving and printing.
struct SSaveImageOptions {
    bool fieldImage = true; // wavelet fields, not one still picture
    bool single = true;     // single-camera mode: the caption's every line gets a band
    bool interlace = true;  // both fields woven
    bool flip = false;      // "Flip Video"
};

// The picture at its own size for saving and printing, not the window's:
// the caption band below the picture (30 rows a caption line, half for a
// wavelet field), both fields interlaced with the interlace option, else
// one field stretched to frame height; flipped with the flip option;
// telemetry at the lower left above the band; GPS, speed and caption drawn.
// second may hold no picture. Null when first holds none or the image
// cannot be made.
ImageHandle ComposeSaveImage(const CDib& first, const CDib& second, const CExtraData& extra,
                             const SSaveImageOptions& options);
