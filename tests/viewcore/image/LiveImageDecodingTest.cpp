// Live image files into the main view's field images: the two wavelet
// fields and their wrapped frames, the field order, the colour and row rules
// of PAL and NTSC units, the site's time, the extra data, still images with
// their fields, and files that must change nothing.
#include "codec/LittleEndian.h"
#include "codec/WaveletFrame.h"
#include "platform/ManualResetEvent.h"
#include "viewcore/image/PictureFrame.h"
#include "viewcore/workers/LiveDecoder.h"
#include "viewcore/workers/MainViewPicture.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr uint32_t kTelemetryPayload = 29;

SRgbImage Solid(int width, int rows, uint8_t r, uint8_t g, uint8_t b)
{
    SRgbImage image{width, rows, {}};
    for (int i = 0; i < width * rows; ++i)
        image.pixels.insert(image.pixels.end(), {r, g, b});
    return image;
}

std::vector<uint8_t> Field(const SRgbImage& image, uint32_t letter, uint32_t low = 0, uint32_t high = 0,
                           std::vector<uint8_t> extra = {})
{
    SFieldInfo info;
    info.letter = letter;
    info.timeLow = low;
    info.timeHigh = high;
    info.extraBlocks = std::move(extra);
    return EncodeWaveletField(image, 100, info);
}

std::vector<uint8_t> TelemetryBlock(uint8_t gear)
{
    std::vector<uint8_t> block(12 + kTelemetryPayload, 0);
    Put32(&block[4], 1);
    Put32(&block[8], kTelemetryPayload);
    Put32(&block[12], 1);
    block[12 + 28] = gear;
    return block;
}

// The still-image container around a picture.
std::vector<uint8_t> LiveStill(const QByteArray& picture, int type, uint8_t flags, uint64_t fileTime = 0)
{
    std::vector<uint8_t> file(64, 0);
    Put32(&file[0], 0xB5DA4301u);
    Put32(&file[4], 64);
    Put32(&file[8], static_cast<uint32_t>(picture.size()));
    Put32(&file[32], static_cast<uint32_t>(fileTime));
    Put32(&file[36], static_cast<uint32_t>(fileTime >> 32));
    Put16(&file[42], static_cast<uint32_t>(type));
    file[52] = flags;
    file.resize(64 + size_t(picture.size()));
    std::copy(picture.begin(), picture.end(), file.begin() + 64);
    return file;
}

// A JPEG whose rows are black, then white, then the bottom half grey, so
// that the rows each output row came from can be told.
QByteArray BandedJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(
                x, y, y < height / 2 ? (y < height / 4 ? qRgb(0, 0, 0) : qRgb(255, 255, 255)) : qRgb(128, 128, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 100);
    return bytes;
}

int LiveGrey(const ImagingImage& image, int y)
{
    return image.PixelBuffer()[y * image.BytesPerLine() + 3 * (image.Width() / 2)];
}

// A unit's live file decoded as the live session does it and handed to the
// view's picture; a file that does not decode leaves the picture as it was.
class LiveImageDecodingTest : public testing::Test {
protected:
    bool Decode(const std::vector<uint8_t>& file, SLiveUnitInfo unit = {})
    {
        m_first = SMWHeader();
        m_second = SMWHeader();
        m_first.caption = m_second.caption = "Gate %s";
        if (!m_decoder.Decode(unit, m_interlace, file.data(), file.size(), m_first, m_second, m_frame))
            return false;
        const bool taken = m_picture.DeliverLiveFrame(m_frame, m_run);
        m_picture.WakeDelivery();
        return taken;
    }

    // The picture as the view reads it, under the image lock.
    const CDib& First()
    {
        const CMainViewPicture::CHold hold(m_picture);
        return m_picture.First(hold);
    }
    const CDib& Second()
    {
        const CMainViewPicture::CHold hold(m_picture);
        return m_picture.Second(hold);
    }
    const CBuildFile& Held(int field)
    {
        const CMainViewPicture::CHold hold(m_picture);
        return m_picture.HeldField(hold, field);
    }
    const CExtraData& Extra()
    {
        const CMainViewPicture::CHold hold(m_picture);
        return m_picture.Extra(hold);
    }

