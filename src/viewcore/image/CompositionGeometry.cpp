/*
 * Turns picture sizes, settings and an image area into pixel positions, keeping no state between
 * calls. ComputeComposition goes in a fixed order: caption band, fit of the aspect ratio, size
 * level, division into cells, telemetry panel; each step works on what the one before left of the
 * rectangle. Any size that falls to zero or below ends it with an invalid geometry.
 * HeldWorkGeometry and CellPictureRows take its result and test its valid flag first.
 */
#include "viewcore/image/CompositionGeometry.h"

#include "protocol/ViewLayout.h"
#include "viewcore/image/PaneGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kCaptionLineHeight = 30;
constexpr double kAspectTolerance = 0.005;

// Moves every edge in by the share of the width and height (numerator /
// denominator of each).
void ShrinkEdges(SEdges& r, int numerator, int denominator)
{
    // Both shares are taken before an edge moves, since Width() and Height() change with the
    // edges. The share comes off each side: 1/4 makes a width of 800 into 400, 3/8 makes it 200.
    const int dx = r.Width() * numerator / denominator;
    const int dy = r.Height() * numerator / denominator;
    r.left += dx;
    r.right -= dx;
    r.top += dy;
    r.bottom -= dy;
}

} // namespace

int TextPanelFontHeight(int clientWidth, const std::vector<std::string>& lines, int minimumTextSize)
{
    size_t longest = 0;
    for (const std::string& line : lines)
        longest = std::max(longest, line.size());
    // The length is capped before the cast so that it fits an int, and the lower limit keeps the
    // divisor at 10 or more, even for no lines. A longest line of 24 in a client width of 630
    // gives 600 / 12 = 50.
    const int n = std::clamp(static_cast<int>(std::min<size_t>(longest, 40)), 20, 40);
    return std::max((clientWidth - 30) / (n / 2), minimumTextSize);
}

int UpToWhole(double value)
{
    // An excess below about 0.00001 is dropped, so rounding noise just above a whole number does
    // not add a pixel.
    return static_cast<int>(value + 0.99999);
}

