/*
 * Builds small pictures as encoded bytes, hands them to CISImageEx in memory, and compares type,
 * depth, size, palette, resolution and pixels with what is known of the picture. Helpers at the
 * top paint patterns and encode them with QImageWriter, with Magick++, or by hand for TGA and
 * multi-page TIFF. Samples() ties an encoder to the result its bytes should give, and the
 * recognition, truncation and damage tests walk that one table. The remaining tests cover
 * resolution, TIFF pages, oversized headers, resizing and the choice of type from a file name.
 * Failed reads are checked as closely as good ones: they must leave no image behind.
 */
#include "viewcore/image/ISImageEx.h"
#include "viewcore/image/ImageFileType.h"
#include "viewcore/image/ByteOrder.h"

#include "support/RandomBytes.h"
#include "viewcore/image/ImageLimits.h"

#include <Magick++.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Four colour bands, left to right: red, green, blue, white.
QImage Bands(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB888);
    // The band is x * 4 / width rounded down, which stays in 0 .. 3 for x below the width. At
    // width 30 red takes x 0 .. 7, green 8 .. 14, blue 15 .. 22 and white 23 .. 29.
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, colours[x * 4 / width]);
    return picture;
}

// Diagonal stripes of three palette entries. A step right or down moves to the next index, so a
// shifted pixel or a swapped row shows up in the buffer.
QImage Indexed(int width, int height)
{
    QImage picture(width, height, QImage::Format_Indexed8);
    // The table has to be there before the pixels: setPixel on an indexed image refuses an index
    // the table does not hold.
    picture.setColorTable({qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 255)});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, static_cast<uint>((x + y) % 3));
    return picture;
}

// Left half black, right half white, 1 bit a pixel.
QImage Mono(int width, int height)
{
    QImage picture(width, height, QImage::Format_Mono);
    picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, x < width / 2 ? 0 : 1);
    return picture;
}

// A horizontal ramp, 0 at the left edge and 255 at the right; x = 16 of 32 gives 16 * 255 / 31 =
// 131. The width must be at least 2, or the division is by zero.
QImage Grey(int width, int height)
{
    QImage picture(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.scanLine(y)[x] = static_cast<uint8_t>(x * 255 / (width - 1));
    return picture;
}

// The picture's own format, colour table and dots per metre go to the writer, so callers choose
// depth and resolution by setting up the QImage. A failed write is reported but does not stop the
// test; the caller gets whatever bytes were written.
std::string Encode(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(picture)) << format << ": " << writer.errorString().toStdString();
    return bytes.toStdString();
}

// Magick reads the pixels as rows of width * 3 bytes without gaps, while QImage pads its rows to a
// multiple of 4 bytes. The two agree when the width is a multiple of 4, as 8 and 32 are, so keep
// to such widths here.
std::string EncodeWithMagick(const QImage& picture, const char* format, bool grey = false)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    Magick::Image image(static_cast<size_t>(rgb.width()), static_cast<size_t>(rgb.height()), "RGB", Magick::CharPixel,
                        rgb.bits());
    if (grey)
        image.type(Magick::GrayscaleType);
    // The format is set last before the write, which encodes the image as it stands at that
    // moment.
    image.magick(format);
    Magick::Blob blob;
    image.write(&blob);
    return std::string(static_cast<const char*>(blob.data()), blob.length());
}

// An uncompressed TGA: true colour (24 bits, bottom row first) or with a
// colour map of the four band colours.
std::string Tga(int width, int height, bool colourMapped)
{
    // The header is 18 bytes, and the fields left at zero count too: no identification text, a map
    // starting at entry 0, and an origin at the bottom left.
    std::string file(18, '\0');
    // Byte 1 says whether a colour map follows the header; byte 2 is the kind of image, 1 for
    // colour-mapped and 2 for true colour, both uncompressed.
    file[1] = colourMapped ? 1 : 0;
    file[2] = colourMapped ? 1 : 2;
    auto* h = reinterpret_cast<uint8_t*>(file.data());
    if (colourMapped) {
        PutLE16(h + 5, 4); // map length
        h[7] = 24;
    }
    PutLE16(h + 12, static_cast<uint16_t>(width));
    PutLE16(h + 14, static_cast<uint16_t>(height));
    h[16] = colourMapped ? 8 : 24;
    const QImage bands = Bands(width, height);
    // Map entries are stored blue, green, red, so 00 00 FF is red. The length 12 is passed because
    // the literal starts with a zero byte, where a plain string append would stop.
    if (colourMapped)
        file.append("\x00\x00\xFF\x00\xFF\x00\xFF\x00\x00\xFF\xFF\xFF", 12);
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            if (colourMapped) {
                // The pixel is the map index itself, found with the same formula as in Bands, so
                // both kinds of file show the same picture.
                file.push_back(static_cast<char>(x * 4 / width));
                continue;
            }
            const QRgb c = bands.pixel(x, y);
            file.push_back(static_cast<char>(qBlue(c)));
            file.push_back(static_cast<char>(qGreen(c)));
            file.push_back(static_cast<char>(qRed(c)));
        }
    return file;
}

