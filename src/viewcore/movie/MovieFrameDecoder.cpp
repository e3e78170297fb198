/*
 * Turns one movie chunk into the picture frame the decoder keeps. Decode reads the chunk header
 * and chooses by the first payload bytes: the JPEG mark leads to DecodeJpeg, "BM" to DecodeFields,
 * and other data is refused. Both store the pictures and the chunk copies in the frame, after
 * which Decode adds caption, time and view mode. After a failure the frame can be partly
 * overwritten, so it counts only when Decode returned true.
 */
#include "viewcore/movie/MovieFrameDecoder.h"
#include "protocol/ViewLayout.h"

#include "codec/BitmapHeaders.h"
#include "codec/WaveletFrame.h"
#include "protocol/BuildFile.h"
#include "site/model/CameraCaption.h"
#include "viewcore/image/ByteOrder.h"
#include "viewcore/image/ISImageEx.h"
#include "viewcore/image/JpegScanLimit.h"
#include "viewcore/image/LiveImageFile.h"

#include <QRect>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kJpegMagic = 0xB5DA4301u;
constexpr size_t kJpegRecordSize = 53;
constexpr uint16_t kJpegKind = 2;
constexpr size_t kWrapperSize = 54; // file header and info header
constexpr int kNtscHeight = 243;
constexpr int kTopRows = 24;

// One field as a movie frame of its own: the chunk header with the field's
// data length, the wrapper's headers for the field's size, then the field.
bool StoreField(CBuildFile& target, SMWHeader header, const uint8_t* payload, const uint8_t* data, size_t size)
{
    uint8_t wrapper[kWrapperSize];
    std::memcpy(wrapper, payload, kWrapperSize);
    PutLE32(wrapper + 2, static_cast<uint32_t>(size + kInfoHeaderSize));
    // The field is stored right behind the 54 header bytes, whatever offset the copied wrapper
    // gave, so the offset has to be set anew.
    PutLE32(wrapper + 10, static_cast<uint32_t>(kWrapperSize));
    PutLE32(wrapper + kFileHeaderSize + 20, static_cast<uint32_t>(size));
    // The header came by value, so the caller's copy keeps the length of the whole chunk. A field
    // of 1000 bytes gets a data length of 1054 here.
    header.dataLength = static_cast<uint32_t>(size + kWrapperSize);
    uint8_t head[kMWHeaderMaxLength];
    const int headLength = WriteMWHeader(head, static_cast<int>(sizeof head), &header);
    target.Clear();
    return headLength > 0 && target.Append(head, static_cast<unsigned>(headLength)) >= 0 &&
           target.Append(wrapper, sizeof wrapper) >= 0 && target.Append(data, static_cast<unsigned>(size)) >= 0;
}

// The rows above the picture that are no part of it: none for 60 Hz fields.
int FieldTopRows(const CDib& dib)
{
    return dib.Height() == kNtscHeight ? 0 : kTopRows;
}

