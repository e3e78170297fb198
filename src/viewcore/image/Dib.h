#pragma once

#include "platform/DateTime.h"
#include "viewcore/image/BitmapInfoHeader.h"
#include "viewcore/image/ImagingImage.h"

#include <QRgb>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The viewer's image buffer: a device-independent bitmap (info header,
// colour table and pixel rows, normally 24 bits per pixel, bottom row first,
// rows of width x 3 bytes without padding) or, in its place, an image of the
// imaging layer; beside the pixels the caption, time, camera and the text
// lines drawn over the image.
//
// The serialised form is that of a bitmap file: the 14-byte file header
// ("BM", file size, two zero words, bits offset), the 40-byte info header,
// the colour table and the bits. Every bitmap held has a 40-byte info
// header, a colour table of at most 256 entries and bits that cover all of
// its rows, so that every access stays inside the buffers.
class CDib {
public:
    static constexpr size_t kFileHeaderSize = 14;

    CDib() = default;
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;
    virtual ~CDib() = default;

    // Drops what is held, then makes a black 24-bit bitmap; false (and
    // empty) for a size that is not allowed (ImageLimits.h).
    bool Create(int width, int height);
    // Makes the object a 24-bit bitmap of that size in the pixel buffer it
    // already has (grown when too small, never shrunk) and drops an
    // attached image; the texts and flags stay. The pixels are left as they
    // were: the caller writes every row. Null (and no bitmap) for a size not
    // allowed. Decoding frame after frame into one object this way
    // allocates nothing once the buffer is large enough.
    uint8_t* Reuse24(int width, int height);
    // Exchanges everything the two objects hold, buffers included, without
    // copying pixels: a decoded frame changes hands this way.
    void Swap(CDib& other) noexcept;
    // Clears the texts and flags that go with a picture (caption, time
    // lines, camera, blank, top rows), as a new bitmap has them.
    void ClearTexts();
    // Takes other's texts and flags that go with a picture (those ClearTexts
    // clears, the time and the field flag), not its pixels.
    void CopyTexts(const CDib& other);

    // Drops what is held, then reads a bitmap from source: with or without
    // the file header (without one, the info header is followed by its
    // colour table and the bits). With reverseRows the stored rows are
    // taken top row first: the first becomes the last row in memory, and a
    // source shorter than the image fills rows from the top of the picture
    // down as far as it reaches (the rest stays black). Returns the number
    // of bytes read, 0 on failure (the object is then empty).
    size_t Read(std::string_view source, bool hasFileHeader, bool reverseRows);
    // Appends the bitmap to target, with the file header when asked;
    // returns the bytes appended, 0 (and target unchanged) when no bitmap is
    // held.
    size_t Write(std::string& target, bool withFileHeader) const;

    // The clipboard form: the bitmap in a block of its own; empty when no
    // bitmap is held.
    std::string CopyToHandle(bool withFileHeader) const;
    size_t ReadFromHandle(std::string_view block, bool hasFileHeader, bool reverseRows)
    {
        return Read(block, hasFileHeader, reverseRows);
    }

    // With an image attached its dimensions, else the info header's; 0 when
    // empty.
    int Width() const;
    int Height() const;
    uint16_t NumColors() const;
    uint32_t PaletteSize() const { return uint32_t(NumColors()) * 4; }

    // Rebuilds Palette() from the colour table; false when empty.
    bool CreatePalette();
    // Exchanges the first and third byte of every pixel; true.
    bool SwapRedBlue();
    // Every pixel (b0, b1, b2) becomes (b2, b0, b1); true.
    bool RotateChannels();

    // Drops the bitmap and any earlier image and keeps image in its place;
    // texts, time and camera stay. true.
    bool AttachImage(ImageHandle image);

    // Drops bitmap, palette and image and clears camera, blank, texts and top
    // rows; Time, Milliseconds and FirstField keep their values.
    void Free();

    void SetTextLines(const std::vector<std::string>& lines) { TextLines = lines; }
    void GetTextLines(std::vector<std::string>& lines) const { lines = TextLines; }
    // Line feeds in Caption, plus one when Caption is not empty.
    int CountCaptionLines() const;

    // The pixel rows, null when no bitmap is held; BitsSize() bytes
    // (biSizeImage), at least enough for every row.
    uint8_t* Bits() { return m_bits.empty() ? nullptr : m_bits.data(); }
    const uint8_t* Bits() const { return m_bits.empty() ? nullptr : m_bits.data(); }
    size_t BitsSize() const { return m_bits.size(); }
    // The info header, null when no bitmap is held.
    const BITMAPINFOHEADER* Info() const { return m_hasBitmap ? &m_info : nullptr; }
    // Colour table entries (blue, green, red, reserved), NumColors() of them.
    const uint8_t* ColourTable() const { return m_colours.data(); }
    // Logical palette built from the colour table; null when there is none.
    const std::vector<QRgb>* Palette() const { return m_palette ? &*m_palette : nullptr; }
    ImagingImage* Image() { return m_image.get(); }
    const ImagingImage* Image() const { return m_image.get(); }
    // Pixels to draw: the bitmap's or an attached image's.
    bool HasPixels() const { return m_image || !m_bits.empty(); }
    // Hands the attached image over to the caller (the object keeps none).
    ImageHandle TakeImage() { return std::move(m_image); }

    // Bytes in one row of pixels as this class stores them: width x 3 at 24
    // bits (no padding), rows padded to four bytes at other depths.
    static size_t RowBytes(int width, int bitCount);

    std::string Caption;       // CaptionFormat with the image time filled in
    std::string CaptionFormat; // as received: one %s takes "%d/%m/%Y %H:%M:%S"
    CDateTime Time;
    int32_t Milliseconds = 0;
    int32_t Camera = 0; // used in the names of saved files
    bool Blank = false; // placeholder of a pane without an image
    std::vector<std::string> TextLines;
    bool ShowTextLines = false;
    bool FirstField = true; // first field of an interlaced frame
    int32_t TopRows = 0;    // rows at the top that are not picture
    // A still picture held smaller than its own size, for a cell that shows
    // no more of it (CStillPictureDecoder): its own size, and whether its
    // two fields were woven; 0 wide for pixels at the picture's own size.
    // New pixels (Create, Reuse24, AttachImage, Free) clear them.
    int32_t FullWidth = 0;
    int32_t FullHeight = 0;
    bool FullWoven = false;
    bool Reduced() const { return FullWidth > 0; }

private:
    void DropPixels();
    void SetHeader24(int width, int height);

    bool m_hasBitmap = false;
    BITMAPINFOHEADER m_info;
    std::vector<uint8_t> m_colours; // NumColors() x 4 bytes
    std::vector<uint8_t> m_bits;
    std::optional<std::vector<QRgb>> m_palette;
    ImageHandle m_image;
};
