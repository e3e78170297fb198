// Where the composition puts a picture: the fit into the image area, the
// caption band, the size levels, the cells of the layouts, the telemetry
// panel and the text panel.
#include "viewcore/image/CompositionGeometry.h"

#include <gtest/gtest.h>

namespace {

// A PAL field of 720 x 288 with 24 top rows and a one-line caption in an
// area of 800 x 400.
SCompositionInput PalField(int mode = 33102)
{
    SCompositionInput in;
    in.imageWidth = 720;
    in.imageHeight = 288;
    in.topRows = 24;
    in.captionLines = 1;
    in.fieldImage = true;
    in.viewMode = mode;
    in.area = {0, 0, 800, 400};
    return in;
}

// A still picture of 400 x 300 without caption.
SCompositionInput Still(SEdges area)
{
    SCompositionInput in;
    in.imageWidth = 400;
    in.imageHeight = 300;
    in.fieldImage = false;
    in.area = area;
    return in;
}

} // namespace

TEST(CompositionGeometry, PalFieldInAWideAreaIsCentred)
{
    const SCompositionGeometry g = ComputeComposition(PalField());
    ASSERT_TRUE(g.valid);
    EXPECT_EQ(g.captionHeight, 30);
    EXPECT_EQ(g.bandRows, 15);
    EXPECT_EQ(g.overlayBand, 30);
    // w' = 517 (400 x 1.2903 up to whole), d = 141: 518 columns from 141.
    EXPECT_EQ(g.picture, (SEdges{141, 0, 659, 400}));
    EXPECT_EQ(g.cellWidth, 518);
    EXPECT_EQ(g.cellHeight, 400);
    EXPECT_EQ(g.workWidth, 720);
    EXPECT_EQ(g.workHeight, 279);
    EXPECT_FALSE(g.interlaced);
    // 205 x 75 of the picture, scaled to the shown size.
    EXPECT_EQ(g.telemetryWidth, 147);
    EXPECT_EQ(g.telemetryHeight, 113);
    EXPECT_EQ(g.telemetryTop, 400 - 48 - 113);
}

TEST(CompositionGeometry, TwoFieldsInterlaceOnlyWithTheSetting)
{
    SCompositionInput in = PalField();
    in.twoFields = true;
    SCompositionGeometry g = ComputeComposition(in);
    EXPECT_TRUE(g.interlaced);
    EXPECT_EQ(g.frameHeight, 528);
    EXPECT_EQ(g.workHeight, 558);
    EXPECT_EQ(g.telemetryHeight, 113); // twice the rows, twice the frame
    in.interlaceSetting = false;
    g = ComputeComposition(in);
    EXPECT_FALSE(g.interlaced);
    EXPECT_EQ(g.workHeight, 279);
}

TEST(CompositionGeometry, LayoutsAndTheirCells)
{
    struct SCase {
        int mode;
        int cell;
        int panes;
        SEdges picture;
        int cellWidth, cellHeight, cellX, cellY;
    };
    const SCase cases[] = {
        {33102, 5, 1, {141, 0, 659, 400}, 518, 400, 0, 0},
        {33103, 3, 4, {141, 0, 659, 400}, 259, 200, 259, 200},
        {33104, 4, 9, {141, 0, 659, 400}, 172, 133, 172, 133},
        // Twelve cells of 4 x 3: the picture's aspect is taken 4/3 wider,
        // w' = 689; cell 7 is the last of the second row.
        {33105, 7, 12, {55, 0, 745, 400}, 172, 133, 516, 133},
    };
    for (const SCase& c : cases) {
        SCompositionInput in = PalField(c.mode);
        in.cell = c.cell;
        const SCompositionGeometry g = ComputeComposition(in);
        ASSERT_TRUE(g.valid) << c.mode;
        EXPECT_EQ(g.paneCount, c.panes) << c.mode;
        EXPECT_EQ(g.picture, c.picture) << c.mode;
        EXPECT_EQ(g.cellWidth, c.cellWidth) << c.mode;
        EXPECT_EQ(g.cellHeight, c.cellHeight) << c.mode;
        EXPECT_EQ(g.cellX, c.cellX) << c.mode;
        EXPECT_EQ(g.cellY, c.cellY) << c.mode;
        // The telemetry panel fits the one cell it is drawn into.
        EXPECT_LT(g.telemetryWidth, g.cellWidth) << c.mode;
        EXPECT_LT(g.telemetryHeight, g.cellHeight) << c.mode;
    }
}