    // The data length in the chunk header of a wrapped field.
    static uint32_t WrappedDataLength(const CBuildFile& buffer)
    {
        SMWHeader header;
        EXPECT_GT(ReadMWHeader(buffer.Data(), static_cast<int>(buffer.Length()), &header), 0);
        return header.dataLength;
    }
    static uint32_t WrappedRows(const CBuildFile& buffer)
    {
        SMWHeader header;
        const int length = ReadMWHeader(buffer.Data(), static_cast<int>(buffer.Length()), &header);
        return Get32(buffer.Data() + length + 14 + 8);
    }

    CLiveDecoder m_decoder;
    SPictureFrame m_frame;
    CMainViewPicture m_picture;
    CManualResetEvent m_run{true};
    bool m_interlace = true;
    SMWHeader m_first, m_second;
};

} // namespace

TEST_F(LiveImageDecodingTest, TwoFieldsSplitAtTheSecondMarkAndWrapAsFrames)
{
    const std::vector<uint8_t> a = Field(Solid(720, 288, 255, 0, 0), kFieldA);
    const std::vector<uint8_t> b = Field(Solid(720, 288, 0, 0, 255), kFieldB);
    std::vector<uint8_t> file = a;
    file.insert(file.end(), b.begin(), b.end());
    ASSERT_TRUE(Decode(file));

    EXPECT_EQ(m_first.dataLength, a.size() + 54);
    EXPECT_EQ(m_second.dataLength, b.size() + 54);
    EXPECT_EQ(WrappedDataLength(Held(1)), a.size() + 54);
    EXPECT_EQ(WrappedDataLength(Held(2)), b.size() + 54);
    // The second wrapped field ends with the file's last bytes.
    ASSERT_GE(Held(2).Length(), b.size());
    EXPECT_EQ(std::memcmp(Held(2).Data() + Held(2).Length() - b.size(), b.data(), b.size()), 0);
    EXPECT_EQ(WrappedRows(Held(1)), 288u);

    // PAL: red and blue swapped into bitmap order, 24 rows hidden; field A
    // starts the file, so it is not the first field.
    const CDib& one = First();
    const CDib& two = Second();
    ASSERT_EQ(one.Height(), 288);
    ASSERT_EQ(two.Height(), 288);
    EXPECT_EQ(one.Bits()[2], 255);
    EXPECT_EQ(one.Bits()[0], 0);
    EXPECT_EQ(two.Bits()[0], 255);
    EXPECT_EQ(one.TopRows, 24);
    EXPECT_EQ(two.TopRows, 24);
    EXPECT_FALSE(one.FirstField);
    EXPECT_TRUE(two.FirstField);
    EXPECT_TRUE(m_picture.FieldImage());

    // The other letter first: the opposite order.
    std::vector<uint8_t> swapped = Field(Solid(720, 288, 255, 0, 0), kFieldB);
    const std::vector<uint8_t> second = Field(Solid(720, 288, 0, 0, 255), kFieldA);
    swapped.insert(swapped.end(), second.begin(), second.end());
    ASSERT_TRUE(Decode(swapped));
    EXPECT_TRUE(First().FirstField);
    EXPECT_FALSE(Second().FirstField);

    // One field alone: no second image.
    ASSERT_TRUE(Decode(a));
    EXPECT_EQ(Second().Width(), 0);
    EXPECT_EQ(Held(2).Length(), 0u);
}

TEST_F(LiveImageDecodingTest, NtscUnitGets243RowsAndRotatedChannels)
{
    std::vector<uint8_t> file = Field(Solid(720, 243, 10, 200, 90), kFieldA);
    const std::vector<uint8_t> b = Field(Solid(720, 243, 10, 200, 90), kFieldB);
    file.insert(file.end(), b.begin(), b.end());
    ASSERT_TRUE(Decode(file, {false, true, {}}));
    EXPECT_EQ(WrappedRows(Held(1)), 243u);
    const uint8_t* p = First().Bits();
    ASSERT_EQ(First().Height(), 243);
    EXPECT_EQ(p[0], 90); // blue, green, red
    EXPECT_EQ(p[1], 200);
    EXPECT_EQ(p[2], 10);
    EXPECT_EQ(Second().Bits()[2], 10);
}

