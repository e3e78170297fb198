// The texts drawn into pictures: outlined lines, the GPS and speed lines,
// the caption band with its second face after 0x01 and its kept masks, and
// AVI text strips.
#include "viewcore/image/CaptionMasks.h"
#include "viewcore/image/Dib.h"
#include "viewcore/image/ImageOverlays.h"
#include "viewcore/image/ImagingImage.h"
#include "viewcore/image/TextMask.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kGrey = 0x404040;

// The 32-bit pixels of a small buffer target, all grey.
struct SBuffer {
    SBuffer(int w, int h)
        : width(w)
        , height(h)
        , pixels(size_t(w * h), kGrey)
    {
    }
    SOverlayTarget Target() { return SOverlayTarget{nullptr, pixels.data(), width, height}; }
    uint32_t At(int x, int y) const { return pixels[size_t(y * width + x)]; }
    int width, height;
    std::vector<uint32_t> pixels;
};

uint32_t PixelOf(const ImagingImage& image, int x, int y)
{
    const uint8_t* p = image.PixelBuffer() + y * image.BytesPerLine() + x * 3;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

int GlyphPixels(const CTextMask& mask, int top, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < mask.Width(); ++x)
            count += mask.IsGlyph(x, y);
    return count;
}

bool SameMask(const CTextMask& a, const CTextMask& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.IsGlyph(x, y) != b.IsGlyph(x, y))
                return false;
    return true;
}

SGPSData Sydney()
{
    SGPSData gps;
    gps.Valid = true;
    gps.LatDegrees = 33;
    gps.LatMinutes = 52;
    gps.LatFraction = 1234;
    gps.North = false;
    gps.LonDegrees = 151;
    gps.LonMinutes = 12;
    gps.LonFraction = 5000;
    gps.East = true;
    return gps;
}

// The faces a machine may draw the captions in: the proportional face as
// this machine resolves it, and DejaVu Sans, Nimbus Sans and Liberation Sans
// where they are installed (their lines take 1.16, 1.4 and 1.12 times the
// size, and their letters differ in width).
std::vector<QFont> CaptionFaces()
{
    std::vector<QFont> faces{QFont(QFontInfo(QFont(QString::fromLatin1(kProportionalFace))).family())};
    for (const char* family : {"DejaVu Sans", "Nimbus Sans", "Liberation Sans"})
        if (QFontDatabase::hasFamily(QString::fromLatin1(family)))
            faces.emplace_back(QString::fromLatin1(family));
    return faces;
}

// The text drawn in the font as a caption is, into a room of the size but
// unclipped, with a margin round it: the letter pixels outside the room
// (none when the text fits) and those inside, as a mask of the room.
struct SUnclipped {
    int outside = 0;
    int inside = 0;
    QImage room;
};
SUnclipped DrawUnclipped(const QFont& font, const QSize& size, int flags, const QString& text)
{
    constexpr int kMargin = 40;
    QImage canvas(size.width() + 2 * kMargin, size.height() + 2 * kMargin, QImage::Format_Grayscale8);
    canvas.fill(255);
    const QRect placed(QPoint(kMargin, kMargin), size);
    {
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(placed, flags | Qt::TextDontClip, text);
    }
    SUnclipped result;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const bool ink = canvas.constScanLine(y)[x] < 128;
            (placed.contains(x, y) ? result.inside : result.outside) += ink;
        }
    result.room = canvas.copy(placed);
    return result;
}

} // namespace

TEST(ImageOverlays, OutlinedMaskOnASmallMask)
{
    // One glyph pixel at (3, 3) of a 6 x 6 mask; a second one on the edge.
    CTextMask mask(6, 6);
    mask.SetGlyph(3, 3, true);
    mask.SetGlyph(0, 5, true);
    SBuffer buffer(8, 8);
    ApplyOutlinedMask(mask, buffer.Target(), 1, 1, kOverlayYellow);

    // The block (x - 2 .. x + 1, y - 2 .. y + 1) sees (3, 3) from x and y in
    // 2 .. 5: those pixels are outline, (3, 3) itself the colour.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool nearFirst = x >= 2 && x <= 5 && y >= 2 && y <= 5;
            const bool nearEdge = x <= 2 && y >= 4; // the edge pixel, block cut by the mask
            uint32_t expected = kGrey;
            if ((x == 3 && y == 3) || (x == 0 && y == 5))
                expected = kOverlayYellow;
            else if (nearFirst || nearEdge)
                expected = kOverlayBlack;
            EXPECT_EQ(buffer.At(1 + x, 1 + y), expected) << x << "," << y;
        }
    // Nothing outside the mask's rectangle is written.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(buffer.At(0, i), kGrey);
        EXPECT_EQ(buffer.At(7, i), kGrey);
        EXPECT_EQ(buffer.At(i, 0), kGrey);
        EXPECT_EQ(buffer.At(i, 7), kGrey);
    }
}

