/*
 * Feeds hand-built byte strings to a parser of extra image data and checks the records that come
 * out, then the figures, text layout, picture and CSV line made from telemetry. Payload builders
 * make the content, Block puts a 12-byte header before it, ImageData sets the chain behind a
 * 20-byte header and some pixels, and Parse hands the bytes over. Tests damage a chain by changing
 * the finished bytes. One CExtraData may be parsed into repeatedly, since a new parse replaces the
 * earlier result.
 */
#include "viewcore/image/ByteOrder.h"
#include "viewcore/image/ExtraData.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <sstream>

namespace {

std::string LE32(uint32_t value)
{
    std::string out;
    AppendLE32(out, value);
    return out;
}

std::string LE16(uint16_t value)
{
    std::string out;
    AppendLE16(out, value);
    return out;
}

// A block of the chain; next leads to the block right after it unless it is
// the last.
std::string Block(uint32_t type, const std::string& payload, bool last = false)
{
    // The header is next, type and payload length, 32 bits each. Next counts from the start of
    // this block, so a 29-byte payload gives 12 + 29 = 41, and 0 ends the chain.
    return LE32(last ? 0 : static_cast<uint32_t>(12 + payload.size())) + LE32(type) +
           LE32(static_cast<uint32_t>(payload.size())) + payload;
}

// Image data: a 20-byte header, some pixel bytes, then the chain with its
// header value and blocks.
std::string ImageData(const std::string& blocks, int32_t headerValue = 77)
{
    // A negative value at offset 16 announces a chain, and its magnitude is where the chain
    // starts: -(20 + 10) = -30. The header value stands at 30 and the first block at 34.
    std::string data(20, '\0');
    const std::string pixels(10, 'P');
    PutLE32(reinterpret_cast<uint8_t*>(data.data()) + 16, static_cast<uint32_t>(-int32_t(20 + pixels.size())));
    return data + pixels + LE32(static_cast<uint32_t>(headerValue)) + blocks;
}

// Content of a type-1 block; tests change fields before calling Payload. The defaults make a valid
// record of version 1.
struct Telemetry {
    uint8_t brake = 0, accel = 0, accelMax = 200, accelMin = 0;
    float speed = 0, aux = 0;
    uint8_t logger[4] = {130, 140, 128, 128};
    uint8_t video[4] = {120, 110, 100, 100};
    int8_t gear = 0;
    uint32_t version = 1;