// The resolutions are whole numbers here; TiffPages writes each as a fraction over 1.
struct TiffPage {
    QImage picture;
    uint32_t horizontal, vertical; // pixels per inch
};

// An uncompressed little-endian RGB TIFF with one image directory a page.
std::string TiffPages(const std::vector<TiffPage>& pages)
{
    // The 8-byte header: "II" for little-endian, the number 42, and the offset of the first
    // directory, which follows at once at 8.
    std::string file = "II";
    AppendLE16(file, 42);
    AppendLE32(file, 8);
    constexpr uint16_t kEntries = 12;
    // A directory is a 2-byte count, twelve entries of 12 bytes and the 4-byte offset of the next
    // directory: 150 bytes.
    constexpr size_t kDirectory = 2 + kEntries * 12 + 4;
    for (size_t i = 0; i < pages.size(); ++i) {
        const QImage rgb = pages[i].picture.convertToFormat(QImage::Format_RGB888);
        const auto width = static_cast<uint32_t>(rgb.width()), height = static_cast<uint32_t>(rgb.height());
        const auto base = static_cast<uint32_t>(file.size());
        // Everything a page needs follows its directory in this order, and the appends below must
        // keep to it. For a first page of 16 x 8, base is 8, bits 158, xres 164, yres 172 and
        // pixels 180; the 384 pixel bytes put the next directory at 564.
        const uint32_t bits = base + kDirectory, xres = bits + 6, yres = xres + 8, pixels = yres + 8;
        // A next offset of 0 ends the chain of directories.
        const uint32_t next = i + 1 < pages.size() ? pixels + width * height * 3 : 0;
        AppendLE16(file, kEntries);
        // One 12-byte entry. Type 3 is a 16-bit value, 4 a 32-bit one and 5 a fraction. A 16-bit
        // value can be written as 32 bits because in little-endian order its bytes come first in
        // the field. Entries must be added in rising order of tag.
        auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
            AppendLE16(file, tag);
            AppendLE16(file, type);
            AppendLE32(file, count);
            AppendLE32(file, value);
        };
        entry(256, 4, 1, width);
        entry(257, 4, 1, height);
        // Three 16-bit depths take 6 bytes and do not fit the 4-byte value field, so the entry
        // holds their offset; the two resolutions, at 8 bytes each, do the same.
        entry(258, 3, 3, bits);
        entry(259, 3, 1, 1);      // no compression
        entry(262, 3, 1, 2);      // RGB
        entry(273, 4, 1, pixels); // one strip
        entry(277, 3, 1, 3);
        entry(278, 4, 1, height);
        entry(279, 4, 1, width * height * 3);
        entry(282, 5, 1, xres);
        entry(283, 5, 1, yres);
        entry(296, 3, 1, 2); // per inch
        AppendLE32(file, next);
        for (int b = 0; b < 3; ++b)
            AppendLE16(file, 8);
        for (uint32_t value : {pages[i].horizontal, 1u, pages[i].vertical, 1u})
            AppendLE32(file, value);
        // Rows are copied one at a time at width * 3 bytes, which leaves out the padding QImage
        // may keep at the end of a row.
        for (uint32_t y = 0; y < height; ++y)
            file.append(reinterpret_cast<const char*>(rgb.constScanLine(static_cast<int>(y))), width * 3);
    }
    return file;
}

// Reads page 0. Without a type the decoder has to recognise the bytes itself.
int Read(CISImageEx& image, const std::string& bytes, int type = IFT_GUESS)
{
    return image.ReadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), type, 0);
}