TEST(ImageOverlays, OutlinedTextDrawsColourInsideBlackAndStaysInItsRectangle)
{
    SBuffer buffer(120, 40);
    ASSERT_TRUE(DrawOutlinedText(buffer.Target(), {10, 5, 110, 35}, "GPS 12", kOverlayYellow));
    int colour = 0, black = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            const uint32_t p = buffer.At(x, y);
            const bool inside = x >= 10 && x < 110 && y >= 5 && y < 35;
            if (!inside) {
                EXPECT_EQ(p, kGrey) << x << "," << y;
            }
            colour += p == kOverlayYellow;
            black += p == kOverlayBlack;
        }
    EXPECT_GT(colour, 20);
    EXPECT_GT(black, colour); // every glyph pixel is ringed
    // A target smaller than the rectangle only loses what falls outside.
    SBuffer small(30, 10);
    EXPECT_TRUE(DrawOutlinedText(small.Target(), {0, 0, 120, 40}, "GPS 12", kOverlayYellow));
}

TEST(ImageOverlays, GPSAndSpeedLineTexts)
{
    SGPSData gps = Sydney();
    gps.Speed = 1;
    gps.Heading = 270;
    std::vector<std::string> lines = GPSLineTexts(gps);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "33\xB0"
                        "52.1234S   151\xB0"
                        "12.5000E");
    EXPECT_EQ(lines[1], "Speed   1");
    gps.Speed = 2;
    EXPECT_EQ(GPSLineTexts(gps)[1], "Speed   2   Heading 270");
    gps.North = true;
    gps.East = false;
    gps.LatFraction = 7;
    EXPECT_EQ(GPSLineTexts(gps)[0], "33\xB0"
                                    "52.0007N   151\xB0"
                                    "12.5000W");

    SSpeedData speed;
    speed.Speed = 63;
    speed.SecondSpeed = 60;
    speed.Distance = 152.34;
    speed.Metric = true;
    EXPECT_EQ(SpeedLineText(speed), " 63 km/h (60 km/h) @ 152.3 m");
    speed.Metric = false;
    speed.Speed = 5;
    EXPECT_EQ(SpeedLineText(speed), "  5 mph (60 mph) @ 152.3 ft");
}

TEST(ImageOverlays, GPSLinesSitAboveTheBandAndFallOutsideACell)
{
    CExtraData extra;
    SBuffer untouched(100, 100);
    EXPECT_TRUE(DrawGPSLines(extra, untouched.Target(), {0, 0, 600, 300}, 30, 24));
    EXPECT_EQ(untouched.pixels, std::vector<uint32_t>(100 * 100, kGrey)); // no record, no lines

    extra.GPS = Sydney();
    // A 600 x 300 picture: lines of 10 rows at 300 - 20 - 30 - 24 = 226 and 236.
    SBuffer picture(600, 300);
    ASSERT_TRUE(DrawGPSLines(extra, picture.Target(), {0, 0, 600, 300}, 30, 24));
    int written = 0, outside = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 600; ++x)
            if (picture.At(x, y) != kGrey) {
                ++written;
                outside += y < 226 || y >= 246 || x >= 300;
            }
    EXPECT_GT(written, 0);
    EXPECT_EQ(outside, 0);

    // One cell of a layout above those rows gets nothing.
    SBuffer cell(300, 150);
    EXPECT_TRUE(DrawGPSLines(extra, cell.Target(), {0, 0, 600, 300}, 30, 24));
    EXPECT_EQ(cell.pixels, std::vector<uint32_t>(300 * 150, kGrey));
}