// The JPEG picture as an image of the imaging layer, blue first; a picture
// of one half-height field gets its rows doubled (with the interlace option
// the second half's rows go between them).
ImageHandle JpegImage(const uint8_t* data, size_t size, bool doubleRows, bool interlace)
{
    CISImageEx decoder;
    if (decoder.ReadFromMemory(data, size, 21, 0) != IS_OK)
        return nullptr;
    const int width = decoder.Width;
    const int height = decoder.Height;
    // The rows are packed without padding, three bytes per pixel, while the decoder's rows are
    // RowBytes() apart. Hence the copying row by row.
    std::vector<uint8_t> rows(size_t(width) * size_t(height) * 3);
    if (decoder.BitsPerPixel == 24) {
        decoder.RGBToBGR();
        for (int y = 0; y < height; ++y)
            std::copy_n(decoder.Buffer.data() + size_t(y) * size_t(decoder.RowBytes()), size_t(width) * 3,
                        rows.data() + size_t(y) * size_t(width) * 3);
    } else if (decoder.BitsPerPixel == 8) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // An 8-bit pixel is an index into a palette of four-byte entries, of which the
                // first three are taken: index 5 reads bytes 20 to 22.
                const uint8_t index = decoder.Buffer[size_t(y) * size_t(decoder.RowBytes()) + size_t(x)];
                std::copy_n(decoder.Palette.data() + size_t(index) * 4, 3,
                            rows.data() + (size_t(y) * size_t(width) + size_t(x)) * 3);
            }
    } else {
        return nullptr;
    }
    ImageHandle image = ImagingImage::Create(width, height);
    if (!image)
        return nullptr;
    const size_t rowBytes = size_t(width) * 3;
    if (!doubleRows)
        return image->PutPixels(QRect(0, 0, width, height), rows.data(), rows.size(), PixelRows::TopDown)
                   ? std::move(image)
                   : nullptr;
    // With a height of 480, half is 240: picture rows 0 and 1 come from source rows 0 and 240 when
    // interlacing, or both from source row 0 otherwise.
    const int half = height / 2;
    for (int r = 0; r < half; ++r) {
        const uint8_t* upper = rows.data() + size_t(r) * rowBytes;
        const uint8_t* lower = interlace ? rows.data() + size_t(r + half) * rowBytes : upper;
        if (!image->PutPixels(QRect(0, 2 * r, width, 1), upper, rowBytes, PixelRows::TopDown) ||
            !image->PutPixels(QRect(0, 2 * r + 1, width, 1), lower, rowBytes, PixelRows::TopDown))
            return nullptr;
    }
    return image;
}

} // namespace

bool CMovieFrameDecoder::Decode(const uint8_t* chunk, int length, bool interlace, SMWHeader& header)
{
    SPictureFrame& frame = m_frame;
    // Cleared before the first return, so a refusal never outlives the chunk it belongs to.
    m_refusal.clear();
    if (!chunk || length <= 0)
        return false;
    SMWHeader parsed;
    if (ReadMWHeader(chunk, length, &parsed) == 0)
        return false;
    // Set as soon as the chunk header is read, so the caller has it even when the picture then
    // fails to decode.
    header = parsed;
    const uint8_t* payload = chunk + parsed.headerLength;
    // The data length comes from the unit: only what the chunk holds is read.
    const size_t payloadSize = std::min<size_t>(parsed.dataLength, size_t(length) - size_t(parsed.headerLength));
    // Stays -1 for a JPEG picture; DecodeFields replaces it with the size.
    frame.imageKB = -1;
    bool decoded = false;
    // The size tests come first because the reads behind them need the bytes: four for the mark,
    // and a full wrapper for DecodeFields, which reads header fields at 10 and 34 and has all 54
    // bytes copied.
    if (payloadSize >= 4 && GetLE32(payload) == kJpegMagic)
        decoded = DecodeJpeg(chunk, length, payload, payloadSize, interlace, frame);
    else if (payloadSize >= kWrapperSize && payload[0] == 'B' && payload[1] == 'M')
        decoded = DecodeFields(chunk, length, parsed, payload, payloadSize, frame);
    if (!decoded)
        return false;

    const CDateTime time = HeaderTime(parsed);
    CDib& dib = frame.first;
    dib.CaptionFormat = parsed.caption;
    dib.Caption = CameraCaptionAt(parsed.caption, time);
    dib.Time = time;
    dib.Milliseconds = parsed.milliseconds;
    dib.Camera = 0;
    dib.Blank = false;
    frame.viewMode = kViewCommandSinglePane;
    frame.cell = 0;
    return true;
}