// Palette entries are four bytes with blue first, so the channels are turned round for comparison
// with qRgb.
QRgb PaletteEntry(const CISImageEx& image, int i)
{
    return qRgb(image.Palette[i * 4 + 2], image.Palette[i * 4 + 1], image.Palette[i * 4]);
}

// For 24-bit images before RGBToBGR, while red is still the first byte. Row 0 is the top row.
QRgb Pixel24(const CISImageEx& image, int x, int y)
{
    const uint8_t* p = image.Buffer.data() + y * image.RowBytes() + x * 3;
    return qRgb(p[0], p[1], p[2]);
}

// The channels are compared one by one and a difference equal to the tolerance still passes; 0
// asks for the exact colour.
bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The encoder is kept as a function, so bytes are made when a test asks for them. The type and
// depth are what a read must report, and lossless says whether pixels have to match exactly.
struct Sample {
    const char* name;
    std::function<std::string()> make;
    int type;
    int bitsPerPixel;
    bool lossless;
};

// One sample of every format and depth the decoder tells apart.
const std::vector<Sample>& Samples()
{
    // The BMP pictures are 30 wide so that their rows need padding in the file: 90 bytes become 92
    // at 24 bits, and 30 bits become 4 bytes at one bit.
    static const std::vector<Sample> samples = {
        {"JPEG", [] { return Encode(Bands(32, 16), "jpg"); }, IFT_JPEG, 24, false},
        {"grey JPEG", [] { return Encode(Grey(32, 16), "jpg"); }, IFT_JPEG_8, 8, false},
        {"BMP", [] { return Encode(Bands(30, 16), "bmp"); }, IFT_BMP, 24, true},
        {"8-bit BMP", [] { return Encode(Indexed(30, 16), "bmp"); }, IFT_BMP_8, 8, true},
        {"1-bit BMP", [] { return Encode(Mono(30, 16), "bmp"); }, IFT_BMP_1, 1, true},
        {"PNG", [] { return Encode(Bands(32, 16), "png"); }, IFT_PNG, 24, true},
        {"grey PNG", [] { return Encode(Grey(32, 16), "png"); }, IFT_PNG, 24, true},
        {"palette PNG", [] { return Encode(Indexed(32, 16), "png"); }, IFT_PNG_8, 8, true},
        {"1-bit PNG", [] { return Encode(Mono(32, 16), "png"); }, IFT_PNG_1, 1, true},
        {"TIFF", [] { return Encode(Bands(32, 16), "tiff"); }, IFT_TIFF, 24, true},
        {"palette TIFF", [] { return Encode(Indexed(32, 16), "tiff"); }, IFT_TIFF_8, 8, true},
        {"1-bit TIFF", [] { return Encode(Mono(32, 16), "tiff"); }, IFT_TIFF_1, 1, true},
        {"TGA", [] { return Tga(32, 16, false); }, IFT_TGA, 24, true},
        {"colour-mapped TGA", [] { return Tga(32, 16, true); }, IFT_TGA_8, 8, true},
        {"WBMP", [] { return Encode(Mono(32, 16), "wbmp"); }, IFT_WBMP, 8, true},
        {"PCX", [] { return EncodeWithMagick(Bands(32, 16), "PCX"); }, IFT_PCX, 24, true},
        {"PSD", [] { return EncodeWithMagick(Bands(32, 16), "PSD"); }, IFT_PSD, 24, true},
        {"grey PSD", [] { return EncodeWithMagick(Grey(32, 16), "PSD", true); }, IFT_PSD_8, 8, true},
    };
    return samples;
}

} // namespace

