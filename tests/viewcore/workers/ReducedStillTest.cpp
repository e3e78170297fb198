// Live JPEG stills decoded at the size their cell of the layout needs: the
// fast-path factor chosen, the geometry kept at the picture's own size, and
// what is saved, printed and exported byte for byte what the full decode of
// the same bytes gives, whatever the layout, the fields, the interlace and
// the flip.
#include "codec/LittleEndian.h"
#include "platform/ManualResetEvent.h"
#include "protocol/ViewLayout.h"
#include "viewcore/image/PictureFrame.h"
#include "viewcore/image/StillPictureDecoder.h"
#include "viewcore/workers/LiveDecoder.h"
#include "viewcore/workers/MainViewPicture.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace {

// A 720 x 576 picture of smooth shapes with a little noise, as a JPEG in a
// live still-image container (flags bit 0: two half-height fields).
std::vector<uint8_t> StillOfShapes(bool twoFields)
{
    QImage image(720, 576, QImage::Format_RGB888);
    std::mt19937 random(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random() % 9) - 4;
            const int r = int(127 + 100 * std::sin(x / 40.0)) + noise;
            const int g = int(127 + 100 * std::cos(y / 30.0)) + noise;
            const int b = (x + y) / 6 % 256;
            image.setPixel(x, y, qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), b));
        }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    std::vector<uint8_t> file(64, 0);
    Put32(&file[0], 0xB5DA4301u);
    Put32(&file[4], 64);
    Put32(&file[8], static_cast<uint32_t>(jpeg.size()));
    Put16(&file[42], 2);
    file[52] = twoFields ? 1 : 0;
    file.insert(file.end(), jpeg.begin(), jpeg.end());
    return file;
}

// The exports' view of a composed picture: the first image they are handed
// and the work image after it is placed.
class CapturedExports : public IPictureExports {
public:
    bool TakesWorkImage(const CDib&) const override { return true; }
    void OnWorkImageFilled(const CDib& first, const CDib*, const CExtraData&) override
    {
        filled = first.Image() ? first.Image()->Picture().copy() : QImage();
    }
    void OnWorkImagePlaced(const CDib&, bool, const ImagingImage& work) override { placed = work.Picture().copy(); }
    std::ostream* TelemetryFile() override { return nullptr; }

    QImage filled;
    QImage placed;
};

// One view's picture fed the same live file again and again, as the live
// worker feeds it: decoded for the layout, delivered, composed.
struct SLiveView {
    SLiveView(const SEdges& area, int layoutMode, bool fullDecode)
        : mode(layoutMode)
        , full(fullDecode)
    {
        picture.MakeBlankCell();
        picture.SetImageArea(area);
        picture.ImageWindowMade();
    }

    // full: as before stills were decoded for their cell, at their own size.
    bool Show(const std::vector<uint8_t>& file, bool interlace, IPictureExports* exports, bool flip)
    {
        SMWHeader first, second;
        first.caption = second.caption = "Gate %s";
        frame.viewMode = mode;
        frame.cell = 1;
        if (full)
            frame.cellNeeds = {};
        if (!decoder.Decode({}, interlace, file.data(), file.size(), first, second, frame))
            return false;
        frame.first.Caption = "Gate 17/12/2026 10:20:30";
        frame.first.CaptionFormat = "Gate %s";
        frame.first.Camera = 2;
        if (!picture.DeliverLiveFrame(frame, run))
            return false;
        const CMainViewPicture::CHold hold(picture);
        SComposeSettings settings;
        settings.flip = flip;
        return hold && picture.Compose(hold, settings, exports).composed;
    }

    ImageHandle SaveImage(bool interlace, bool flip)
    {
        const CMainViewPicture::CHold hold(picture);
        return picture.CreateSaveImage(hold, interlace, flip, [](const CDateTime&) { return std::string("Sale 4"); });
    }

    int HeldWidth()
    {
        const CMainViewPicture::CHold hold(picture);
        return picture.First(hold).Width();
    }

    const int mode;
    const bool full;
    CMainViewPicture picture;
    CLiveDecoder decoder;
    SPictureFrame frame;
    CManualResetEvent run{true};
};

TEST(ReducedStillTest, TheSmallestFastFactorThatStillCoversTheCell)
{
    using SNeed = CStillPictureDecoder::SCellNeed;
    const struct {
        int width, height;
        bool twoFields;
        SNeed need;
        int reduction;
    } cases[] = {
        {720, 576, false, {}, 1},          // no composition yet: its own size
        {720, 576, false, {1024, 768}, 1}, // a pane larger than the picture
        {720, 576, false, {456, 366}, 1},  // four panes of 1024 x 768: 1/2 is 360 x 288
        {720, 576, false, {360, 288}, 2},  // exactly half
        {720, 576, false, {361, 200}, 1},  // one column more than half
        {720, 576, false, {256, 206}, 2},  // twelve panes of 1024 x 768
        {720, 576, false, {180, 144}, 4},  //
        {720, 576, false, {160, 128}, 4},  // twelve panes of 640 x 480
        {720, 576, false, {90, 72}, 8},    // never below 1/8
        {720, 576, false, {10, 10}, 8},    //
        {721, 577, false, {91, 73}, 8},    // libjpeg-turbo rounds the reduced size up
        {720, 572, true, {90, 70}, 2},     // 286-row fields: only 1/2 keeps their border on a row
        {720, 576, true, {90, 72}, 8},     // 288-row fields divide by 8
        {720, 576, false, {0, 100}, 1},    // no need known
    };
    for (const auto& c : cases)
        EXPECT_EQ(CStillPictureDecoder::Reduction(c.width, c.height, c.twoFields, c.need), c.reduction)
            << c.width << " x " << c.height << (c.twoFields ? " in two fields" : "") << " for a cell of "
            << c.need.width << " x " << c.need.height;
}

