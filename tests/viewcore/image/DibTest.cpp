/*
 * Builds bitmaps in memory, passes them through a bitmap object and checks the bytes, sizes and
 * fields that come out. Two helpers, or a bitmap just created and written, supply the input, which
 * some tests patch at known header offsets before reading it. A read returns the number of bytes
 * used, or 0 for a refusal, after which the object holds no bitmap. The pixel bound is state
 * shared outside the objects, so the test that lowers it must raise it again.
 */
#include "viewcore/image/Dib.h"
#include "viewcore/image/ByteOrder.h"
#include "viewcore/image/ImageLimits.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A packed bitmap as the wavelet decoder hands it over: the info header
// (24 bits, no colour table) and rows, row r filled with the byte r.
std::string PackedRows(int width, int height, int rowsPresent)
{
    // biSizeImage states the size for the full height even when rowsPresent is smaller, which is
    // how a truncated block is made. Rows get no padding: 100 rows of 720 pixels give 40 + 100 *
    // 2160 = 216040 bytes.
    std::string block;
    BITMAPINFOHEADER info;
    info.biWidth = width;
    info.biHeight = height;
    info.biBitCount = 24;
    info.biSizeImage = static_cast<uint32_t>(width * 3 * height);
    info.AppendTo(block);
    for (int r = 0; r < rowsPresent; ++r)
        block.append(size_t(width) * 3, static_cast<char>(r & 0xFF));
    return block;
}

// A small 8-bit bitmap file: 4 x 2 pixels, three colours, rows of 4 bytes.
std::string EightBitFile()
{
    // The body comes first because the file header needs its size: 40 + 12 + 8 = 60 bytes, 74 with
    // the file header. The bits start at 14 + 40 + 12 = 66.
    std::string body;
    BITMAPINFOHEADER info;
    info.biWidth = 4;
    info.biHeight = 2;
    info.biBitCount = 8;
    info.biSizeImage = 8;
    info.biClrUsed = 3;
    info.AppendTo(body);
    // Entries are stored as blue, green, red and a zero byte, so 0, 0, 255, 0 is red.
    const uint8_t table[] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}; // red, green, blue
    body.append(reinterpret_cast<const char*>(table), sizeof table);
    // The length is passed because the indexes contain zero bytes, at which a plain C string would
    // end.
    body.append("\x00\x01\x02\x00\x02\x01\x00\x01", 8);
    std::string file = "BM";
    AppendLE32(file, static_cast<uint32_t>(14 + body.size()));
    AppendLE32(file, 0);
    AppendLE32(file, 14 + 40 + 12);
    return file + body;
}

} // namespace

TEST(DibTest, CreateMakesABlackTrueColourBitmapAndWritesItAsAFile)
{
    CDib dib;
    ASSERT_TRUE(dib.Create(720, 288));
    ASSERT_NE(dib.Info(), nullptr);
    EXPECT_EQ(dib.Info()->biSizeImage, 720u * 288 * 3);
    EXPECT_EQ(dib.Width(), 720);
    EXPECT_EQ(dib.Height(), 288);
    EXPECT_EQ(dib.NumColors(), 0);
    EXPECT_EQ(dib.Palette(), nullptr);
    ASSERT_EQ(dib.BitsSize(), 720u * 288 * 3);
    EXPECT_TRUE(std::all_of(dib.Bits(), dib.Bits() + dib.BitsSize(), [](uint8_t b) { return b == 0; }));

    std::string file;
    ASSERT_EQ(dib.Write(file, true), 14u + 40 + 720 * 288 * 3);
    ASSERT_EQ(file.size(), 14u + 40 + 720 * 288 * 3);
    const auto* p = reinterpret_cast<const uint8_t*>(file.data());
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(GetLE32(p + 2), file.size());
    EXPECT_EQ(GetLE32(p + 6), 0u);
    EXPECT_EQ(GetLE32(p + 10), 54u);
    // The info header field by field.
    EXPECT_EQ(GetLE32(p + 14), 40u);
    EXPECT_EQ(GetLE32Signed(p + 18), 720);
    EXPECT_EQ(GetLE32Signed(p + 22), 288);
    EXPECT_EQ(GetLE16(p + 26), 1);
    EXPECT_EQ(GetLE16(p + 28), 24);
    EXPECT_EQ(GetLE32(p + 30), 0u);
    EXPECT_EQ(GetLE32(p + 34), 720u * 288 * 3);
    EXPECT_EQ(GetLE32Signed(p + 38), 3000);
    EXPECT_EQ(GetLE32Signed(p + 42), 3000);
    EXPECT_EQ(GetLE32(p + 46), 0u);
    EXPECT_EQ(GetLE32(p + 50), 16777216u);

    // Without the file header the output must be the same bytes from offset 14 on.
    std::string packed;
    EXPECT_EQ(dib.Write(packed, false), 40u + 720 * 288 * 3);
    EXPECT_EQ(packed, file.substr(14));
}