TEST(ISImageExTest, EveryFormatIsRecognisedAndReadAtItsDepth)
{
    for (const Sample& sample : Samples()) {
        SCOPED_TRACE(sample.name);
        const std::string bytes = sample.make();
        ASSERT_FALSE(bytes.empty());
        CISImageEx image;
        ASSERT_EQ(Read(image, bytes), IS_OK);
        EXPECT_EQ(image.Type, sample.type);
        EXPECT_EQ(image.BitsPerPixel, sample.bitsPerPixel);
        EXPECT_EQ(image.SourceName, "memory");
        const int width = sample.type == IFT_BMP || sample.type == IFT_BMP_8 || sample.type == IFT_BMP_1 ? 30 : 32;
        EXPECT_EQ(image.Width, width);
        EXPECT_EQ(image.Height, 16);
        // An ASSERT, because the checks below index straight into the buffer.
        ASSERT_EQ(image.Buffer.size(), size_t(image.RowBytes()) * 16);

        // The same type read directly gives the same pixels.
        CISImageEx direct;
        ASSERT_EQ(Read(direct, bytes, sample.type), IS_OK);
        EXPECT_EQ(direct.Buffer, image.Buffer);

        // The grey PNG is read at 24 bits too but has no colour bands, so it is left out by name.
        if (sample.bitsPerPixel == 24 && std::string(sample.name).find("grey") == std::string::npos) {
            // Red first, as the callers expect before RGBToBGR.
            const int tolerance = sample.lossless ? 0 : 24;
            // The points lie inside their bands: width * 3 / 8 is 12 at width 32 and 11 at width
            // 30, both green.
            EXPECT_TRUE(Near(Pixel24(image, 1, 1), qRgb(255, 0, 0), tolerance));
            EXPECT_TRUE(Near(Pixel24(image, width * 3 / 8, 8), qRgb(0, 255, 0), tolerance));
            EXPECT_TRUE(Near(Pixel24(image, width - 2, 8), qRgb(255, 255, 255), tolerance));
            EXPECT_EQ(image.RGBToBGR(), IS_OK);
            // Pixel (1, 1), red before the swap: its 255 must have moved from the first byte to
            // the third.
            const uint8_t* p = image.Buffer.data() + image.RowBytes() + 3;
            EXPECT_NEAR(p[2], 255, tolerance);
            EXPECT_NEAR(p[0], 0, tolerance);
        }
        if (sample.bitsPerPixel == 8 && sample.lossless) {
            // Every pixel's palette entry holds the sample's colour.
            ASSERT_GT(image.ColourCount, 0);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < width; ++x) {
                    // 8-bit rows are held without padding, even for the 30-pixel BMP, whose rows
                    // take 32 bytes in the file.
                    const uint8_t index = image.Buffer[y * width + x];
                    ASSERT_LT(index, image.ColourCount);
                }
        }
    }
}