// The pictures saved, printed and exported from a still held smaller for
// its cell are those of the full decode of the same bytes, pixel for pixel;
// the cell shown from it is the same picture, scaled from fewer pixels.
TEST(ReducedStillTest, SavedAndExportedPicturesAreThoseOfTheFullDecode)
{
    const struct {
        SEdges area;
        int mode;
        int heldWidth; // 720 / the reduction chosen
    } layouts[] = {
        {{0, 0, 1024, 768}, kViewCommandFourPanes, 720}, // the cell is larger than half the picture
        {{0, 0, 640, 480}, kViewCommandFourPanes, 360},    {{0, 0, 1024, 768}, kViewCommandNinePanes, 360},
        {{0, 0, 1024, 768}, kViewCommandTwelvePanes, 360}, {{0, 0, 640, 480}, kViewCommandTwelvePanes, 180},
        {{0, 0, 320, 240}, kViewCommandTwelvePanes, 90},   {{0, 0, 1024, 768}, kViewCommandSinglePane, 720},
    };
    for (const bool twoFields : {false, true}) {
        const std::vector<uint8_t> file = StillOfShapes(twoFields);
        for (const auto& layout : layouts)
            for (const bool interlace : {true, false})
                for (const bool flip : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << "mode " << layout.mode << ", area " << layout.area.Width() << " wide, two fields "
                                 << twoFields << ", interlace " << interlace << ", flip " << flip);
                    SLiveView reduced(layout.area, layout.mode, false);
                    SLiveView full(layout.area, layout.mode, true);
                    // The first composition of a layout tells the size its
                    // cells need; the pictures after it are decoded for it.
                    for (int n = 0; n < 3; ++n) {
                        ASSERT_TRUE(reduced.Show(file, interlace, nullptr, flip));
                        ASSERT_TRUE(full.Show(file, interlace, nullptr, flip));
                    }
                    EXPECT_EQ(reduced.HeldWidth(), layout.heldWidth);
                    EXPECT_EQ(full.HeldWidth(), 720);

                    // The cell shown: the same geometry, a picture close to
                    // the full one's.
                    const QImage& shown = reduced.picture.Composite()->Picture();
                    const QImage& whole = full.picture.Composite()->Picture();
                    ASSERT_EQ(shown.size(), whole.size());
                    double difference = 0;
                    long samples = 0;
                    for (int y = 0; y < shown.height(); ++y)
                        for (int x = 0; x < shown.width(); x += 3, ++samples) {
                            const QRgb a = shown.pixel(x, y), b = whole.pixel(x, y);
                            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                                          std::abs(qBlue(a) - qBlue(b));
                        }
                    EXPECT_LT(difference / (3.0 * double(samples)), 6.0);

                    const ImageHandle saved = reduced.SaveImage(interlace, flip);
                    const ImageHandle savedFull = full.SaveImage(interlace, flip);
                    ASSERT_TRUE(saved && savedFull);
                    EXPECT_EQ(saved->Picture().size(), QSize(720, 576 + 30));
                    EXPECT_TRUE(saved->Picture() == savedFull->Picture());

                    CapturedExports exports, exportsFull;
                    ASSERT_TRUE(reduced.Show(file, interlace, &exports, flip));
                    ASSERT_TRUE(full.Show(file, interlace, &exportsFull, flip));
                    EXPECT_EQ(exports.filled.size(), QSize(720, 576));
                    EXPECT_TRUE(exports.filled == exportsFull.filled);
                    EXPECT_FALSE(exports.placed.isNull());
                    EXPECT_TRUE(exports.placed == exportsFull.placed);
                    // The cell composed from the work image is the full one's too.
                    EXPECT_TRUE(reduced.picture.Composite()->Picture() == full.picture.Composite()->Picture());
                    // And the picture saved after the exports' full decode.
                    const ImageHandle again = reduced.SaveImage(interlace, flip);
                    ASSERT_TRUE(again);
                    EXPECT_TRUE(again->Picture() == savedFull->Picture());
                    // While an export takes every picture, they are decoded
                    // at their own size, not twice: from the next but one
                    // (the worker decodes the next while this is composed).
                    for (int n = 0; n < 2; ++n)
                        ASSERT_TRUE(reduced.Show(file, interlace, &exports, flip));
                    EXPECT_EQ(reduced.HeldWidth(), 720);
                    EXPECT_TRUE(exports.placed == exportsFull.placed);
                }
    }
}

} // namespace