TEST_F(LiveImageDecodingTest, TimesAreTheSitesForEveryKindOfUnit)
{
    const CDateTimeSpan tenHours(0, 10, 0, 0);
    // 2024-03-05 02:00:00.250 UTC.
    const uint32_t seconds = 1709604000;
    const CDateTime expected(2024, 3, 5, 12, 0, 0);
    ASSERT_TRUE(Decode(Field(Solid(720, 288, 0, 0, 0), kFieldA, seconds, 250000), {false, false, tenHours}));
    EXPECT_EQ(HeaderTime(m_first).Format("%Y-%m-%d %H:%M:%S"), expected.Format("%Y-%m-%d %H:%M:%S"));
    EXPECT_EQ(m_first.milliseconds, 250);
    EXPECT_EQ(HeaderTime(m_second), HeaderTime(m_first));

    const uint64_t fileTime = (uint64_t(seconds) + 11644473600ull) * 10000000ull + 4500000ull;
    ASSERT_TRUE(Decode(Field(Solid(720, 288, 0, 0, 0), kFieldA, uint32_t(fileTime), uint32_t(fileTime >> 32)),
                       {true, false, tenHours}));
    EXPECT_EQ(HeaderTime(m_first).Format("%Y-%m-%d %H:%M:%S"), expected.Format("%Y-%m-%d %H:%M:%S"));
    EXPECT_EQ(m_first.milliseconds, 450);

    // A still image takes the site's time as well.
    ASSERT_TRUE(Decode(LiveStill(BandedJpeg(64, 32), 2, 0, fileTime), {false, false, tenHours}));
    EXPECT_EQ(HeaderTime(m_first).Format("%Y-%m-%d %H:%M:%S"), expected.Format("%Y-%m-%d %H:%M:%S"));
}

TEST_F(LiveImageDecodingTest, ExtraDataOfTheFirstFieldIsRead)
{
    ASSERT_TRUE(Decode(Field(Solid(720, 288, 0, 0, 0), kFieldA, 0, 0, TelemetryBlock(3))));
    ImageHandle panel = Extra().DrawTelemetry(120, 60, nullptr, nullptr);
    EXPECT_NE(panel, nullptr);
    ASSERT_TRUE(Decode(Field(Solid(720, 288, 0, 0, 0), kFieldA)));
    EXPECT_EQ(Extra().DrawTelemetry(120, 60, nullptr, nullptr), nullptr);
}

TEST_F(LiveImageDecodingTest, StillImageRowsFollowTheFieldFlagAndTheInterlaceOption)
{
    const int height = 32;
    // Flag clear: rows as they are.
    ASSERT_TRUE(Decode(LiveStill(BandedJpeg(64, height), 2, 0)));
    EXPECT_FALSE(m_picture.FieldImage());
    const ImagingImage* image = First().Image();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Height(), height);
    EXPECT_LT(LiveGrey(*image, 2), 40);
    EXPECT_GT(LiveGrey(*image, 12), 215);
    EXPECT_NEAR(LiveGrey(*image, 20), 128, 20);

    // Two fields, interlace off: the first field's rows twice, the second
    // (grey) field never shown.
    m_interlace = false;
    ASSERT_TRUE(Decode(LiveStill(BandedJpeg(64, height), 2, 1)));
    image = First().Image();
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < height; ++y)
        EXPECT_NE(std::abs(LiveGrey(*image, y) - 128) < 30, true) << y;
    EXPECT_LT(LiveGrey(*image, 6), 40); // rows 6 and 7: source row 3
    EXPECT_LT(LiveGrey(*image, 7), 40);
    EXPECT_GT(LiveGrey(*image, 24), 215); // source row 12

    // Interlace on: the odd rows come from the second field.
    m_interlace = true;
    ASSERT_TRUE(Decode(LiveStill(BandedJpeg(64, height), 2, 1)));
    image = First().Image();
    EXPECT_LT(LiveGrey(*image, 6), 40);
    EXPECT_NEAR(LiveGrey(*image, 7), 128, 20);

    // An odd height, after a picture of that size whose last row is grey:
    // the fields' last row is black in the kept picture, the rest woven.
    ASSERT_TRUE(Decode(LiveStill(BandedJpeg(64, height + 1), 2, 0)));
    EXPECT_NEAR(LiveGrey(*First().Image(), height), 128, 20);
    for (const bool interlace : {true, false}) {
        m_interlace = interlace;
        ASSERT_TRUE(Decode(LiveStill(BandedJpeg(64, height + 1), 2, 1)));
        image = First().Image();
        ASSERT_EQ(image->Height(), height + 1);
        EXPECT_EQ(LiveGrey(*image, height), 0) << interlace;
        EXPECT_GT(LiveGrey(*image, height - 2), 215) << interlace; // field row 15
        if (interlace)
            EXPECT_NEAR(LiveGrey(*image, height - 1), 128, 20); // the second field's row 15
        else
            EXPECT_GT(LiveGrey(*image, height - 1), 215);
    }
}