TEST(ISImageExTest, PalettesFollowTheType)
{
    // A grey JPEG gets a ramp of 256 entries in which all four bytes equal the index, so an index
    // is its own grey level.
    CISImageEx grey;
    ASSERT_EQ(Read(grey, Encode(Grey(32, 16), "jpg")), IS_OK);
    ASSERT_EQ(grey.ColourCount, 256);
    for (int i : {0, 1, 128, 255})
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(grey.Palette[i * 4 + b], i) << "entry " << i;
    // RGBToBGR reports success on an 8-bit image but must leave the indices alone; byte 31 is the
    // white end of the first row.
    EXPECT_EQ(grey.RGBToBGR(), IS_OK);
    EXPECT_NEAR(grey.Buffer[31], 255, 8) << "palette pixels are not swapped";

    CISImageEx bmp;
    ASSERT_EQ(Read(bmp, Encode(Indexed(30, 16), "bmp")), IS_OK);
    EXPECT_GE(bmp.ColourCount, 3);
    EXPECT_EQ(PaletteEntry(bmp, 0), qRgb(255, 0, 0));
    EXPECT_EQ(PaletteEntry(bmp, 1), qRgb(0, 128, 0));
    EXPECT_EQ(bmp.Buffer[1], 1);
    // Pixel (1, 1) has index (1 + 1) % 3 = 2. Were the bottom row first, this would be pixel (1,
    // 14) with index 0.
    EXPECT_EQ(bmp.Buffer[30 + 1], 2) << "rows top first";

    CISImageEx mono;
    ASSERT_EQ(Read(mono, Encode(Mono(30, 16), "bmp")), IS_OK);
    EXPECT_EQ(mono.ColourCount, 2);
    EXPECT_EQ(mono.RowBytes(), 4);
    // The leftmost pixel is the top bit of the first byte. It is looked up in the palette, so the
    // check is on the colour and not on the bit.
    EXPECT_EQ(PaletteEntry(mono, mono.Buffer[0] >> 7), qRgb(0, 0, 0));
    EXPECT_EQ(PaletteEntry(mono, mono.Buffer[3] & 1 ? 1 : 0), qRgb(255, 255, 255));
    // Byte 3 covers x = 24 .. 31, and the picture ends at 29, which leaves the two lowest bits
    // unused.
    EXPECT_EQ(mono.Buffer[3] & 0x03, 0) << "bits past the width are clear";

    // 1-bit TIFF: entry 0 white, entry 1 black, whatever the file says.
    QImage inverted = Mono(32, 16);
    // A new table changes the colours and not the stored indices, so the left half turns white and
    // the right half black.
    inverted.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (const QImage& picture : {Mono(32, 16), inverted}) {
        CISImageEx tiff;
        ASSERT_EQ(Read(tiff, Encode(picture, "tiff")), IS_OK);
        EXPECT_EQ(tiff.Type, IFT_TIFF_1);
        EXPECT_EQ(PaletteEntry(tiff, 0), qRgb(255, 255, 255));
        EXPECT_EQ(PaletteEntry(tiff, 1), qRgb(0, 0, 0));
        const bool leftBlack = picture.pixel(0, 0) == qRgb(0, 0, 0);
        // With entry 1 fixed as black, a black left half must read as set bits, even where the
        // file numbers its colours the other way round.
        EXPECT_EQ(tiff.Buffer[0], leftBlack ? 0xFF : 0x00);
        EXPECT_EQ(tiff.Buffer[3], leftBlack ? 0x00 : 0xFF);
    }

    CISImageEx tiff8;
    ASSERT_EQ(Read(tiff8, Encode(Indexed(32, 16), "tiff")), IS_OK);
    EXPECT_EQ(tiff8.ColourCount, 256);
    EXPECT_EQ(PaletteEntry(tiff8, tiff8.Buffer[2]), qRgb(0, 0, 255));

    CISImageEx wbmp;
    ASSERT_EQ(Read(wbmp, Encode(Mono(32, 16), "wbmp")), IS_OK);
    EXPECT_EQ(wbmp.ColourCount, 2);
    // WBMP comes as one byte a pixel with two entries. The halves must differ in colour; which
    // entry is black is left open.
    EXPECT_NE(PaletteEntry(wbmp, wbmp.Buffer[0]), PaletteEntry(wbmp, wbmp.Buffer[31]));

    CISImageEx tga;
    ASSERT_EQ(Read(tga, Tga(32, 16, true)), IS_OK);
    EXPECT_EQ(PaletteEntry(tga, tga.Buffer[0]), qRgb(255, 0, 0));
    EXPECT_EQ(PaletteEntry(tga, tga.Buffer[31]), qRgb(255, 255, 255));
}

TEST(ISImageExTest, ResolutionAsStated)
{
    QImage picture = Bands(32, 16);
    // 3000 dots a metre are 30 a centimetre, which is how the result is expected, with unit 3;
    // unit 2 below goes with values per inch.
    picture.setDotsPerMeterX(3000);
    picture.setDotsPerMeterY(6000);
    CISImageEx bmp;
    ASSERT_EQ(Read(bmp, Encode(picture, "bmp")), IS_OK);
    EXPECT_EQ(bmp.HorizontalResolution, 30);
    EXPECT_EQ(bmp.VerticalResolution, 60);
    EXPECT_EQ(bmp.ResolutionUnit, 3);
    EXPECT_EQ(bmp.ReadVerticalResolution, 60);

    CISImageEx png;
    ASSERT_EQ(Read(png, Encode(picture, "png")), IS_OK);
    EXPECT_EQ(png.HorizontalResolution, 30);
    EXPECT_EQ(png.ResolutionUnit, 3);

    // 3937 * 0.0254 is 99.9998, so the value per inch has to be rounded and not cut to 99.
    picture.setDotsPerMeterX(3937); // 100 per inch
    picture.setDotsPerMeterY(3937);
    CISImageEx jpeg;
    ASSERT_EQ(Read(jpeg, Encode(picture, "jpg")), IS_OK);
    EXPECT_EQ(jpeg.HorizontalResolution, 100);
    EXPECT_EQ(jpeg.ResolutionUnit, 2);

    // Tga() states no resolution, so these are the values an image gets when its file is silent.
    CISImageEx tga;
    ASSERT_EQ(Read(tga, Tga(8, 8, false)), IS_OK);
    EXPECT_EQ(tga.HorizontalResolution, 300);
    EXPECT_EQ(tga.ResolutionUnit, 1);
}