TEST(ImageOverlays, CaptionBandSwitchesFaceAtTheSeparator)
{
    const int width = 360, rows = 60; // two lines of 30
    const int fontHeight = static_cast<int>(30 * 0.95 + 0.9999);
    const CTextMask both = CaptionMask(std::string("Cam 1\x01 text"), width, rows, 2);
    const CTextMask plain = CaptionMask("Cam 1", width, rows, 2);
    ASSERT_TRUE(both.IsValid());

    // The part before 0x01 alone, in the proportional face, centred.
    CTextMask first(width, rows);
    first.Draw(QRect(0, 0, width, rows), TextFont(kProportionalFace, fontHeight), Qt::AlignHCenter | Qt::AlignTop,
               "Cam 1");
    EXPECT_TRUE(SameMask(plain, first));
    // The word after the blank in the fixed face, left, one line lower.
    CTextMask expected = CTextMask(width, rows);
    expected.Draw(QRect(0, fontHeight, width, rows - fontHeight), TextFont(kFixedFace, fontHeight),
                  Qt::AlignLeft | Qt::AlignTop, "text");
    expected.Draw(QRect(0, 0, width, rows), TextFont(kProportionalFace, fontHeight), Qt::AlignHCenter | Qt::AlignTop,
                  "Cam 1");
    EXPECT_TRUE(SameMask(both, expected));
    EXPECT_GT(GlyphPixels(both, fontHeight, rows), 0);
    EXPECT_EQ(GlyphPixels(plain, fontHeight + 2, rows), 0);

    // The caption is cut after the lines the band has room for.
    EXPECT_TRUE(SameMask(CaptionMask("Cam 1\nsecond", width, 30, 1), CaptionMask("Cam 1", width, 30, 1)));
}

TEST(ImageOverlays, CaptionGoesIntoTheBottomRowsBlackOnWhite)
{
    ImageHandle target = ImagingImage::Create(360, 120);
    ASSERT_TRUE(target);
    CDib image;
    image.Caption = "Gate 01/02/2026 10:20:30";
    ASSERT_TRUE(DrawCaption(image, *target, 30, 1)); // 30 x 360 / 720 = 15 rows
    int black = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 360; ++x) {
            const uint32_t p = PixelOf(*target, x, y);
            if (y < 105) {
                EXPECT_EQ(p, 0u) << x << "," << y;
            } else {
                EXPECT_TRUE(p == kOverlayWhite || p == kOverlayBlack);
            }
            black += y >= 105 && p == kOverlayBlack;
        }
    EXPECT_GT(black, 10);
    EXPECT_FALSE(DrawCaption(image, *target, 0, 1));
}

// A buffer (a cell of the composite) gets the pixels an image gets, with 255
// in the fourth byte, whether the mask is drawn anew or kept: a kept mask is
// the one of its own caption, also after many others. The width is no
// multiple of eight, the pixels a buffer row takes at a time.
TEST(ImageOverlays, CaptionIntoABufferMatchesTheImageAndKeptMasksAreTheirCaptions)
{
    const int width = 362, height = 40;
    auto drawn = [&](const std::string& caption, CCaptionMasks* masks) {
        CDib image;
        image.Caption = caption;
        SBuffer buffer(width, height);
        SOverlayTarget target = buffer.Target();
        target.opaque = true;
        EXPECT_TRUE(DrawCaption(image, target, width, height, 30, 1, masks));
        return buffer.pixels;
    };
    const std::string caption = "Gate 01/02/2026 10:20:30";
    ImageHandle picture = ImagingImage::Create(width, height);
    CDib image;
    image.Caption = caption;
    ASSERT_TRUE(DrawCaption(image, *picture, 30, 1));
    const std::vector<uint32_t> fresh = drawn(caption, nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t expected = y < height - 15 ? kGrey : PixelOf(*picture, x, y) | 0xFF000000u;
            ASSERT_EQ(fresh[size_t(y * width + x)], expected) << x << "," << y;
        }

    CCaptionMasks masks;
    EXPECT_EQ(drawn(caption, &masks), fresh);
    EXPECT_NE(drawn("Yard 01/02/2026 10:20:31", &masks), fresh);
    for (int second = 0; second < 40; ++second)
        drawn("Gate 01/02/2026 10:21:" + std::to_string(10 + second), &masks);
    EXPECT_EQ(drawn(caption, &masks), fresh);
}

TEST(ImageOverlays, TextStripIsBlackOnWhiteTopRowFirst)
{
    CDib strip;
    ASSERT_TRUE(strip.Create(200, 24));
    ASSERT_TRUE(RenderTextStrip(strip, "10:20:30"));
    const uint8_t* bits = strip.Bits();
    int black = 0;
    for (size_t i = 0; i < strip.BitsSize(); i += 3) {
        ASSERT_EQ(bits[i], bits[i + 1]);
        ASSERT_EQ(bits[i], bits[i + 2]);
        ASSERT_TRUE(bits[i] == 0 || bits[i] == 255);
        black += bits[i] == 0;
    }
    EXPECT_GT(black, 20);
    // The glyphs start near the strip's first stored rows (the mask's top).
    const CTextMask mask = [] {
        CTextMask m(200, 24);
        m.Draw(QRect(0, 0, 200, 24), TextFont(kProportionalFace, 23), Qt::AlignHCenter | Qt::AlignTop, "10:20:30");
        return m;
    }();
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(bits[size_t(y) * 600 + size_t(x) * 3] == 0, mask.IsGlyph(x, y)) << x << "," << y;

    CDib blank;
    ASSERT_TRUE(blank.Create(50, 24));
    EXPECT_TRUE(RenderTextStrip(blank, ""));
    EXPECT_TRUE(std::all_of(blank.Bits(), blank.Bits() + blank.BitsSize(), [](uint8_t b) { return b == 255; }));
    CDib none;
    EXPECT_FALSE(RenderTextStrip(none, "x"));
}

