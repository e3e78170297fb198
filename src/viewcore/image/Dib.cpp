/*
 * Holds one picture, either as header, colour table and pixel bytes or as an attached image, and
 * converts the bitmap form to and from the bytes of a bitmap file. Read checks the header before
 * it copies pixels, then builds the palette from the stored table; Write puts out the same parts
 * in the same order. m_hasBitmap marks header and buffers as usable: it is raised only once the
 * pixel buffer is there, and Write, Info and the palette code depend on it. Create and Read both
 * begin with Free, so a failed call leaves no earlier picture behind.
 */
#include "viewcore/image/Dib.h"

#include "viewcore/image/ImageLimits.h"
#include "viewcore/image/ByteOrder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kMaxColours = 256;
constexpr int32_t kPixelsPerMetre = 3000;
constexpr uint32_t kTrueColours = 1u << 24;

bool KnownBitCount(uint16_t bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// A stated count wins at any depth, so a 24-bit bitmap can carry a table too. An 8-bit header with
// biClrUsed 10 gives 10 entries, with 0 it gives 256.
uint16_t ColoursOf(const BITMAPINFOHEADER& info)
{
    if (info.biClrUsed != 0)
        return static_cast<uint16_t>(std::min(info.biClrUsed, kMaxColours));
    switch (info.biBitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

// A header this class can hold: uncompressed rows of a known depth, a size
// within the limits, and a colour table that fits the header block.
bool AcceptableHeader(const BITMAPINFOHEADER& info)
{
    // A negative height is accepted and means rows stored top first. It is widened to 64 bits
    // before std::abs because the lowest 32-bit value has no positive counterpart.
    return info.biSize >= BITMAPINFOHEADER::kSize && info.biPlanes == 1 && info.biCompression == BI_RGB &&
           KnownBitCount(info.biBitCount) && info.biClrUsed <= kMaxColours &&
           ImageSizeAllowed(info.biWidth, std::abs(int64_t(info.biHeight)));
}

} // namespace

size_t CDib::RowBytes(int width, int bitCount)
{
    if (bitCount == 24)
        return size_t(width) * 3;
    // Rounds the bits up to whole 32-bit words: 5 pixels at 8 bits are 40 bits, (40 + 31) / 32 = 2
    // words, so 8 bytes. At 24 bits the same width takes 15 bytes.
    return (size_t(width) * size_t(bitCount) + 31) / 32 * 4;
}

// Leaves m_image alone: Free resets it separately and AttachImage overwrites it.
void CDib::DropPixels()
{
    m_hasBitmap = false;
    m_info = BITMAPINFOHEADER();
    m_colours.clear();
    m_bits.clear();
    // clear() keeps the capacity; this asks for the memory to be given back.
    m_bits.shrink_to_fit();
    m_palette.reset();
    FullWidth = FullHeight = 0;
    FullWoven = false;
}

void CDib::Free()
{
    DropPixels();
    m_image.reset();
    ClearTexts();
}

void CDib::ClearTexts()
{
    Camera = 0;
    Blank = false;
    TextLines.clear();
    ShowTextLines = false;
    TopRows = 0;
    Caption.clear();
    CaptionFormat.clear();
}

void CDib::CopyTexts(const CDib& other)
{
    Caption = other.Caption;
    CaptionFormat = other.CaptionFormat;
    Time = other.Time;
    Milliseconds = other.Milliseconds;
    Camera = other.Camera;
    Blank = other.Blank;
    TextLines = other.TextLines;
    ShowTextLines = other.ShowTextLines;
    // FullWidth, FullHeight and FullWoven describe the pixels rather than the texts, so they are
    // not copied here, while Swap does carry them.
    FirstField = other.FirstField;
    TopRows = other.TopRows;
}

// Both callers check the size with ImageSizeAllowed first, so the product below is taken from
// permitted dimensions only. The positive height means bottom row first.
void CDib::SetHeader24(int width, int height)
{
    m_info = BITMAPINFOHEADER();
    m_info.biWidth = width;
    m_info.biHeight = height;
    m_info.biBitCount = 24;
    m_info.biCompression = BI_RGB;
    m_info.biSizeImage = static_cast<uint32_t>(RowBytes(width, 24) * size_t(height));
    m_info.biXPelsPerMeter = kPixelsPerMetre;
    m_info.biYPelsPerMeter = kPixelsPerMetre;
    m_info.biClrUsed = 0;
    m_info.biClrImportant = kTrueColours;
}

bool CDib::Create(int width, int height)
{
    Free();
    if (!ImageSizeAllowed(width, height))
        return false;
    SetHeader24(width, height);
    if (!TryAllocate(m_bits, m_info.biSizeImage)) {
        // The header was filled in before the allocation, so it has to be reset again here.
        DropPixels();
        return false;
    }
    m_hasBitmap = true;
    return true;
}

uint8_t* CDib::Reuse24(int width, int height)
{
    m_image.reset();
    FullWidth = FullHeight = 0;
    FullWoven = false;
    // Lowered before the checks, so that after either null return Info() gives null and Write
    // appends nothing.
    m_hasBitmap = false;
    m_palette.reset();
    m_colours.clear();
    if (!ImageSizeAllowed(width, height))
        return nullptr;
    const size_t size = RowBytes(width, 24) * size_t(height);
    // A frame of the same byte size skips the allocation and finds the previous pixels still in
    // the buffer.
    if (m_bits.size() != size && !TryAllocate(m_bits, size))
        return nullptr;
    SetHeader24(width, height);
    m_hasBitmap = true;
    return m_bits.data();
}

// Every data member has to be listed here; one left out would stay behind and end up beside the
// other object's picture.
void CDib::Swap(CDib& other) noexcept
{
    using std::swap;
    swap(m_hasBitmap, other.m_hasBitmap);
    swap(m_info, other.m_info);
    m_colours.swap(other.m_colours);
    m_bits.swap(other.m_bits);
    m_palette.swap(other.m_palette);
    m_image.swap(other.m_image);
    Caption.swap(other.Caption);
    CaptionFormat.swap(other.CaptionFormat);
    swap(Time, other.Time);
    swap(Milliseconds, other.Milliseconds);
    swap(Camera, other.Camera);
    swap(Blank, other.Blank);
    TextLines.swap(other.TextLines);
    swap(ShowTextLines, other.ShowTextLines);
    swap(FirstField, other.FirstField);
    swap(TopRows, other.TopRows);
    swap(FullWidth, other.FullWidth);
    swap(FullHeight, other.FullHeight);
    swap(FullWoven, other.FullWoven);
}

size_t CDib::Read(std::string_view source, bool hasFileHeader, bool reverseRows)
{
    Free();
    const auto* data = reinterpret_cast<const uint8_t*>(source.data());
    const size_t length = source.size();

    size_t headerStart = 0;
    size_t bitsOffset = 0;
    if (hasFileHeader) {
        if (length < kFileHeaderSize || data[0] != 'B' || data[1] != 'M')
            return 0;
        bitsOffset = GetLE32(data + 10);
        headerStart = kFileHeaderSize;
        // The bits cannot start before the end of both headers, 14 + 40 = 54 bytes. With length at
        // least 14 here, the subtraction below cannot wrap.
        if (bitsOffset < kFileHeaderSize + BITMAPINFOHEADER::kSize || bitsOffset > length)
            return 0;
    }
    if (length - headerStart < BITMAPINFOHEADER::kSize)
        return 0;
    BITMAPINFOHEADER info = BITMAPINFOHEADER::Load(data + headerStart);
    if (!AcceptableHeader(info))
        return 0;

    // A longer header (the later bitmap versions) is followed by the colour
    // table as well; the object keeps the 40-byte header and the table only.
    const size_t tableStart = headerStart + info.biSize;
    const size_t tableBytes = size_t(ColoursOf(info)) * 4;
    if (!hasFileHeader)
        bitsOffset = tableStart + tableBytes;
    // Also catches an overlong biSize, which would put the table past the bits. At least one byte
    // of pixels must follow.
    if (tableStart > bitsOffset || bitsOffset >= length)
        return 0;

    // What the header block lacks of the colour table stays black.
    const size_t tableRead = std::min(tableBytes, bitsOffset - tableStart);
    m_colours.assign(data + tableStart, data + tableStart + tableRead);
    m_colours.resize(tableBytes, 0);

    const size_t available = length - bitsOffset;
    const size_t rowBytes = RowBytes(info.biWidth, info.biBitCount);
    const size_t rows = static_cast<size_t>(std::abs(int64_t(info.biHeight)));
    const size_t needed = rowBytes * rows;
    size_t bitsRead = 0;
    // Without reversal all remaining bytes are copied, even those beyond the last row, so the
    // buffer takes the larger of the two sizes.
    if (!TryAllocate(m_bits, reverseRows ? needed : std::max(available, needed))) {
        Free();
        return 0;
    }
    if (reverseRows) {
        // Only whole rows count. With 3 rows in the header and 2 in the source, stored row 0 goes
        // to memory row 2, row 1 stays at 1, and memory row 0 is not written.
        const size_t rowsRead = std::min(rows, available / rowBytes);
        for (size_t i = 0; i < rowsRead; ++i)
            std::memcpy(m_bits.data() + (rows - 1 - i) * rowBytes, data + bitsOffset + i * rowBytes, rowBytes);
        bitsRead = rowsRead * rowBytes;
    } else {
        std::memcpy(m_bits.data(), data + bitsOffset, available);
        bitsRead = available;
    }

    // The header must describe what is held, not what was read: any longer header has been
    // dropped, and the buffer may differ in size from the stored biSizeImage.
    info.biSize = BITMAPINFOHEADER::kSize;
    info.biSizeImage = static_cast<uint32_t>(m_bits.size());
    m_info = info;
    // Must come before CreatePalette, which returns early while the flag is down.
    m_hasBitmap = true;
    CreatePalette();
    return bitsOffset + bitsRead;
}

size_t CDib::Write(std::string& target, bool withFileHeader) const
{
    if (!m_hasBitmap)
        return 0;
    const size_t before = target.size();
    if (withFileHeader) {
        // For a 24-bit bitmap without a table this is 0 + 40 + 14 = 54; with 256 colours it is
        // 1024 + 54 = 1078.
        const uint32_t offBits = PaletteSize() + m_info.biSize + kFileHeaderSize;
        target.append("BM", 2);
        AppendLE32(target, offBits + m_info.biSizeImage);
        AppendLE16(target, 0);
        AppendLE16(target, 0);
        AppendLE32(target, offBits);
    }
    m_info.AppendTo(target);
    target.insert(target.end(), m_colours.begin(), m_colours.end());
    target.insert(target.end(), m_bits.begin(), m_bits.end());
    return target.size() - before;
}

std::string CDib::CopyToHandle(bool withFileHeader) const
{
    std::string block;
    Write(block, withFileHeader);
    return block;
}

int CDib::Width() const
{
    if (m_image)
        return m_image->Width();
    return m_hasBitmap ? m_info.biWidth : 0;
}

int CDib::Height() const
{
    if (m_image)
        return m_image->Height();
    // Negative for a bitmap read with its top row first, so callers that need a row count take the
    // absolute value.
    return m_hasBitmap ? m_info.biHeight : 0;
}

uint16_t CDib::NumColors() const
{
    return m_hasBitmap ? ColoursOf(m_info) : 0;
}

bool CDib::CreatePalette()
{
    if (!m_hasBitmap)
        return false;
    m_palette.reset();
    const uint16_t colours = NumColors();
    // No colour table is not a failure: the result is true and Palette() stays null.
    if (colours == 0)
        return true;
    std::vector<QRgb> entries(colours);
    for (uint16_t i = 0; i < colours; ++i) {
        const uint8_t* entry = m_colours.data() + i * 4;
        // Table entries start with blue, while qRgb takes red first: the bytes 10, 20, 30 become
        // qRgb(30, 20, 10).
        entries[i] = qRgb(entry[2], entry[1], entry[0]);
    }
    m_palette = std::move(entries);
    return true;
}

bool CDib::SwapRedBlue()
{
    // Treats the buffer as one run of 3-byte pixels, which holds at 24 bits because those rows
    // have no padding. Writing the test as i + 3 keeps it from wrapping on an empty buffer.
    for (size_t i = 0; i + 3 <= m_bits.size(); i += 3)
        std::swap(m_bits[i], m_bits[i + 2]);
    return true;
}

bool CDib::RotateChannels()
{
    for (size_t i = 0; i + 3 <= m_bits.size(); i += 3) {
        // All three bytes are read before any is written, since each target is also a source. (1,
        // 2, 3) becomes (3, 1, 2), and three passes restore the pixel.
        const uint8_t b0 = m_bits[i], b1 = m_bits[i + 1], b2 = m_bits[i + 2];
        m_bits[i] = b2;
        m_bits[i + 1] = b0;
        m_bits[i + 2] = b1;
    }
    return true;
}

bool CDib::AttachImage(ImageHandle image)
{
    DropPixels();
    m_image = std::move(image);
    return true;
}

int CDib::CountCaptionLines() const
{
    if (Caption.empty())
        return 0;
    // A line feed at the end counts as starting another line: both "a\nb" and "a\n" give 2.
    return static_cast<int>(std::count(Caption.begin(), Caption.end(), '\n')) + 1;
}