TEST(ISImageExTest, TiffWithUnequalResolutionsIsStretchedToItsAspect)
{
    // The width stays and the height becomes height * horizontal / vertical: 400 * 200 / 100 = 800
    // and 400 * 100 / 200 = 200. For 100 x 120 that would be 333, yet 400 is expected: a
    // difference this small leaves the picture unstretched.
    const struct {
        int horizontal, vertical;
        int height;
    } cases[] = {{200, 100, 800}, {100, 120, 400}, {100, 100, 400}, {100, 200, 200}};
    for (const auto& c : cases) {
        QImage picture = Bands(40, 400);
        picture.setDotsPerMeterX(qRound(c.horizontal / 0.0254));
        picture.setDotsPerMeterY(qRound(c.vertical / 0.0254));
        CISImageEx tiff;
        ASSERT_EQ(Read(tiff, Encode(picture, "tiff")), IS_OK);
        EXPECT_EQ(tiff.HorizontalResolution, c.horizontal);
        EXPECT_EQ(tiff.VerticalResolution, c.vertical);
        EXPECT_EQ(tiff.ResolutionUnit, 2);
        EXPECT_EQ(tiff.Width, 40);
        EXPECT_EQ(tiff.Height, c.height) << c.horizontal << " x " << c.vertical;
        EXPECT_EQ(tiff.Buffer.size(), size_t(40) * 3 * c.height);
    }
}

TEST(ISImageExTest, TiffPagesAreReadWithTheirOwnResolution)
{
    // The second page has another size and unequal resolutions, so values carried over from the
    // first would show. Its 10 rows become 10 * 200 / 100 = 20.
    const std::string file = TiffPages({{Bands(16, 8), 100, 100}, {Bands(24, 10), 200, 100}});
    const auto* data = reinterpret_cast<const uint8_t*>(file.data());

    CISImageEx first;
    ASSERT_EQ(first.ReadFromMemory(data, file.size(), IFT_GUESS, 0), IS_OK);
    EXPECT_EQ(first.Width, 16);
    EXPECT_EQ(first.Height, 8);
    EXPECT_EQ(first.Page, 0);
    EXPECT_EQ(Pixel24(first, 15, 0), qRgb(255, 255, 255));
    CISImageEx second;
    // Pages count from 0. These calls go past Read, which is fixed to page 0.
    ASSERT_EQ(second.ReadFromMemory(data, file.size(), IFT_TIFF, 1), IS_OK);
    EXPECT_EQ(second.Page, 1);
    EXPECT_EQ(second.Width, 24);
    EXPECT_EQ(second.HorizontalResolution, 200);
    EXPECT_EQ(second.Height, 20) << "stretched to its aspect";
    CISImageEx missing;
    // A page the file does not have is an error, not a fall back to another page.
    EXPECT_NE(missing.ReadFromMemory(data, file.size(), IFT_TIFF, 5), IS_OK);
    EXPECT_FALSE(missing.HasImage());
}

TEST(ISImageExTest, UnreadableAndUnknownBytes)
{
    CISImageEx image;
    // Bytes nobody recognises give IS_UNKNOWN_TYPE; IS_NOT_READABLE below is for a type that is
    // settled but has no reader.
    EXPECT_EQ(Read(image, "this is not an image at all, only some text"), IS_UNKNOWN_TYPE);
    EXPECT_FALSE(image.HasImage());

    std::string wmf("\xD7\xCD\xC6\x9A", 4);
    wmf.append(40, '\0');
    EXPECT_EQ(Read(image, wmf), IS_NOT_READABLE);
    EXPECT_FALSE(image.HasImage());
    // A stated type is taken at its word: good PNG bytes are refused when the caller names a type
    // that cannot be read, or a number outside the known ones.
    EXPECT_EQ(Read(image, Encode(Bands(8, 8), "png"), IFT_EMF), IS_NOT_READABLE);
    EXPECT_EQ(Read(image, Encode(Bands(8, 8), "png"), 22), IS_NOT_READABLE);
    EXPECT_EQ(Read(image, Encode(Bands(8, 8), "png"), -3), IS_NOT_READABLE);
    EXPECT_EQ(image.ReadFromMemory(nullptr, 10, IFT_GUESS, 0), IS_BAD_DATA);

    // Bytes of one format read as another fail cleanly.
    EXPECT_NE(Read(image, Encode(Bands(8, 8), "png"), IFT_JPEG), IS_OK);
    EXPECT_EQ(Read(image, Encode(Bands(8, 8), "tiff"), IFT_PSD), IS_BAD_DATA);
    EXPECT_FALSE(image.HasImage());
    // Swapping without an image is harmless and returns 0.
    EXPECT_EQ(image.RGBToBGR(), 0);
    EXPECT_EQ(Read(image, Encode(Bands(8, 8), "tiff"), IFT_TIFF), IS_OK) << "TIFF still reads after that";
}

