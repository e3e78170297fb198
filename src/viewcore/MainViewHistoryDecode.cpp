// Decoding of a movie frame chunk into the main view's field images.
#include "codec/BitmapHeaders.h"
#include "codec/WaveletFrame.h"
#include "codec/WaveletLibrary.h"
#include "site/CameraCaption.h"
#include "viewcore/ByteOrder.h"
#include "viewcore/ISImageEx.h"
#include "viewcore/LiveImageFile.h"
#include "viewcore/MainViewCore.h"
#include "viewcore/MainViewHistory.h"

#include <QRect>

#include <algorithm>
#include <memory>
#include <string_view>

namespace {

constexpr uint32_t kJpegMagic = 0xB5DA4301u;
constexpr size_t kJpegRecordSize = 53;
constexpr uint16_t kJpegKind = 2;
constexpr size_t kWrapperSize = 54; // file header and info header
constexpr int kNtscHeight = 243;
constexpr int kTopRows = 24;
constexpr int kSingleCamera = 33102;

// Lets unique_ptr give a decoder handle back through FreeDibHandle on every return path.
struct SDibFree {
    void operator()(SDibHandle* handle) const { FreeDibHandle(handle); }
};
using DibPtr = std::unique_ptr<SDibHandle, SDibFree>;

// The three pieces of one field as the decoder loads them.
struct SFieldPieces {
    std::vector<uint8_t> fileHeader;
    std::vector<uint8_t> infoHeader;
    // Points into the caller's chunk and is not owned, so the chunk must outlive the pieces. The
    // two headers are copies because their lengths are rewritten for each field.
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The wrapper's headers for a field of size bytes.
SFieldPieces Pieces(const uint8_t* payload, const uint8_t* data, size_t size)
{
    SFieldPieces pieces;
    pieces.fileHeader.assign(payload, payload + kFileHeaderSize);
    PutLE32(pieces.fileHeader.data() + 2, static_cast<uint32_t>(size + kInfoHeaderSize));
    // The field's data follows the two headers directly in the new file, even if the chunk had a
    // gap there, so the data offset becomes 54.
    PutLE32(pieces.fileHeader.data() + 10, static_cast<uint32_t>(kWrapperSize));
    pieces.infoHeader.assign(payload + kFileHeaderSize, payload + kWrapperSize);
    // Offset 20 of the info header is the image size, the same value that is read at payload + 34
    // for the whole picture (14 + 20).
    PutLE32(pieces.infoHeader.data() + 20, static_cast<uint32_t>(size));
    pieces.data = data;
    pieces.size = size;
    return pieces;
}

// Feeds the decoder the file header, info header and data in that order, since together they form
// one bitmap file. The empty call first starts a new file, so nothing of an earlier load is left
// in front. Null on a failed load.
DibPtr DecodePieces(const SFieldPieces& pieces)
{
    BuildFile(nullptr, 0);
    if (BuildFile(pieces.fileHeader.data(), static_cast<int>(pieces.fileHeader.size())) < 0 ||
        BuildFile(pieces.infoHeader.data(), static_cast<int>(pieces.infoHeader.size())) < 0 ||
        BuildFile(pieces.data, static_cast<int>(pieces.size)) < 0)
        return nullptr;
    return DibPtr(DecompressDIB(0));
}

// One field as a movie frame of its own: the chunk header with the field's
// data length, then the field's pieces.
bool StoreField(CBuildFile& target, SMWHeader header, const SFieldPieces& pieces)
{
    // The header is passed by value, so the caller's keeps its own length. A field of 10000 bytes
    // gets a data length of 10054, which covers both bitmap headers.
    header.dataLength = static_cast<uint32_t>(pieces.size + kWrapperSize);
    std::vector<uint8_t> head(static_cast<size_t>(kMWHeaderMaxLength));
    const int headLength = WriteMWHeader(head.data(), static_cast<int>(head.size()), &header);
    target.Append(nullptr, 0);
    return headLength > 0 && target.Append(head.data(), static_cast<unsigned>(headLength)) >= 0 &&
           target.Append(pieces.fileHeader.data(), static_cast<unsigned>(pieces.fileHeader.size())) >= 0 &&
           target.Append(pieces.infoHeader.data(), static_cast<unsigned>(pieces.infoHeader.size())) >= 0 &&
           target.Append(pieces.data, static_cast<unsigned>(pieces.size)) >= 0;
}

// The height decides the colour order: 243 rows need a rotation of the channels, other heights a
// swap of red and blue. Only the latter have their first 24 stored rows left out of the picture.
void FieldColours(CDib& dib)
{
    if (dib.Height() == kNtscHeight) {
        dib.RotateChannels();
    } else {
        dib.SwapRedBlue();
        dib.TopRows = kTopRows;
    }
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
    // Rows are gathered here without padding, width x 3 bytes each, whatever the decoder's own row
    // length is.
    std::vector<uint8_t> rows(size_t(width) * size_t(height) * 3);
    if (decoder.BitsPerPixel == 24) {
        decoder.RGBToBGR();
        for (int y = 0; y < height; ++y)
            std::copy_n(decoder.Buffer.data() + size_t(y) * size_t(decoder.RowBytes()), size_t(width) * 3,
                        rows.data() + size_t(y) * size_t(width) * 3);
    } else if (decoder.BitsPerPixel == 8) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Palette entries are 4 bytes apart and the first three are taken as the pixel:
                // index 5 reads bytes 20 to 22.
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
        return image->PutPixels(QRect(0, 0, width, height), rows.data(), rows.size(), PixelRows::TopDown) ? std::move(image)
                                                                                                         : nullptr;
    // With 480 rows, half is 240: r = 10 fills rows 20 and 21 from source row 10, or row 21 from
    // source row 250 with the interlace option. The last row of an odd height is not written.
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

// Decodes a chunk holding either a JPEG record or a wavelet bitmap of one or two fields. Both
// branches decode first, then take the image lock and leave it held for the common end, which sets
// time and caption and releases it.
bool CMainViewHistory::DecodeHistoryImage(SMWHeader& header, const uint8_t* chunk, int length)
{
    CMainViewCore& view = m_view;
    if (!chunk || length <= 0)
        return false;
    SMWHeader parsed;
    if (ReadMWHeader(chunk, length, &parsed) == 0)
        return false;
    // From here on the caller has the chunk's header, even if the picture turns out not to be
    // decodable.
    header = parsed;
    const uint8_t* payload = chunk + parsed.headerLength;
    // The data length comes from the unit: only what the chunk holds is read.
    const size_t payloadSize = std::min<size_t>(parsed.dataLength, size_t(length) - size_t(parsed.headerLength));
    // Not filled for a JPEG, so the move at the end also clears the data of the picture shown
    // before.
    CExtraData extra;
    bool decoded = false;

    if (payloadSize >= 4 && GetLE32(payload) == kJpegMagic) {
        view.m_bFieldImage = false;
        // The record must be complete because its last byte, at offset 52, is read below.
        if (payloadSize < kJpegRecordSize || GetLE16(payload + 42) != kJpegKind)
            return false;
        // Offset and length are cut to the payload one after the other. In a payload of 1000
        // bytes, offset 53 with length 2000 gives 947 bytes, and offset 1200 becomes 1000 with
        // nothing left to decode.
        const size_t offset = std::min<size_t>(GetLE32(payload + 4), payloadSize);
        const size_t jpegSize = std::min<size_t>(GetLE32(payload + 8), payloadSize - offset);
        ImageHandle image = JpegImage(payload + offset, jpegSize, (payload[52] & 1) != 0, view.Frame().Interlace());
        if (!image)
            return false;
        view.m_bufField1.Append(nullptr, 0);
        view.m_bufField2.Append(nullptr, 0);
        view.m_bufField1.Append(chunk, static_cast<unsigned>(length));
        if (!view.m_semImage.Lock(CMainViewCore::kImageLockWait))
            return false;
        view.m_dibField1.AttachImage(std::move(image));
        view.m_dibField1.TopRows = 0;
        view.m_dibField2.Free();
        decoded = true;
    } else if (payloadSize >= kWrapperSize && payload[0] == 'B' && payload[1] == 'M') {
        // Rounded up to whole kilobytes: 1025 bytes count as 2. The sum is made in 64 bits so that
        // a length near the 32-bit limit does not wrap.
        view.m_nImageKB = static_cast<int>((uint64_t(parsed.dataLength) + 1023) / 1024);
        const size_t dataOffset = GetLE32(payload + 10);
        if (dataOffset < kWrapperSize || dataOffset > payloadSize)
            return false;
        const uint8_t* data = payload + dataOffset;
        // The picture length comes from the unit: the fields end with the chunk.
        const size_t fieldBytes = std::min<size_t>(GetLE32(payload + 34), payloadSize - dataOffset);
        // Data that opens with the mark of field A has its fields in swapped order, and the second
        // part is then found by the mark of field B.
        const bool swapped = fieldBytes >= 8 && GetLE32(data) == kFieldMark && GetLE32(data + 4) == kFieldA;
        const uint32_t expected = swapped ? kFieldB : kFieldA;
        size_t split = 0;
        const size_t words = fieldBytes / 4;
        // The search begins behind the opening pair of words and goes in steps of 4 bytes,
        // stopping where a pair no longer fits. A mark at word 500 gives a split at byte 2000; a
        // split of 0 means a single field.
        for (size_t w = 2; w + 1 < words; ++w)
            if (GetLE32(data + 4 * w) == kFieldMark && GetLE32(data + 4 * w + 4) == expected) {
                split = 4 * w;
                break;
            }
        // Only the first field is searched for extra data when there are two.
        extra.Parse(data, split > 0 ? split : payloadSize - dataOffset);

        DibPtr first;
        DibPtr second;
        view.m_bufField1.Append(nullptr, 0);
        view.m_bufField2.Append(nullptr, 0);
        if (split == 0) {
            // A single field needs no new headers: the payload goes to the decoder as it came and
            // the whole chunk is kept as field 1.
            BuildFile(nullptr, 0);
            if (BuildFile(payload, static_cast<int>(payloadSize)) < 0)
                return false;
            view.m_bufField1.Append(chunk, static_cast<unsigned>(length));
            first.reset(DecompressDIB(0));
        } else {
            const SFieldPieces one = Pieces(payload, data, split);
            const SFieldPieces two = Pieces(payload, data + split, fieldBytes - split);
            if (!StoreField(view.m_bufField1, parsed, one) || !StoreField(view.m_bufField2, parsed, two))
                return false;
            // The second field is decoded only after the first has succeeded. If the second fails,
            // the picture is shown from the first alone.
            first = DecodePieces(one);
            if (first)
                second = DecodePieces(two);
        }
        if (!first)
            return false;
        if (!view.m_semImage.Lock(CMainViewCore::kImageLockWait))
            return false;
        // Freed before anything is read, so a picture with one field is not woven with the second
        // field of an earlier one.
        view.m_dibField2.Free();
        const auto block = [](const DibPtr& dib) {
            return std::string_view(reinterpret_cast<const char*>(dib->bytes.data()), dib->bytes.size());
        };
        if (view.m_dibField1.ReadFromHandle(block(first), false, true) > 0) {
            // The two fields get opposite flags, by which FillWorkImage tells the upper rows from
            // the lower ones.
            view.m_dibField1.FirstField = !swapped;
            FieldColours(view.m_dibField1);
            decoded = true;
            if (second && view.m_dibField2.ReadFromHandle(block(second), false, true) > 0) {
                view.m_dibField2.FirstField = swapped;
                FieldColours(view.m_dibField2);
            }
            view.m_bFieldImage = true;
        }
        if (!decoded) {
            // The common end is not reached from here, so the lock is released on the spot.
            view.m_semImage.Unlock();
            return false;
        }
    } else {
        return false;
    }

    // The image lock is held here.
    view.m_extraData = std::move(extra);
    const CDateTime time = HeaderTime(parsed);
    CDib& dib = view.m_dibField1;
    dib.CaptionFormat = parsed.caption;
    dib.Caption = FillCameraCaption(parsed.caption, time.Format("%d/%m/%Y %H:%M:%S"));
    dib.Time = time;
    dib.Milliseconds = parsed.milliseconds;
    // A recorded picture is shown as a single camera, whatever layout was active before.
    view.m_nViewMode = kSingleCamera;
    view.m_nCell = 0;
    view.m_semImage.Unlock();
    return true;
}
