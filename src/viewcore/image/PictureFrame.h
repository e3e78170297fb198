#pragma once

#include "protocol/BuildFile.h"
#include "viewcore/image/Dib.h"
#include "viewcore/image/ExtraData.h"
#include "viewcore/image/StillPictureDecoder.h"

#include <array>
#include <cstdint>

// One picture as a value: what a worker decodes (a live image, a movie frame)
// and hands to the main view's picture. The pixels are the field images (or
// the still picture in first), each with its caption, time, camera and text
// lines; beside them the fields as movie frame chunks (what saving and
// printing keep of the image), the extra data (telemetry, GPS, speed) and
// where it is shown. Frames change hands by Swap, so the buffers of two
// frames go back and forth between a worker and the picture and nothing is
// copied or allocated once they have their size.
struct SPictureFrame {
    CDib first;        // first field or the whole still picture
    CDib second;       // second field; no bitmap for none
    CBuildFile chunk1; // first field (or the still file, or the frame) as a chunk
    CBuildFile chunk2; // second field as a chunk; empty for none
    CExtraData extra;
    bool fieldImage = true; // wavelet fields, not one still picture
    int viewMode = 33102;   // the layout the frame is shown in
    int cell = 0;           // its cell, 0-based
    // The image's size in kilobytes as the view keeps it; -1 leaves the
    // size kept before.
    int imageKB = -1;
    // What a cell of each layout (by LayoutFromCommand) shows of a still
    // picture as the view last composed one, which the view leaves in the
    // frames it takes: a live still for a cell of viewMode is decoded no
    // smaller than that.
    std::array<CStillPictureDecoder::SCellNeed, 4> cellNeeds{};

    void Swap(SPictureFrame& other) noexcept;
};