TEST(DibTest, CreateRefusesSizesOutsideTheLimits)
{
    CDib dib;
    // 100000 x 10 is a million pixels, fewer than the 4096 x 2048 accepted in the next test, so a
    // side is limited on its own and not just the pixel count.
    for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-5, 10}, {100000, 10}, {16384, 16384}}) {
        EXPECT_FALSE(dib.Create(w, h)) << w << " x " << h;
        EXPECT_EQ(dib.Info(), nullptr);
        EXPECT_EQ(dib.Bits(), nullptr);
    }
}

// The fuzz targets' lower bound refuses what the full bound takes; it never
// rises above the full bound.
TEST(DibTest, ALowerPixelBoundRefusesLargerPictures)
{
    // The lowered bound is 4194304 pixels: 1920 x 1080 = 2073600 fits, 4096 x 2048 = 8388608 does
    // not.
    CDib dib;
    SetImagePixelBound(int64_t{1} << 22);
    EXPECT_TRUE(dib.Create(1920, 1080));
    EXPECT_FALSE(dib.Create(4096, 2048));
    // Asking for twice the maximum gives the maximum. This also puts the full bound back; left
    // lowered, it would make larger bitmaps fail in later tests of the same process.
    SetImagePixelBound(kMaxImagePixels * 2);
    EXPECT_EQ(ImagePixelBound(), kMaxImagePixels);
    EXPECT_TRUE(dib.Create(4096, 2048));
}

TEST(DibTest, WriteThenReadGivesTheSameBytes)
{
    CDib dib;
    ASSERT_TRUE(dib.Create(5, 3)); // 15 bytes a row: no padding to four
    // Neighbouring bytes differ (byte 36 is 252, byte 37 wraps to 3), so a shifted or padded row
    // would show.
    for (size_t i = 0; i < dib.BitsSize(); ++i)
        dib.Bits()[i] = static_cast<uint8_t>(i * 7);
    for (bool fileHeader : {true, false}) {
        std::string first;
        dib.Write(first, fileHeader);
        CDib copy;
        EXPECT_EQ(copy.Read(first, fileHeader, false), first.size());
        std::string second;
        copy.Write(second, fileHeader);
        EXPECT_EQ(second, first) << "file header " << fileHeader;
    }

    const std::string eight = EightBitFile();
    CDib indexed;
    ASSERT_EQ(indexed.Read(eight, true, false), eight.size());
    EXPECT_EQ(indexed.NumColors(), 3);
    EXPECT_EQ(indexed.PaletteSize(), 12u);
    ASSERT_NE(indexed.Palette(), nullptr);
    EXPECT_EQ(*indexed.Palette(), (std::vector<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}));
    std::string again;
    indexed.Write(again, true);
    EXPECT_EQ(again, eight);
}