TEST_F(LiveImageDecodingTest, FilesThatMustChangeNothing)
{
    const std::vector<uint8_t> good = Field(Solid(720, 288, 255, 0, 0), kFieldA);
    ASSERT_TRUE(Decode(good));
    const std::vector<uint8_t> kept(Held(1).Data(), Held(1).Data() + Held(1).Length());

    std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<uint8_t> garbage(5000, 0x5A);
    std::vector<uint8_t> shortField(good.begin(), good.begin() + 19);
    std::vector<uint8_t> beyond = LiveStill(BandedJpeg(64, 32), 2, 0);
    Put32(&beyond[8], static_cast<uint32_t>(beyond.size())); // offset + length past the end
    std::vector<uint8_t> hugeOffset = LiveStill(BandedJpeg(64, 32), 2, 0);
    Put32(&hugeOffset[4], 0xFFFFFFF0u);
    const std::vector<uint8_t> notType2 = LiveStill(BandedJpeg(64, 32), 3, 0);
    std::vector<uint8_t> notAPicture = LiveStill(QByteArray(500, 'x'), 2, 0);
    std::vector<uint8_t> shortStill(beyond.begin(), beyond.begin() + 40);

    const struct {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"empty", {}},
        {"truncated field", truncated},
        {"garbage", garbage},
        {"shorter than the field prefix", shortField},
        {"picture beyond the file", beyond},
        {"picture offset beyond the file", hugeOffset},
        {"picture type 3", notType2},
        {"picture that is no image", notAPicture},
        {"still header cut short", shortStill},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Decode(c.file)) << c.what;
        EXPECT_TRUE(m_picture.FieldImage()) << c.what;
        ASSERT_EQ(First().Height(), 288) << c.what;
        EXPECT_EQ(First().Bits()[2], 255) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(Held(1).Data(), Held(1).Data() + Held(1).Length()), kept) << c.what;
    }
}

// The live session's decoder reuses the frame it decodes into: frames of one
// size land in the same pixel buffers, and a damaged or strange file after a
// good one is refused with no crash. JPEG stills go through libjpeg-turbo.
TEST(LiveDecoderTest, KeepsTheFrameBuffersAndRefusesBadFiles)
{
    CLiveDecoder decoder;
    SPictureFrame frame;
    SMWHeader first, second;
    std::vector<uint8_t> file = Field(Solid(720, 288, 255, 0, 0), kFieldA);
    const std::vector<uint8_t> b = Field(Solid(720, 288, 0, 0, 255), kFieldB);
    file.insert(file.end(), b.begin(), b.end());
    ASSERT_TRUE(decoder.Decode({}, true, file.data(), file.size(), first, second, frame));
    const uint8_t* bits1 = frame.first.Bits();
    const uint8_t* bits2 = frame.second.Bits();
    ASSERT_TRUE(bits1 && bits2);
    // Blue, green, red from the bottom row up, as the field images hold them.
    EXPECT_EQ(bits1[2], 255);
    EXPECT_EQ(bits1[0], 0);
    EXPECT_EQ(bits2[0], 255);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(decoder.Decode({}, true, file.data(), file.size(), first, second, frame));
        EXPECT_EQ(frame.first.Bits(), bits1);
        EXPECT_EQ(frame.second.Bits(), bits2);
    }

    std::vector<uint8_t> damaged = file;
    damaged[200] ^= 0xFF;
    EXPECT_FALSE(decoder.Decode({}, true, damaged.data(), damaged.size(), first, second, frame));
    const QByteArray jpeg = BandedJpeg(64, 32);
    for (size_t cut : {size_t(jpeg.size()), size_t(jpeg.size()) / 2, size_t(20)}) {
        const QByteArray part = jpeg.left(qsizetype(cut));
        const std::vector<uint8_t> still = LiveStill(part, 2, 0);
        const bool decoded = decoder.Decode({}, true, still.data(), still.size(), first, second, frame);
        if (cut == size_t(jpeg.size())) {
            ASSERT_TRUE(decoded);
            ASSERT_TRUE(frame.first.Image());
            EXPECT_EQ(LiveGrey(*frame.first.Image(), 0), 0);
            EXPECT_GT(LiveGrey(*frame.first.Image(), 12), 240);
            EXPECT_FALSE(frame.fieldImage);
        } else if (cut == 20) {
            EXPECT_FALSE(decoded);
        }
    }
}