bool CMovieFrameDecoder::DecodeJpeg(const uint8_t* chunk, int length, const uint8_t* payload, size_t payloadSize,
                                    bool interlace, SPictureFrame& frame)
{
    // The 53 bytes of the record cover the last one read here, the option byte at 52.
    if (payloadSize < kJpegRecordSize || GetLE16(payload + 42) != kJpegKind)
        return false;
    // Offset and size are cut to the payload in turn: with 1000 bytes, an offset of 900 and a
    // stated size of 500, 100 bytes are left to decode.
    const size_t offset = std::min<size_t>(GetLE32(payload + 4), payloadSize);
    const size_t jpegSize = std::min<size_t>(GetLE32(payload + 8), payloadSize - offset);
    // Checked before decoding starts, so a picture with too many scans costs no decoding work.
    if (HasTooManyJpegScans(payload + offset, jpegSize)) {
        m_refusal = TooManyJpegScansText();
        return false;
    }
    ImageHandle image = JpegImage(payload + offset, jpegSize, (payload[52] & 1) != 0, interlace);
    if (!image)
        return false;
    // The pictures and chunks are replaced only once the new image exists; a failure above leaves
    // them as they were.
    frame.chunk1.Clear();
    frame.chunk2.Clear();
    frame.chunk1.Append(chunk, static_cast<unsigned>(length));
    frame.first.AttachImage(std::move(image));
    frame.first.TopRows = 0;
    frame.second.Free();
    frame.extra.Clear();
    frame.fieldImage = false;
    return true;
}

bool CMovieFrameDecoder::DecodeFields(const uint8_t* chunk, int length, const SMWHeader& parsed, const uint8_t* payload,
                                      size_t payloadSize, SPictureFrame& frame)
{
    const size_t dataOffset = GetLE32(payload + 10);
    if (dataOffset < kWrapperSize || dataOffset > payloadSize)
        return false;
    // Rounded up to whole kilobytes, so 1025 bytes count as 2. The sum is made in 64 bits so that
    // a length near the 32-bit limit does not wrap.
    frame.imageKB = static_cast<int>((uint64_t(parsed.dataLength) + 1023) / 1024);
    const uint8_t* data = payload + dataOffset;
    // The picture length comes from the unit: the fields end with the chunk.
    const size_t fieldBytes = std::min<size_t>(GetLE32(payload + 34), payloadSize - dataOffset);
    // Data that opens with the mark of field A is searched for a field B behind it; otherwise a
    // following field A is sought.
    const bool swapped = fieldBytes >= 8 && GetLE32(data) == kFieldMark && GetLE32(data + 4) == kFieldA;
    const uint32_t expected = swapped ? kFieldB : kFieldA;
    size_t split = 0;
    const size_t words = fieldBytes / 4;
    // Starts at word 2 to pass over the opening mark, and stops one word early because each test
    // reads two words. A match at word 300 gives a split of 1200 bytes.
    for (size_t w = 2; w + 1 < words; ++w)
        if (GetLE32(data + 4 * w) == kFieldMark && GetLE32(data + 4 * w + 4) == expected) {
            split = 4 * w;
            break;
        }
    frame.extra.Clear();
    frame.extra.Parse(data, split > 0 ? split : payloadSize - dataOffset);

    // The fields are decoded straight into the frame's kept blocks.
    bool second = false;
    if (split == 0) {
        frame.chunk1.Clear();
        frame.chunk2.Clear();
        frame.chunk1.Append(chunk, static_cast<unsigned>(length));
        if (!m_fields.DecodeFrame(payload, payloadSize, frame.first))
            return false;
    } else {
        // Cleared here because a failure to store the first field returns before chunk2 is
        // written, which would leave the previous frame's bytes in it.
        frame.chunk2.Clear();
        if (!StoreField(frame.chunk1, parsed, payload, data, split) ||
            !StoreField(frame.chunk2, parsed, payload, data + split, fieldBytes - split))
            return false;
        if (!m_fields.DecodeField(payload, data, split, frame.first))
            return false;
        // A second field that fails to decode does not fail the frame: its picture is freed below
        // and the first is shown alone, while chunk2 keeps the field's bytes.
        second = m_fields.DecodeField(payload, data + split, fieldBytes - split, frame.second);
    }
    frame.first.FirstField = !swapped;
    frame.first.TopRows = FieldTopRows(frame.first);
    if (second) {
        frame.second.FirstField = swapped;
        frame.second.TopRows = FieldTopRows(frame.second);
    } else {
        frame.second.Free();
    }
    frame.fieldImage = true;
    return true;
}