TEST(CompositionGeometry, MultiCameraCaptionIsOneLineAndTelemetryScalesWithTheCell)
{
    SCompositionInput in = PalField(33103);
    in.captionLines = 3;
    const SCompositionGeometry g = ComputeComposition(in);
    EXPECT_EQ(g.captionHeight, 30);
    // 205 x 75 scaled to the cell of 259 x 200, not to the whole picture.
    EXPECT_EQ(g.telemetryWidth, 73);
    EXPECT_EQ(g.telemetryHeight, 56);
    EXPECT_EQ(g.telemetryTop, 200 - 48 - 56);

    in.viewMode = 33102;
    EXPECT_EQ(ComputeComposition(in).captionHeight, 90);
}

TEST(CompositionGeometry, SizeLevelsShrinkTheSingleCameraPicture)
{
    struct SCase {
        int level;
        SEdges picture;
        int telemetryWidth, telemetryHeight;
    };
    const SCase cases[] = {
        {0, {141, 0, 659, 400}, 147, 113},
        {5, {270, 100, 530, 300}, 36, 28},
        {6, {270, 100, 530, 300}, 36, 28},
        {4, {335, 150, 465, 250}, 55, 42},
    };
    for (const SCase& c : cases) {
        SCompositionInput in = PalField();
        in.transmitLevel = c.level;
        const SCompositionGeometry g = ComputeComposition(in);
        EXPECT_EQ(g.picture, c.picture) << c.level;
        EXPECT_EQ(g.telemetryWidth, c.telemetryWidth) << c.level;
        EXPECT_EQ(g.telemetryHeight, c.telemetryHeight) << c.level;
    }
    // The layouts are not shrunk.
    SCompositionInput quad = PalField(33103);
    quad.transmitLevel = 4;
    EXPECT_EQ(ComputeComposition(quad).picture, (SEdges{141, 0, 659, 400}));
}

TEST(CompositionGeometry, AspectWithinTheToleranceKeepsTheArea)
{
    EXPECT_EQ(ComputeComposition(Still({0, 0, 400, 300})).picture, (SEdges{0, 0, 400, 300}));
    EXPECT_EQ(ComputeComposition(Still({0, 0, 401, 300})).picture, (SEdges{0, 0, 401, 300})); // 0.0033
    EXPECT_EQ(ComputeComposition(Still({0, 0, 403, 300})).picture, (SEdges{1, 0, 402, 300})); // 0.01
    // Too tall: the picture takes the width, centred vertically.
    EXPECT_EQ(ComputeComposition(Still({0, 0, 400, 400})).picture, (SEdges{0, 50, 400, 350}));
    // Without an image window nothing is fitted.
    SCompositionInput in = Still({0, 0, 400, 400});
    in.haveWindow = false;
    EXPECT_EQ(ComputeComposition(in).picture, (SEdges{0, 0, 400, 400}));
}

