#pragma once

#include <string>
#include <vector>

// Where the composition of the main view puts a picture: the fit of the
// picture into the image area, the caption band, the telemetry panel, the
// text panel, the size level's shrink and the cell of the layout. A pure
// function of the images' sizes, the settings and the area, so that every
// division happens here, guarded.

// A rectangle by its edges; right and bottom lie just outside it.
struct SEdges {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const SEdges&) const = default;
};

struct SCompositionInput {
    int imageWidth = 0; // first image
    int imageHeight = 0;
    int topRows = 0; // stored rows that are not picture
    // The second image has pixels and the first image's width and height.
    bool twoFields = false;
    bool interlaceSetting = true;
    int viewMode = 33102;
    // Lines of the caption (CDib::CountCaptionLines): 0 when it is empty.
    int captionLines = 0;
    bool fieldImage = true; // the image came as wavelet fields
    SEdges area;            // the saved image area
    bool haveWindow = true; // fitting needs the image window
    bool showTextLines = false;
    bool textLinesEmpty = false; // the text panel shown has nothing to say
    int minimumTextWindowWidth = 0;
    int transmitLevel = 0; // size level asked of the units
    int cell = 0;          // cell of the layout, 0-based
};

struct SCompositionGeometry {
    // false: nothing is composed (no picture, or an image area without a
    // size, as while the window is minimised).
    bool valid = false;

    int imageWidth = 0;  // W
    int pictureRows = 0; // P: picture rows of one image
    int frameHeight = 0; // F: 2P for two fields, else P
    bool interlaced = false;
    int paneCount = 1;
    int captionHeight = 0; // c
    int bandRows = 0;      // b: band rows in the work image (c / 2 for a field image)

    SEdges area;      // the image area as saved (L0, T0, R0, B0)
    SEdges picture;   // fitted and shrunk: where the image window goes
    int textLeft = 0; // X: the text panel runs from here to the area's right

    int workWidth = 0; // the work image before it is fitted to the cell
    int workHeight = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int cellX = 0; // the cell's place in the composite
    int cellY = 0;

    // The telemetry panel: its size and its first row (from the top) in the
    // cell-sized work image. It is sized from the cell, so in the 4, 9 and
    // 12 pane layouts it stays inside the one cell it is drawn into.
    int telemetryWidth = 0;
    int telemetryHeight = 0;
    int telemetryTop = 0;
    // The band height handed to the caption and the GPS and speed lines: 2b
    // for a field image, b otherwise.
    int overlayBand = 0;
};

// The fixed-pitch font height of the text panel: the usable width (client
// width - 30) over half the longest line's length, that length limited to 20
// to 40 characters; at least the minimum text size.
int TextPanelFontHeight(int clientWidth, const std::vector<std::string>& lines, int minimumTextSize);

// Truncates the value + 0.99999: the composition's "up to whole".
int UpToWhole(double value);

SCompositionGeometry ComputeComposition(const SCompositionInput& in);

// The geometry of the same composition for the picture held at width x
// height instead of its own size (a still decoded smaller for its cell):
// the work image's size and band rows in the held picture's rows and
// columns; the cell, the overlays and everything else stay.
SCompositionGeometry HeldWorkGeometry(const SCompositionGeometry& g, int width, int height);

// The picture's rows a cell shows (its rows less the caption band's share),
// rounded up: a picture held with fewer rows is enlarged into the cell.
int CellPictureRows(const SCompositionGeometry& g);