SCompositionGeometry ComputeComposition(const SCompositionInput& in)
{
    SCompositionGeometry g;
    const int W = in.imageWidth;
    const int P = in.imageHeight - in.topRows;
    if (W <= 0 || P <= 0 || in.area.Width() <= 0 || in.area.Height() <= 0)
        return g;
    g.imageWidth = W;
    g.pictureRows = P;

    // The telemetry panel's share of the picture.
    const int panelWidth = W * 2 / 7;
    int panelHeight = P * 2 / 7;
    if (in.twoFields) {
        g.frameHeight = 2 * P;
        g.interlaced = in.interlaceSetting;
        // Doubled along with frameHeight, so the panel keeps its share of the frame.
        panelHeight *= 2;
    } else {
        g.frameHeight = P;
    }

    g.paneCount = CamerasPerLayout(in.viewMode);
    const bool single = in.viewMode == kViewCommandSinglePane;
    int c = in.captionLines > 0 ? kCaptionLineHeight : 0;
    if (single)
        c = kCaptionLineHeight * in.captionLines;
    g.captionHeight = c;
    // A field image holds half the frame's rows, so its band is halved too: 30 becomes 15, and
    // overlayBand doubles it again.
    g.bandRows = in.fieldImage ? c / 2 : c;
    const int b = g.bandRows;

    g.area = in.area;
    SEdges r = in.area;
    g.textLeft = in.area.right;
    if (in.haveWindow) {
        const double A = double(r.Width()) / r.Height();
        // The band counts as part of the shape to fit. A 640 x 240 field image with 15 band rows
        // gives 640 / 255 * 0.5, about 1.25.
        double I = double(W) / (in.imageHeight + b - in.topRows);
        if (in.fieldImage)
            I *= 0.5;
        if (in.viewMode == kViewCommandTwelvePanes)
            I *= 4.0 / 3.0;
        if (std::fabs(A - I) > kAspectTolerance) {
            if (A > I) {
                // Too wide: the picture gets the area's height.
                const int fitted = UpToWhole(r.Height() * I);
                const int d = (r.Width() - fitted) / 2;
                if (!in.showTextLines) {
                    r.left += d;
                    r.right -= d;
                } else {
                    // The picture keeps its left edge; the text panel takes
                    // the room on its right.
                    r.right -= 2 * d;
                    g.textLeft = r.right + r.Width() / 60;
                    const int minimum = in.minimumTextWindowWidth;
                    if (in.area.right - g.textLeft < minimum && fitted > 0) {
                        // Scales the picture down by the width the panel lacks. With an area 1000
                        // wide, a picture of 800 and a gap of 13, a minimum of 300 gives f = 687 /
                        // 800; the height shrinks by f too, which keeps the aspect ratio.
                        const double f = double(in.area.right - minimum - g.textLeft + fitted) / fitted;
                        const int oldHeight = r.Height();
                        r.right = r.left + static_cast<int>(r.Width() * f);
                        const int newHeight = static_cast<int>(oldHeight * f);
                        r.top += (oldHeight - newHeight) / 2;
                        r.bottom -= (oldHeight - newHeight) / 2;
                        g.textLeft = in.area.right - minimum;
                    }
                    // The picture gets the room: the panel is no wider than
                    // the picture (or its minimum; an empty panel only its
                    // minimum), and the picture stands in the middle of what
                    // is left of the panel and the gap before it.
                    const int gap = g.textLeft - r.right;
                    const int wanted = in.textLinesEmpty ? minimum : std::max(r.Width(), minimum);
                    // The furthest right the picture may reach. In an area 2000 wide with a
                    // picture of 800 and a gap of 13, room is 1187, so the picture moves right by
                    // 193 and the panel starts at 1200.
                    const int room = in.area.right - wanted - (wanted > 0 ? gap : 0);
                    if (room > r.right) {
                        const int shift = (room - r.right) / 2;
                        r.left += shift;
                        r.right += shift;
                        g.textLeft = in.area.right - wanted;
                    }
                }
            } else {
                // Too tall: the picture gets the area's width.
                const int fitted = UpToWhole(r.Width() / I);
                const int d = (r.Height() - fitted) / 2;
                r.top += d;
                r.bottom -= d;
            }
        }
    }
    // Catches a fit that left nothing, such as a negative f; a fresh geometry drops the fields
    // already filled in.
    if (r.Width() <= 0 || r.Height() <= 0)
        return SCompositionGeometry{};

    int tw = static_cast<int>(double(r.Width()) / W * panelWidth);
    int th = static_cast<int>(double(r.Height()) / g.frameHeight * panelHeight);

    // A smaller size level shows the picture smaller in the middle.
    if (single && in.transmitLevel != 0) {
        if (in.transmitLevel == 5 || in.transmitLevel == 6) {
            ShrinkEdges(r, 1, 4);
            tw /= 4;
            th /= 4;
        } else {
            ShrinkEdges(r, 3, 8);
            tw = tw * 3 / 8;
            th = th * 3 / 8;
        }
        if (r.Width() <= 0 || r.Height() <= 0)
            return SCompositionGeometry{};
    }
    g.picture = r;

    g.workWidth = W;
    g.workHeight = (in.imageHeight + b - in.topRows) * (g.interlaced ? 2 : 1);

    const int columns = PaneColumns(g.paneCount);
    // Whole division: pixels left over at the right and bottom belong to no cell.
    g.cellWidth = r.Width() / columns;
    g.cellHeight = r.Height() / PaneRows(g.paneCount);
    if (g.cellWidth <= 0 || g.cellHeight <= 0)
        return SCompositionGeometry{};
    if (!single) {
        // Cells count row by row: with 3 columns, cell 5 is column 2 of row 1.
        g.cellX = (in.cell % columns) * g.cellWidth;
        g.cellY = (in.cell / columns) * g.cellHeight;
        // The panel takes the same share of one cell as it would of the
        // whole picture.
        tw = static_cast<int>(double(g.cellWidth) / W * panelWidth);
        th = static_cast<int>(double(g.cellHeight) / g.frameHeight * panelHeight);
    }
    g.telemetryWidth = tw;
    g.telemetryHeight = th;
    g.telemetryTop = g.cellHeight - 2 * in.topRows - th;
    g.overlayBand = in.fieldImage ? 2 * b : b;
    g.valid = true;
    return g;
}

SCompositionGeometry HeldWorkGeometry(const SCompositionGeometry& g, int width, int height)
{
    SCompositionGeometry held = g;
    if (!g.valid || g.pictureRows <= 0 || width <= 0 || height <= 0)
        return held;
    // Rounds to the nearest row: 15 band rows on 240 picture rows, held at 120, become 8.
    held.bandRows = (g.bandRows * height + g.pictureRows / 2) / g.pictureRows;
    held.workWidth = width;
    held.workHeight = (height + held.bandRows) * (g.interlaced ? 2 : 1);
    return held;
}

int CellPictureRows(const SCompositionGeometry& g)
{
    if (!g.valid || g.workHeight <= 0)
        return 0;
    // The product is taken in 64 bits so that it cannot overflow an int. A cell height of 300 with
    // frameHeight 480 and workHeight 510 gives 282.35, so 283.
    return static_cast<int>((int64_t(g.cellHeight) * g.frameHeight + g.workHeight - 1) / g.workHeight);
}