    std::string Payload() const
    {
        // Order and widths are the stored layout: the version, four single bytes, three 32-bit
        // values, two groups of four bytes and the gear, 29 bytes in total. 0xDEADBEEF fills the
        // value that comes back as NotUsed.
        std::string p = LE32(version);
        p.push_back(static_cast<char>(brake));
        p.push_back(static_cast<char>(accel));
        p.push_back(static_cast<char>(accelMax));
        p.push_back(static_cast<char>(accelMin));
        p += LE32(std::bit_cast<uint32_t>(speed)) + LE32(0xDEADBEEF) + LE32(std::bit_cast<uint32_t>(aux));
        p.append(reinterpret_cast<const char*>(logger), 4);
        p.append(reinterpret_cast<const char*>(video), 4);
        p.push_back(static_cast<char>(gear));
        return p;
    }
};

std::string GpsPayload()
{
    // The lone zero before 0x1234 is filler, so that the 16-bit number stands at the even offset
    // 10.
    std::string p = LE32(1) + "\x01\x02\x03\x04\x05" + std::string(1, '\0') + LE16(0x1234);
    // Literals with zero bytes are given their length, or they would end at the first zero. A
    // direction flag follows the numbers it belongs to: North comes after the latitude's fraction,
    // just before the longitude's degrees, and East after the longitude's fraction.
    p += std::string("\x01\x33\x15\x00", 4) + LE16(5432) + std::string("\x00\x02\x2A\x00", 4) + LE16(9876) +
         std::string("\x01\x00\x00\x00", 4) + LE32(static_cast<uint32_t>(-40)) + LE32(270);
    return p;
}

std::string SpeedPayload(double distance)
{
    // The distance is a double sent as two 32-bit halves, low half first, which gives the bytes of
    // one little-endian 64-bit value. The payload is 24 bytes long, the last three being filler
    // after the Metric flag.
    std::string p = LE32(1) + LE32(88) + LE32(static_cast<uint32_t>(-3));
    const uint64_t bits = std::bit_cast<uint64_t>(distance);
    p += LE32(static_cast<uint32_t>(bits)) + LE32(static_cast<uint32_t>(bits >> 32));
    return p + std::string("\x01\x00\x00\x00", 4);
}

void Parse(CExtraData& extra, const std::string& data)
{
    extra.Parse(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

// HeaderValue is left out on purpose: it can be set without a chain, so tests check it separately.
bool Empty(const CExtraData& extra)
{
    return !extra.Telemetry && extra.ValueList.empty() && extra.AudioBlocks.empty() && extra.PoliceItems.empty() &&
           !extra.GPS && !extra.SpeedCheck;
}

} // namespace

TEST(ExtraDataTest, HeaderValueWithoutAChain)
{
    CExtraData extra;
    // A positive value at offset 16 is itself the header value, with no chain. More than 20 bytes
    // are needed to read it, so one extra byte makes the difference.
    std::string data(20, '\0');
    PutLE32(reinterpret_cast<uint8_t*>(data.data()) + 16, 5);
    Parse(extra, data);
    EXPECT_FALSE(extra.HeaderValue) << "20 bytes are too few";
    EXPECT_TRUE(Empty(extra));

    Parse(extra, data + "x");
    ASSERT_TRUE(extra.HeaderValue);
    EXPECT_EQ(*extra.HeaderValue, 5);
    EXPECT_TRUE(Empty(extra));

    // A null pointer yields nothing whatever length is stated, and the value from the parse before
    // is cleared.
    extra.Parse(nullptr, 100);
    EXPECT_FALSE(extra.HeaderValue);
}

TEST(ExtraDataTest, BlocksOfEveryTypeAreRead)
{
    Telemetry t;
    t.brake = 1;
    t.accel = 50;
    t.speed = -12.7f;
    t.aux = 1.5f;
    t.gear = -1;
    // After the version, items follow back to back: a signed 16-bit number, a 32-bit number, a
    // text length and the text. The second item has length 0 and ends exactly with the block.
    std::string police =
        LE16(1) + LE16(static_cast<uint16_t>(-2)) + LE32(0xA1B2C3D4) + LE16(5) + "PC 12" + LE16(7) + LE32(9) + LE16(0);
    // List values are signed tenths: 15 becomes 1.5 and -25 becomes -2.5.
    std::string values = LE16(1) + LE16(15) + LE16(static_cast<uint16_t>(-25));
    std::string audio = LE16(1) + LE16(static_cast<uint16_t>(-9)) + LE16(11) + "abcd";
    // Type 7 stands between known types to show that it is passed over and the chain goes on.
    const std::string data =
        ImageData(Block(1, t.Payload()) + Block(7, "ignored") + Block(2, values) + Block(3, audio) + Block(4, police) +
                  Block(5, GpsPayload()) + Block(6, SpeedPayload(123.25), true));
    CExtraData extra;
    Parse(extra, data);
    ASSERT_TRUE(extra.HeaderValue);
    EXPECT_EQ(*extra.HeaderValue, 77);

    ASSERT_TRUE(extra.Telemetry);
    EXPECT_EQ(extra.Telemetry->Version, 1);
    EXPECT_EQ(extra.Telemetry->Brake, 1);
    EXPECT_EQ(extra.Telemetry->Accel, 50);
    EXPECT_EQ(extra.Telemetry->AccelMax, 200);
    EXPECT_FLOAT_EQ(extra.Telemetry->Speed, -12.7f);
    EXPECT_EQ(extra.Telemetry->NotUsed, static_cast<int32_t>(0xDEADBEEF));
    EXPECT_FLOAT_EQ(extra.Telemetry->Aux, 1.5f);
    // 130 must not turn negative, as this byte is unsigned, while the gear byte 0xFF reads as -1.
    EXPECT_EQ(extra.Telemetry->LoggerA, 130);
    EXPECT_EQ(extra.Telemetry->LoggerZeroB, 128);
    EXPECT_EQ(extra.Telemetry->VideoB, 110);
    EXPECT_EQ(extra.Telemetry->Gear, -1);

    EXPECT_EQ(extra.ValueList, (std::vector<double>{1.5, -2.5}));
    ASSERT_EQ(extra.AudioBlocks.size(), 1u);
    EXPECT_EQ(extra.AudioBlocks[0].ValueB, -9);
    EXPECT_EQ(extra.AudioBlocks[0].ValueA, 11);
    EXPECT_EQ(extra.AudioBlocks[0].DataLength, 4);
    EXPECT_EQ(std::string(extra.AudioBlocks[0].Data.begin(), extra.AudioBlocks[0].Data.end()), "abcd");
    ASSERT_EQ(extra.PoliceItems.size(), 2u);
    EXPECT_EQ(extra.PoliceItems[0].ShortValue, -2);
    EXPECT_EQ(extra.PoliceItems[0].LongValue, 0xA1B2C3D4u);
    EXPECT_EQ(extra.PoliceItems[0].Text, "PC 12");
    EXPECT_EQ(extra.PoliceItems[1].Text, "");

    SGPSData gps;
    ASSERT_TRUE(extra.GetGPSData(gps));
    EXPECT_EQ(gps.Values[4], 5);
    EXPECT_EQ(gps.Value16, 0x1234);
    EXPECT_TRUE(gps.Valid);
    EXPECT_EQ(gps.LatDegrees, 0x33);
    EXPECT_EQ(gps.LatMinutes, 0x15);
    EXPECT_EQ(gps.LatFraction, 5432);
    EXPECT_FALSE(gps.North);
    EXPECT_EQ(gps.LonDegrees, 2);
    EXPECT_EQ(gps.LonMinutes, 0x2A);
    EXPECT_EQ(gps.LonFraction, 9876);
    EXPECT_TRUE(gps.East);
    EXPECT_EQ(gps.Speed, -40);
    EXPECT_EQ(gps.Heading, 270);

    SSpeedData speed;
    ASSERT_TRUE(extra.GetSpeedData(speed));
    EXPECT_EQ(speed.Speed, 88);
    EXPECT_EQ(speed.SecondSpeed, -3);
    EXPECT_DOUBLE_EQ(speed.Distance, 123.25);
    EXPECT_TRUE(speed.Metric);

    extra.Clear();
    EXPECT_TRUE(Empty(extra));
    EXPECT_FALSE(extra.HeaderValue);
    EXPECT_FALSE(extra.GetGPSData(gps));
    EXPECT_FALSE(extra.GetSpeedData(speed));
}

TEST(ExtraDataTest, LaterBlocksReplaceOrRemoveEarlierRecords)
{
    Telemetry t;
    // 28 bytes leave out the gear, the last of the 29.
    const std::string shortTelemetry = t.Payload().substr(0, 28);
    std::string wrongVersion = t.Payload();
    wrongVersion[0] = 2;
    // A later telemetry block of at least 4 bytes removes the earlier record even when it is
    // refused itself. Fewer than 4 bytes cannot hold a version and change nothing.
    const struct {
        const char* what;
        std::string blocks;
        bool telemetry;
    } cases[] = {
        {"28 bytes are too few", Block(1, shortTelemetry, true), false},
        {"a later invalid block removes the record", Block(1, t.Payload()) + Block(1, wrongVersion, true), false},
        {"a later short block removes it too", Block(1, t.Payload()) + Block(1, shortTelemetry, true), false},
        {"fewer than 4 bytes are ignored", Block(1, t.Payload()) + Block(1, "ab", true), true},
        {"only a type-7 block", Block(7, "whatever", true), false},
    };
    for (const auto& c : cases) {
        CExtraData extra;
        Parse(extra, ImageData(c.blocks));
        EXPECT_EQ(extra.Telemetry.has_value(), c.telemetry) << c.what;
        EXPECT_EQ(*extra.HeaderValue, 77) << c.what;
        if (!c.telemetry) {
            EXPECT_EQ(extra.DrawTelemetry(200, 120, nullptr, nullptr), nullptr) << c.what;
        }
    }

    // Lists differ from telemetry here: a second list of version 1 replaces the first, but one of
    // version 2 leaves it standing.
    CExtraData extra;
    Parse(extra, ImageData(Block(2, LE16(1) + LE16(10) + LE16(20)) + Block(2, LE16(1) + LE16(30), true)));
    EXPECT_EQ(extra.ValueList, (std::vector<double>{3.0})) << "the second list replaces the first";
    Parse(extra, ImageData(Block(2, LE16(1) + LE16(10)) + Block(2, LE16(2) + LE16(30), true)));
    EXPECT_EQ(extra.ValueList, (std::vector<double>{1.0})) << "a list of another version is skipped";
}

TEST(ExtraDataTest, MalformedChainsStopWhereTheyNoLongerFit)
{
    Telemetry t;
    const std::string telemetry = Block(1, t.Payload());
    // Overwrites next, the first header value, so that the chain leads somewhere other than the
    // following block.
    auto withNext = [](std::string block, uint32_t next) {
        PutLE32(reinterpret_cast<uint8_t*>(block.data()), next);
        return block;
    };
    auto withLength = [](std::string block, uint32_t length) {
        PutLE32(reinterpret_cast<uint8_t*>(block.data()) + 8, length);
        return block;
    };
    const std::string gps = Block(5, GpsPayload(), true);
    // A block is read if its payload fits and its next block's header does too. A GPS header cut
    // to 11 of 12 bytes therefore costs the telemetry before it, while a GPS length of 1000 costs
    // just the GPS record. A next of 12 lands in the telemetry's own payload, so the GPS block is
    // missed. A malformed police item is dropped, yet the chain goes on to the GPS block; its
    // length 0xFFFF counts as -1.
    const struct {
        const char* what;
        std::string data;
        bool header, telemetry, gps;
    } cases[] = {
        {"chain beyond the data", ImageData("").substr(0, 32), false, false, false},
        // A block whose next one does not fit is not read either.
        {"block header cut", ImageData(telemetry + gps.substr(0, 11)), true, false, false},
        {"payload longer than the data", ImageData(telemetry + withLength(gps, 1000)), true, true, false},
        {"next beyond the data", ImageData(withNext(telemetry, 5000) + gps), true, false, false},
        {"overlapping blocks", ImageData(withNext(telemetry, 12) + gps), true, true, false},
        {"police item longer than its block",
         ImageData(Block(4, LE16(1) + LE16(1) + LE32(2) + LE16(30) + "short") + gps), true, false, true},
        {"negative police text length", ImageData(Block(4, LE16(1) + LE16(1) + LE32(2) + LE16(0xFFFF) + "x") + gps),
         true, false, true},
    };
    for (const auto& c : cases) {
        CExtraData extra;
        Parse(extra, c.data);
        EXPECT_EQ(extra.HeaderValue.has_value(), c.header) << c.what;
        EXPECT_EQ(extra.Telemetry.has_value(), c.telemetry) << c.what;
        EXPECT_EQ(extra.GPS.has_value(), c.gps) << c.what;
        EXPECT_TRUE(extra.PoliceItems.empty()) << c.what;
    }

    std::string data(40, '\0');
    // This value has no positive counterpart in 32 bits, so negating it to find the chain would
    // overflow.
    PutLE32(reinterpret_cast<uint8_t*>(data.data()) + 16, 0x80000000u); // the most negative offset
    CExtraData extra;
    Parse(extra, data);
    EXPECT_FALSE(extra.HeaderValue);
}

TEST(ExtraDataTest, TelemetryFigures)
{
    // Speed percent is the magnitude against 320, cut to a whole number and held at 100: 12.7
    // gives 3.97, so 3; 400 gives 125, so 100. Accelerator percent is the position between minimum
    // and maximum, and 0 when these are equal. A star marks a negative speed or gear, and gear 0
    // has no text.
    const struct {
        const char* what;
        float speed;
        uint8_t accel, accelMin, accelMax;
        int8_t gear;
        int accelPercent, speedPercent;
        const char* speedText;
        const char* gearText;
    } cases[] = {
        {"still", 0, 0, 0, 200, 0, 0, 0, "0", ""},
        {"no accelerator travel", 10, 90, 50, 50, 3, 0, 3, "10", "3"},
        {"reversing", -12.7f, 100, 0, 200, -1, 50, 3, "12*", "1*"},
        {"beyond full scale", 400, 200, 0, 200, 5, 100, 100, "400", "5"},
        {"full scale", 320, 25, 0, 100, 0, 25, 100, "320", ""},
    };
    for (const auto& c : cases) {
        STelemetryData t;
        t.Speed = c.speed;
        t.Accel = c.accel;
        t.AccelMin = c.accelMin;
        t.AccelMax = c.accelMax;
        t.Gear = c.gear;
        // Logger and video texts are differences from their zero values: 130 - 128 = 2 and 100 -
        // 120 = -20.
        t.LoggerA = 130;
        t.LoggerZeroA = 128;
        t.VideoA = 100;
        t.VideoZeroA = 120;
        const STelemetryFigures f = TelemetryFigures(t);
        EXPECT_EQ(f.accelPercent, c.accelPercent) << c.what;
        EXPECT_EQ(f.speedPercent, c.speedPercent) << c.what;
        EXPECT_EQ(f.speedText, c.speedText) << c.what;
        EXPECT_EQ(f.gearText, c.gearText) << c.what;
        EXPECT_EQ(f.loggerA, "2") << c.what;
        EXPECT_EQ(f.videoA, "-20") << c.what;
    }
    STelemetryData wild;
    // Converting a NaN to an integer is undefined in C++, so it needs a fixed result; full scale
    // is expected.
    wild.Speed = std::bit_cast<float>(0x7FC00000u); // not a number
    EXPECT_EQ(TelemetryFigures(wild).speedPercent, 100);
}

// The telemetry texts fit their places in every sans face a machine may
// give for the program's "Arial": the one this machine resolves, and DejaVu
// Sans, Nimbus Sans and Liberation Sans where they are installed (their
// lines take 1.16, 1.4 and 1.12 times the size). Each text is drawn as the
// picture draws it, but unclipped: no letter pixel leaves its room.
TEST(ExtraDataTest, TelemetryTextsFitTheirPlacesInEverySansFace)
{
    // Extreme values make the texts long: a starred three-digit speed, 100 percent, four-digit
    // offsets with a sign.
    STelemetryData t;
    t.Speed = -318.4f;
    t.Accel = 100;
    t.AccelMax = 100;
    t.LoggerA = -1270;
    t.VideoA = 1270;
    t.VideoB = -1270;
    t.Gear = -12;
    const STelemetryFigures figures = TelemetryFigures(t);
    std::vector<QFont> faces{TelemetryFace()};
    // Families not installed are left out, since Qt would substitute another face and the check
    // would say nothing about the named one.
    for (const char* family : {"DejaVu Sans", "Nimbus Sans", "Liberation Sans"})
        if (QFontDatabase::hasFamily(QString::fromLatin1(family)))
            faces.emplace_back(QString::fromLatin1(family));
    // The panel at the demo's window (single camera and four cells), the
    // smallest transmitted size and a printed page's.
    const struct {
        int width, height, smallestFont;
    } sizes[] = {{147, 113, 5}, {73, 56, 2}, {36, 28, 1}, {200, 120, 6}, {560, 420, 20}};
    // A white border around the panel, so that letters running over its edge still land on the
    // canvas and are counted.
    constexpr int kMargin = 20;
    for (const QFont& face : faces) {
        SCOPED_TRACE(QFontInfo(face).family().toStdString());
        for (const auto& size : sizes) {
            SCOPED_TRACE(size.width);
            const STelemetryTextLayout layout = TelemetryTextLayout(size.width, size.height, figures, face);
            ASSERT_EQ(layout.texts.size(), 13u);
            // The upper limit is a twelfth of the height, 10 for 120, but at least 1. The lower
            // limit keeps a layout from passing by shrinking its texts until they fit.
            EXPECT_LE(layout.fontPixelSize, std::max(1, size.height / 12));
            EXPECT_GE(layout.fontPixelSize, size.smallestFont);
            for (size_t i = 0; i < layout.texts.size(); ++i) {
                const STelemetryText& item = layout.texts[i];
                const QRect room = item.rect;
                EXPECT_TRUE(QRect(0, 0, size.width, size.height).contains(room)) << item.text;
                for (size_t j = i + 1; j < layout.texts.size(); ++j)
                    EXPECT_FALSE(room.intersects(layout.texts[j].rect)) << item.text << " / " << layout.texts[j].text;
                // At a size of 1 the rooms have been checked by now, and just the drawing is
                // skipped.
                if (layout.fontPixelSize <= 1)
                    continue;
                QImage canvas(size.width + 2 * kMargin, size.height + 2 * kMargin, QImage::Format_RGB32);
                canvas.fill(Qt::white);
                const QRect placed = room.translated(kMargin, kMargin);
                {
                    // The inner block ends the painter before the pixels are read.
                    QPainter painter(&canvas);
                    painter.setFont(TelemetryFont(face, layout.fontPixelSize));
                    painter.setPen(Qt::black);
                    painter.drawText(placed,
                                     Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                                     QString::fromStdString(item.text));
                }
                // A letter pixel is one at least half covered; the smallest
                // sizes draw only fainter ones, so drawn at all is any grey.
                int outside = 0, inside = 0;
                for (int y = 0; y < canvas.height(); ++y)
                    for (int x = 0; x < canvas.width(); ++x) {
                        const int grey = qGray(canvas.pixel(x, y));
                        inside += placed.contains(x, y) && grey < 255;
                        outside += !placed.contains(x, y) && grey < 128;
                    }
                EXPECT_EQ(outside, 0) << item.text << " at " << layout.fontPixelSize << " px";
                EXPECT_GT(inside, 0) << item.text;
            }
        }
    }
}

TEST(ExtraDataTest, TelemetryPictureAndCsvLine)
{
    Telemetry t;
    t.brake = 1;
    t.accel = 0;
    t.accelMax = 50;
    t.accelMin = 50; // no travel: 0 % and an empty bar
    t.speed = 400;   // a full speed bar
    t.aux = 1.5f;
    t.gear = -1;
    CExtraData extra;
    Parse(extra, ImageData(Block(1, t.Payload(), true)));

    // 200 x 120: line height 10, bars from row 2 to row 98.
    std::ostringstream csv;
    ImageHandle picture = extra.DrawTelemetry(200, 120, &csv, nullptr);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 200);
    EXPECT_EQ(picture->Height(), 120);
    const QImage& image = picture->Picture();
    EXPECT_EQ(image.pixel(134, 50), qRgb(255, 0, 0)) << "brake applied";
    // Bars fill from the bottom, so black at row 10, near the top, means a full one.
    EXPECT_EQ(image.pixel(90, 10), qRgb(0, 0, 0)) << "speed bar full";
    EXPECT_EQ(image.pixel(178, 50), qRgb(255, 255, 255)) << "accelerator bar empty";
    EXPECT_EQ(image.pixel(178, 97), qRgb(0, 0, 0)) << "its outline";
    // Without a time the first column is X. The line holds raw values: the speed is not held at
    // 320, and the logger value is 130, not its difference of 2.
    EXPECT_EQ(csv.str(), "X,1.50,400.00,0,1,130,-1\n");

    t.brake = 0;
    t.speed = -12.7f;
    Parse(extra, ImageData(Block(1, t.Payload(), true)));
    const CDateTime time(2024, 3, 12, 10, 5, 9);
    // Drawing adds a line to the stream, so the first picture's line is cleared away before the
    // comparison.
    csv.str("");
    picture = extra.DrawTelemetry(200, 120, &csv, &time);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Picture().pixel(134, 50), qRgb(255, 255, 255)) << "brake released";
    // 3 percent of roughly 96 rows is about three rows at the bottom, so row 50 stays white while
    // row 97 is black.
    EXPECT_EQ(picture->Picture().pixel(90, 50), qRgb(255, 255, 255)) << "3 % of the speed bar";
    EXPECT_EQ(picture->Picture().pixel(90, 97), qRgb(0, 0, 0));
    EXPECT_EQ(csv.str(), "12/03/2024 10:05:09,1.50,-12.70,0,0,130,-1\n");

    // A stream that failed is not written to; a size not allowed gives no image.
    std::ostringstream failed;
    // A failed stream costs the CSV line but not the picture, which is still returned.
    failed.setstate(std::ios::failbit);
    EXPECT_NE(extra.DrawTelemetry(60, 24, &failed, nullptr), nullptr);
    EXPECT_EQ(failed.str(), "");
    EXPECT_EQ(extra.DrawTelemetry(0, 120, nullptr, nullptr), nullptr);
}