TEST(DibTest, ClipboardFormCopiesBitmapAndLeavesTextsBehind)
{
    CDib blank;
    ASSERT_TRUE(blank.Create(720, 279));
    blank.Caption = "not copied";
    const std::string block = blank.CopyToHandle(true);
    ASSERT_EQ(block.size(), 54u + 720 * 279 * 3);

    // The old caption and camera number are set to show that reading clears them; the block
    // carries neither.
    CDib field;
    field.Caption = "old";
    field.Camera = 3;
    EXPECT_EQ(field.ReadFromHandle(block, true, false), block.size());
    EXPECT_EQ(field.Width(), 720);
    EXPECT_EQ(field.Height(), 279);
    EXPECT_EQ(field.Caption, "");
    EXPECT_EQ(field.Camera, 0);

    // With no bitmap, Write returns 0 and leaves the target string as it was, not even emptied.
    CDib empty;
    EXPECT_EQ(empty.CopyToHandle(true), "");
    std::string target = "kept";
    EXPECT_EQ(empty.Write(target, true), 0u);
    EXPECT_EQ(target, "kept");
}

TEST(DibTest, ReversedRowsTurnATopDownBlockUpsideDown)
{
    // Stored row r is filled with r, so a reversed read puts it at row 242 - r: row 0 at 242, row
    // 1 at 241, row 242 at 0.
    const std::string packed = PackedRows(720, 243, 243);
    CDib dib;
    ASSERT_EQ(dib.ReadFromHandle(packed, false, true), packed.size());
    const size_t row = 720 * 3;
    ASSERT_EQ(dib.BitsSize(), row * 243);
    EXPECT_EQ(dib.Bits()[242 * row], 0) << "first stored row is the last row in memory";
    EXPECT_EQ(dib.Bits()[242 * row + row - 1], 0);
    EXPECT_EQ(dib.Bits()[241 * row], 1);
    EXPECT_EQ(dib.Bits()[0], 242);

    // As stored, the rows keep their order.
    CDib stored;
    ASSERT_EQ(stored.ReadFromHandle(packed, false, false), packed.size());
    EXPECT_EQ(stored.Bits()[0], 0);
    EXPECT_EQ(stored.Bits()[242 * row], 242);
}