TEST(CompositionGeometry, TextPanelTakesTheRoomBesideThePicture)
{
    SCompositionInput in = PalField();
    in.showTextLines = true;
    SCompositionGeometry g = ComputeComposition(in);
    EXPECT_EQ(g.picture, (SEdges{0, 0, 518, 400}));
    EXPECT_EQ(g.textLeft, 526);

    // A panel narrower than the minimum shrinks the picture so that the
    // panel gets exactly the minimum.
    in.minimumTextWindowWidth = 400;
    g = ComputeComposition(in);
    EXPECT_EQ(g.textLeft, 400);
    EXPECT_EQ(g.picture, (SEdges{0, 49, 391, 351}));
    EXPECT_EQ(g.area.right - g.textLeft, 400);

    // A narrow picture in a wide area: the panel is as wide as the picture,
    // which stands in the middle of the room left of the panel.
    in = Still({0, 0, 900, 300});
    in.showTextLines = true;
    g = ComputeComposition(in);
    EXPECT_EQ(g.picture, (SEdges{47, 0, 447, 300}));
    EXPECT_EQ(g.textLeft, 500);
    in.minimumTextWindowWidth = 450;
    g = ComputeComposition(in);
    EXPECT_EQ(g.picture, (SEdges{22, 0, 422, 300}));
    EXPECT_EQ(g.textLeft, 450);
}

// A panel with nothing to say (a watched register between transactions)
// keeps only its minimum width, none by default: the picture stands in the
// middle of the rest, as without a panel.
TEST(CompositionGeometry, AnEmptyTextPanelKeepsOnlyItsMinimum)
{
    const struct {
        SCompositionInput in;
        int minimum;
        SEdges picture;
        int textLeft;
    } cases[] = {
        {PalField(), 0, {141, 0, 659, 400}, 800},
        {PalField(), 200, {37, 0, 555, 400}, 600},
        {Still({0, 0, 900, 300}), 0, {250, 0, 650, 300}, 900},
        {Still({0, 0, 900, 300}), 450, {22, 0, 422, 300}, 450},
        // A minimum wider than the room beside the picture shrinks it, as
        // for a panel that has text.
        {PalField(), 400, {0, 49, 391, 351}, 400},
    };
    for (const auto& c : cases) {
        SCompositionInput in = c.in;
        in.showTextLines = true;
        in.textLinesEmpty = true;
        in.minimumTextWindowWidth = c.minimum;
        const SCompositionGeometry g = ComputeComposition(in);
        EXPECT_EQ(g.picture, c.picture) << in.area.right << " " << c.minimum;
        EXPECT_EQ(g.textLeft, c.textLeft) << in.area.right << " " << c.minimum;
        // Without a panel the picture stands where an empty one leaves it.
        if (c.minimum == 0) {
            in.showTextLines = false;
            EXPECT_EQ(ComputeComposition(in).picture, c.picture);
        }
    }
}

TEST(CompositionGeometry, NothingToComposeWithoutAnAreaOrAPicture)
{
    for (const SEdges area : {SEdges{0, 0, 0, 0}, SEdges{0, 0, 800, 0}, SEdges{10, 10, 5, 400}}) {
        SCompositionInput in = PalField();
        in.area = area;
        EXPECT_FALSE(ComputeComposition(in).valid);
    }
    SCompositionInput in = PalField();
    in.imageHeight = 24; // all top rows
    EXPECT_FALSE(ComputeComposition(in).valid);
    in = PalField(33105);
    in.area = {0, 0, 3, 2}; // cells of no size
    EXPECT_FALSE(ComputeComposition(in).valid);
    in = PalField();
    in.showTextLines = true;
    in.minimumTextWindowWidth = 5000; // no room left for the picture
    EXPECT_FALSE(ComputeComposition(in).valid);
}

TEST(CompositionGeometry, TextPanelFontHeight)
{
    const std::vector<std::string> sixty = {std::string(60, 'x'), "short"};
    EXPECT_EQ(TextPanelFontHeight(430, sixty, 12), 20);   // n limited to 40
    EXPECT_EQ(TextPanelFontHeight(430, {"abc"}, 12), 40); // n raised to 20
    EXPECT_EQ(TextPanelFontHeight(430, {std::string(30, 'x')}, 12), 26);
    EXPECT_EQ(TextPanelFontHeight(130, sixty, 12), 12); // the minimum size
    EXPECT_EQ(TextPanelFontHeight(10, {}, 12), 12);
}