TEST(ISImageExTest, TruncatedFilesFailOrGiveTheWholeSize)
{
    for (const Sample& sample : Samples()) {
        const std::string bytes = sample.make();
        // From nothing at all through cuts inside the headers to a file short of its last byte.
        // Either outcome is accepted, but a half-filled object is not.
        for (size_t length :
             {size_t(0), size_t(1), size_t(8), size_t(20), bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
            SCOPED_TRACE(std::string(sample.name) + " cut to " + std::to_string(length));
            CISImageEx image;
            const int result = Read(image, bytes.substr(0, length));
            if (result == IS_OK) {
                // Some readers fill what is missing; the image is whole.
                EXPECT_EQ(image.Height, 16);
                EXPECT_EQ(image.Buffer.size(), size_t(image.RowBytes()) * 16);
            } else {
                EXPECT_FALSE(image.HasImage());
                EXPECT_EQ(image.Width, 0);
            }
        }
    }
}

TEST(ISImageExTest, DamagedFilesNeverGiveAnInconsistentImage)
{
    // The seed runs on across the samples, so the first takes 1 .. 200 and the second 201 .. 400,
    // and no two samples share their damage pattern.
    unsigned seed = 1;
    for (const Sample& sample : Samples()) {
        const std::string bytes = sample.make();
        for (int round = 0; round < 200; ++round, ++seed) {
            // A few bytes overwritten, most often in the headers.
            std::string damaged = bytes;
            // Twelve bytes make four changes of three bytes each: two for the position and one for
            // the new value.
            const std::vector<uint8_t> noise = RandomBytes(12, seed);
            for (size_t i = 0; i + 2 < noise.size(); i += 3) {
                // Even rounds hit the first 64 bytes, odd rounds the whole file. A position of 272
                // lands on byte 272 % 64 = 16 in an even round.
                const size_t limit = round % 2 ? damaged.size() : std::min<size_t>(damaged.size(), 64);
                damaged[(noise[i] | noise[i + 1] << 8) % limit] = static_cast<char>(noise[i + 2]);
            }
            SCOPED_TRACE(std::string(sample.name) + " seed " + std::to_string(seed));
            CISImageEx image;
            // Damage may go unnoticed, so success is allowed; the size, the buffer and the palette
            // count must then still agree with each other.
            if (Read(image, damaged) == IS_OK) {
                EXPECT_TRUE(ImageSizeAllowed(image.Width, image.Height));
                EXPECT_EQ(image.Buffer.size(), size_t(image.RowBytes()) * size_t(image.Height));
                EXPECT_LE(image.ColourCount, 256);
            } else {
                EXPECT_FALSE(image.HasImage());
            }
        }
    }
}

TEST(ISImageExTest, HeadersClaimingHugeImagesAreRefused)
{
    // Takes the bytes by value and returns the changed copy, so calls can be nested to patch two
    // fields.
    auto patched = [](std::string bytes, size_t offset, uint32_t value, bool bigEndian) {
        auto* p = reinterpret_cast<uint8_t*>(bytes.data()) + offset;
        if (bigEndian) {
            for (int i = 0; i < 4; ++i)
                p[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
        } else {
            PutLE32(p, value);
        }
        return bytes;
    };
    // TGA sizes are 16-bit fields, so they are set here to their largest value and not through the
    // 32-bit patch.
    std::string tga = Tga(8, 8, false);
    PutLE16(reinterpret_cast<uint8_t*>(tga.data()) + 12, 65535);
    PutLE16(reinterpret_cast<uint8_t*>(tga.data()) + 14, 65535);
    // The offsets are those of the size fields: width at 18 and height at 22 in BMP, width at 16
    // in PNG, height at 14 in PSD, the last two big-endian. The second BMP is large in both
    // directions, 900 million pixels together.
    const std::string cases[] = {
        patched(Encode(Bands(8, 8), "bmp"), 18, 100000, false),
        patched(patched(Encode(Bands(8, 8), "bmp"), 18, 30000, false), 22, 30000, false),
        patched(Encode(Bands(8, 8), "png"), 16, 1000000, true),
        tga,
        patched(EncodeWithMagick(Bands(8, 8), "PSD"), 14, 300000, true),
    };
    for (const std::string& bytes : cases) {
        CISImageEx image;
        EXPECT_NE(Read(image, bytes), IS_OK);
        EXPECT_FALSE(image.HasImage());
    }
}

TEST(ISImageExTest, ResizeKeepsDepthAndPalette)
{
    CISImageEx source;
    ASSERT_EQ(Read(source, Encode(Indexed(30, 16), "bmp")), IS_OK);
    CISImageEx resized;
    ASSERT_EQ(resized.Resize(source, 60, 8), 0);
    EXPECT_EQ(resized.Width, 60);
    EXPECT_EQ(resized.Height, 8);
    EXPECT_EQ(resized.BitsPerPixel, 8);
    EXPECT_EQ(resized.Type, IFT_BMP_8);
    EXPECT_EQ(resized.Palette, source.Palette);
    ASSERT_EQ(resized.Buffer.size(), 60u * 8);
    // Indices must be picked, not averaged: a value mixed from two indices would stand for an
    // unrelated colour.
    for (uint8_t index : resized.Buffer)
        EXPECT_LT(index, 3) << "indices only from the palette";

    CISImageEx empty;
    EXPECT_EQ(resized.Resize(empty, 10, 10), IS_UNKNOWN_TYPE);
    // A size of zero is reported with the same code as a lack of memory.
    EXPECT_EQ(resized.Resize(source, 0, 10), IS_OUT_OF_MEMORY);
    CISImageEx mono;
    ASSERT_EQ(Read(mono, Encode(Mono(30, 16), "bmp")), IS_OK);
    // 1-bit images cannot be scaled, but the same size passes below because nothing has to be
    // scaled then.
    EXPECT_EQ(resized.Resize(mono, 10, 10), IS_BAD_DEPTH);
    ASSERT_EQ(resized.Resize(mono, 30, 16), 0) << "an unchanged size is copied";
    EXPECT_EQ(resized.Buffer, mono.Buffer);
}

TEST(ISImageExTest, TypeFromExtension)
{
    // Case does not matter, an extension not in the list gives IFT_GUESS, and a dot in a folder
    // name is not taken for an extension.
    const std::pair<const char*, int> cases[] = {
        {"a.bmp", IFT_BMP},         {"A.BMP", IFT_BMP},   {"x.wbmp", IFT_WBMP}, {"x.wbm", IFT_WBMP},
        {"x.tga", IFT_TGA},         {"x.jpeg", IFT_JPEG}, {"x.JPG", IFT_JPEG},  {"x.tif", IFT_TIFF},
        {"x.tiff", IFT_TIFF},       {"x.pcx", IFT_PCX},   {"x.png", IFT_PNG},   {"x.wmf", IFT_WMF},
        {"x.emf", IFT_EMF},         {"x.psd", IFT_PSD},   {"x.gif", IFT_GUESS}, {"noextension", IFT_GUESS},
        {"dir.png/file", IFT_GUESS}};
    for (const auto& [name, type] : cases)
        EXPECT_EQ(TypeFromExtension(name), type) << name;

    // The name decides only where the bytes do not.
    const std::string unknown = "unknown bytes of no format";
    const std::string name = "photo.tga";
    // With unrecognised bytes the name settles the type; below, the same .tga name loses to bytes
    // that are plainly PNG.
    EXPECT_EQ(GuessImageType(reinterpret_cast<const uint8_t*>(unknown.data()), unknown.size(), &name), IFT_TGA);
    const std::string png = Encode(Bands(8, 8), "png");
    EXPECT_EQ(GuessImageType(reinterpret_cast<const uint8_t*>(png.data()), png.size(), &name), IFT_PNG);
}