TEST(DibTest, ShortBlockFillsRowsFromTheTopAsFarAsItReaches)
{
    // 100 full rows and half of the next one.
    std::string packed = PackedRows(720, 243, 100);
    packed.append(360 * 3, '\x7f');
    CDib dib;
    // A reversed read takes whole rows, so the half row of 1080 bytes is not counted. Stored row
    // 99 lands at 242 - 99 = 143, and rows 0 to 142 stay zero.
    ASSERT_EQ(dib.ReadFromHandle(packed, false, true), 40u + 100 * 720 * 3);
    const size_t row = 720 * 3;
    ASSERT_EQ(dib.BitsSize(), row * 243) << "the bits cover every row";
    EXPECT_EQ(dib.Bits()[242 * row], 0);
    EXPECT_EQ(dib.Bits()[143 * row], 99);
    EXPECT_TRUE(std::all_of(dib.Bits(), dib.Bits() + 143 * row, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(dib.Info()->biSizeImage, row * 243);

    // Rows as stored: the missing part stays black, and the bits still
    // cover the whole picture.
    CDib stored;
    // Without reversal the half row is copied too, so the count covers the whole block and row 100
    // starts with 0x7f.
    ASSERT_EQ(stored.ReadFromHandle(packed, false, false), packed.size());
    EXPECT_EQ(stored.BitsSize(), row * 243);
    EXPECT_EQ(stored.Bits()[100 * row], 0x7f);
    EXPECT_EQ(stored.Bits()[101 * row], 0);
}

TEST(DibTest, MalformedBitmapsAreRefusedAndLeaveTheObjectEmpty)
{
    std::string good;
    {
        CDib dib;
        ASSERT_TRUE(dib.Create(8, 4));
        dib.Write(good, true);
    }
    // Overwrites four bytes at a file offset: 10 is the bits offset, 14 the info header's size, 18
    // the width, 22 the height, 30 the compression, 46 the colour count.
    auto with = [&](size_t offset, uint32_t value) {
        std::string bytes = good;
        PutLE32(reinterpret_cast<uint8_t*>(bytes.data()) + offset, value);
        return bytes;
    };
    // Planes (26) and bit count (28) are 16-bit neighbours; a 32-bit write at 26 would change
    // both.
    auto with16 = [&](size_t offset, uint16_t value) {
        std::string bytes = good;
        PutLE16(reinterpret_cast<uint8_t*>(bytes.data()) + offset, value);
        return bytes;
    };
    // A patched case changes a single field, so its refusal points at that field. Read as signed,
    // 0xFFFFFFF0 is a width of -16 and 0x80000000 the lowest 32-bit height, which cannot be
    // negated without overflow.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not BM", "BX" + good.substr(2)},
        {"empty", ""},
        {"file header only", good.substr(0, 14)},
        {"info header cut", good.substr(0, 30)},
        {"no bits", good.substr(0, 54)},
        {"bits offset below 54", with(10, 40)},
        {"bits offset past the end", with(10, 100000)},
        {"info header size below 40", with(14, 12)},
        {"info header size past the bits", with(14, 200)},
        {"zero width", with(18, 0)},
        {"negative width", with(18, 0xFFFFFFF0u)},
        {"huge width", with(18, 1u << 30)},
        {"zero height", with(22, 0)},
        {"huge height", with(22, 0x80000000u)},
        {"two planes", with16(26, 2)},
        {"odd bit count", with16(28, 7)},
        {"compressed", with(30, 1)},
        {"huge colour count", with(46, 100000)},
    };
    for (const auto& c : cases) {
        CDib dib;
        // These two fields are set beforehand because they must outlive a refused read.
        dib.Time = CDateTime(45000.5);
        dib.FirstField = false;
        EXPECT_EQ(dib.Read(c.bytes, true, false), 0u) << c.what;
        EXPECT_EQ(dib.Info(), nullptr) << c.what;
        EXPECT_EQ(dib.Bits(), nullptr) << c.what;
        EXPECT_EQ(dib.Width(), 0) << c.what;
        EXPECT_EQ(dib.Time, CDateTime(45000.5)) << c.what;
        EXPECT_FALSE(dib.FirstField) << c.what;
    }

    // Without a file header a block must at least hold the info header and a
    // byte of bits.
    CDib dib;
    EXPECT_EQ(dib.Read(good.substr(14, 39), false, true), 0u);
    EXPECT_EQ(dib.Read(good.substr(14, 40), false, true), 0u);
}

TEST(DibTest, ColourTableBeyondTheHeaderBlockIsBlackAndLongerHeadersAreReducedTo40Bytes)
{
    // Bits offset 54 for an 8-bit bitmap: its 256 colours are not in the file.
    std::string file = EightBitFile();
    PutLE32(reinterpret_cast<uint8_t*>(file.data()) + 10, 54);
    CDib dib;
    ASSERT_GT(dib.Read(file, true, false), 0u);
    ASSERT_NE(dib.Palette(), nullptr);
    EXPECT_EQ(dib.Palette()->size(), 3u);
    EXPECT_EQ(dib.Palette()->at(0), qRgb(0, 0, 0));

    // A 124-byte header with its colour table after it.
    const std::string eight = EightBitFile();
    // 84 zero bytes stretch the 40-byte header to 124 and push the table back. Header size, bits
    // offset (150) and file size (158) must then be patched to agree.
    std::string longer = eight.substr(0, 54) + std::string(84, '\0') + eight.substr(54);
    auto* p = reinterpret_cast<uint8_t*>(longer.data());
    PutLE32(p + 14, 124);
    PutLE32(p + 10, 14 + 124 + 12);
    PutLE32(p + 2, static_cast<uint32_t>(longer.size()));
    CDib v5;
    ASSERT_EQ(v5.Read(longer, true, false), longer.size());
    ASSERT_NE(v5.Palette(), nullptr);
    EXPECT_EQ(v5.Palette()->at(1), qRgb(0, 255, 0));
    std::string written;
    v5.Write(written, true);
    EXPECT_EQ(written, eight) << "written back with a 40-byte header that matches its bits offset";
}

TEST(DibTest, ChannelOperationsWorkOnEveryPixel)
{
    CDib dib;
    ASSERT_TRUE(dib.Create(2, 1));
    const uint8_t pixels[] = {1, 2, 3, 4, 5, 6};
    std::copy(std::begin(pixels), std::end(pixels), dib.Bits());
    EXPECT_TRUE(dib.SwapRedBlue());
    EXPECT_EQ(std::vector<uint8_t>(dib.Bits(), dib.Bits() + 6), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
    std::copy(std::begin(pixels), std::end(pixels), dib.Bits());
    // Rotation moves a pixel's third byte to the front, while the swap leaves the middle byte in
    // place. The pixels are copied in again so that it does not start from swapped bytes.
    EXPECT_TRUE(dib.RotateChannels());
    EXPECT_EQ(std::vector<uint8_t>(dib.Bits(), dib.Bits() + 6), (std::vector<uint8_t>{3, 1, 2, 6, 4, 5}));

    CDib empty;
    EXPECT_TRUE(empty.SwapRedBlue());
    EXPECT_TRUE(empty.RotateChannels());
    EXPECT_FALSE(empty.CreatePalette());
}

TEST(DibTest, CountCaptionLines)
{
    // An empty caption has no lines; otherwise the count is the line feeds plus one, so a lone
    // line feed gives 2.
    const struct {
        const char* caption;
        int lines;
    } cases[] = {{"", 0}, {"Camera 1", 1}, {"Camera 1\n12/03/2024 10:00:00", 2}, {"\n", 2}, {"a\nb\nc", 3}};
    for (const auto& c : cases) {
        CDib dib;
        dib.Caption = c.caption;
        EXPECT_EQ(dib.CountCaptionLines(), c.lines) << c.caption;
    }
}

TEST(DibTest, AttachedImageReplacesTheBitmapAndFreeKeepsTheTime)
{
    CDib dib;
    ASSERT_TRUE(dib.Create(720, 288));
    dib.Caption = "Camera 2";
    dib.Camera = 2;
    dib.Time = CDateTime(2024, 3, 12, 10, 0, 0);
    dib.Milliseconds = 480;
    dib.FirstField = false;
    dib.SetTextLines({"line 1", "line 2"});

    // Attaching an image drops the bitmap but keeps caption and camera number. Write then gives 0,
    // as there are no bitmap bits to store.
    ASSERT_TRUE(dib.AttachImage(ImagingImage::Create(352, 240)));
    EXPECT_EQ(dib.Width(), 352) << "the image's width, not biWidth";
    EXPECT_EQ(dib.Height(), 240);
    EXPECT_EQ(dib.Info(), nullptr);
    EXPECT_EQ(dib.Bits(), nullptr);
    EXPECT_EQ(dib.Caption, "Camera 2");
    EXPECT_EQ(dib.Camera, 2);
    std::string none;
    EXPECT_EQ(dib.Write(none, true), 0u);

    // These fields get values other than their cleared ones, so that Free is seen to reset them.
    dib.Blank = true;
    dib.ShowTextLines = true;
    dib.TopRows = 24;
    dib.CaptionFormat = "Camera 2 %s";
    dib.Free();
    EXPECT_EQ(dib.Image(), nullptr);
    EXPECT_EQ(dib.Width(), 0);
    EXPECT_EQ(dib.Caption, "");
    EXPECT_EQ(dib.CaptionFormat, "");
    EXPECT_EQ(dib.Camera, 0);
    EXPECT_FALSE(dib.Blank);
    EXPECT_FALSE(dib.ShowTextLines);
    EXPECT_EQ(dib.TopRows, 0);
    // The vector starts with an entry to show that GetTextLines replaces the content instead of
    // adding to it.
    std::vector<std::string> lines{"x"};
    dib.GetTextLines(lines);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(dib.Time, CDateTime(2024, 3, 12, 10, 0, 0));
    EXPECT_EQ(dib.Milliseconds, 480);
    EXPECT_FALSE(dib.FirstField);
}