// A caption longer than its AVI strip or its picture's band is drawn whole
// in smaller letters, in every face: drawn unclipped in the font the strip
// takes, no letter pixel leaves the strip, and the strip holds exactly
// those letters. A caption that fits keeps the size its line gives it.
TEST(ImageOverlays, CaptionsKeepEveryLetterInsideTheirPlaceInEverySansFace)
{
    const QString caption = QStringLiteral("16/12/2026 10:00:30 Camera 111");
    constexpr int kCentredTop = Qt::AlignHCenter | Qt::AlignTop;
    for (const QFont& face : CaptionFaces()) {
        SCOPED_TRACE(QFontInfo(face).family().toStdString());
        // The AVI caption strips of a 320 and a 720 pixel camera, and a
        // text strip as narrow as a 160 pixel one's.
        for (const int width : {260, 660, 160}) {
            SCOPED_TRACE(width);
            CDib strip;
            ASSERT_TRUE(strip.Create(width, 24));
            ASSERT_TRUE(RenderTextStrip(strip, caption.toStdString(), face));
            const QFont font = FittedTextFont(face, 23, QSize(width, 24), kCentredTop, caption);
            const SUnclipped drawn = DrawUnclipped(font, QSize(width, 24), kCentredTop, caption);
            EXPECT_EQ(drawn.outside, 0) << "at " << font.pixelSize() << " px";
            EXPECT_GT(drawn.inside, 50);
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(strip.Bits()[size_t(y) * CDib::RowBytes(width, 24) + size_t(x) * 3] == 0,
                              drawn.room.constScanLine(y)[x] < 128)
                        << x << "," << y;
            // Whether the caption fits at its line's size depends on the
            // face (a narrow one fits 260 pixels): the letters tell.
            const QFont whole = TextFont(face, 23);
            const int full = whole.pixelSize();
            const bool fits = DrawUnclipped(whole, QSize(width, 24), kCentredTop, caption).outside == 0;
            if (width == 160) {
                EXPECT_FALSE(fits) << "the narrowest strip makes every face smaller";
            } else if (width == 660) {
                EXPECT_TRUE(fits) << "a 720 pixel camera's strip holds the caption whole in every face";
            }
            if (fits) {
                EXPECT_EQ(font.pixelSize(), full) << "a caption that fits is not made smaller";
            } else {
                EXPECT_LT(font.pixelSize(), full);
            }
            EXPECT_GE(font.pixelSize(), full * width / 720);
        }

        // The band of a saved 160 pixel picture (30 x 160 / 720 rows), with
        // a second part in the fixed face after 0x01.
        const int width = 160, rows = 30;
        const QString second = QStringLiteral("Till 3 total 12.50");
        const CTextMask band = CaptionMask((caption + QChar(1) + QChar(' ') + second).toStdString(), width, rows, 2,
                                           face, QFont(QString::fromLatin1(kFixedFace)));
        const int line = static_cast<int>(15 * 0.95 + 0.9999);
        const QFont firstFont = FittedTextFont(face, line, QSize(width, rows), kCentredTop, caption);
        const QFont secondFont = FittedTextFont(QFont(QString::fromLatin1(kFixedFace)), line, QSize(width, rows - line),
                                                Qt::AlignLeft | Qt::AlignTop, second);
        EXPECT_EQ(DrawUnclipped(firstFont, QSize(width, rows), kCentredTop, caption).outside, 0);
        EXPECT_EQ(DrawUnclipped(secondFont, QSize(width, rows - line), Qt::AlignLeft | Qt::AlignTop, second).outside,
                  0);
        CTextMask expected(width, rows);
        expected.Draw(QRect(0, line, width, rows - line), secondFont, Qt::AlignLeft | Qt::AlignTop, second);
        expected.Draw(QRect(0, 0, width, rows), firstFont, kCentredTop, caption);
        EXPECT_TRUE(SameMask(band, expected));
    }
}
