// The picture that saving and printing make of the held frame: both fields
// (or the still image) with the caption band, telemetry, GPS and speed lines,
// at the frame's own size rather than the window's.
#include "viewcore/workers/MainViewCore.h"

#include "codec/BitmapHeaders.h"
#include "codec/MWHeader.h"
#include "site/model/CameraCaption.h"
#include "viewcore/image/ByteOrder.h"
#include "viewcore/image/ImageOverlays.h"
#include "viewcore/movie/TransactionLines.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kCaptionBand = 30;
constexpr int kSingleCamera = 33102;

// Stored row s of a 24-bit bitmap or an attached image, counted from the
// bottom; null when the image lacks it.
const uint8_t* BitmapRow(const CDib& dib, int s)
{
    if (s < 0 || s >= dib.Height())
        return nullptr;
    if (const ImagingImage* image = dib.Image())
        return image->PixelBuffer() + size_t(dib.Height() - 1 - s) * size_t(image->BytesPerLine());
    const BITMAPINFOHEADER* info = dib.Info();
    if (!info || info->biBitCount != 24 || !dib.Bits())
        return nullptr;
    return dib.Bits() + size_t(s) * CDib::RowBytes(dib.Width(), 24);
}

// Writes row w (counted from the bottom) of the image.
void PutRow(ImagingImage& image, int w, const uint8_t* row)
{
    if (!row || w < 0 || w >= image.Height())
        return;
    // Copies the target's width at 3 bytes a pixel, so the source row must be 24-bit and at least
    // that wide.
    std::memcpy(image.PixelBuffer() + size_t(image.Height() - 1 - w) * size_t(image.BytesPerLine()), row,
                size_t(image.Width()) * 3);
}

bool HasPixels(const CDib& dib)
{
    return dib.Image() != nullptr || dib.Bits() != nullptr;
}

} // namespace

std::string SaveImageTransactionText(const std::array<CTransactionList, 3>& lists, const CDateTime& time)
{
    // Each line is led by a newline, the first too, and the separator stands only between
    // transactions: one with A and B, then one with C, gives A, B, separator, C.
    std::string text;
    bool firstGroup = true;
    for (const CTransactionList& list : lists)
        for (const SRegisterTransaction& t : list) {
            // Both ends count: a transaction from 10:00:00 to 10:00:05 is taken for a picture of
            // 10:00:05. One marked shown is taken whatever its times.
            if (!(t.shown || (t.start <= time && time <= t.end)))
                continue;
            if (!firstGroup)
                text += std::string("\n") + kTransactionSeparator;
            firstGroup = false;
            for (const std::string& line : t.texts)
                text += "\n" + line;
        }
    return text;
}

bool CMainViewCore::HeldFrameChunk(std::vector<uint8_t>& chunk) const
{
    chunk.clear();
    const CBuildFile& one = m_bufField1;
    const CBuildFile& two = m_bufField2;
    if (one.Length() == 0)
        return false;
    chunk.assign(one.Data(), one.Data() + one.Length());
    if (two.Length() == 0)
        return true;
    // Two fields of one frame: their data go back behind one wrapper.
    SMWHeader first;
    SMWHeader second;
    if (ReadMWHeader(one.Data(), static_cast<int>(one.Length()), &first) == 0 ||
        ReadMWHeader(two.Data(), static_cast<int>(two.Length()), &second) == 0)
        return false;
    // A field's data begin behind its header and the wrapper; the length check below also keeps
    // the unsigned subtractions from wrapping round.
    const size_t start1 = size_t(first.headerLength) + kFrameHeadersSize;
    const size_t start2 = size_t(second.headerLength) + kFrameHeadersSize;
    if (one.Length() < start1 || two.Length() < start2)
        return false;
    const size_t bytes1 = one.Length() - start1;
    const size_t bytes2 = two.Length() - start2;
    // With 1000 and 900 data bytes the header counts the wrapper plus 1900; the second field's own
    // header and wrapper are left out.
    first.dataLength = static_cast<uint32_t>(kFrameHeadersSize + bytes1 + bytes2);
    chunk.assign(static_cast<size_t>(kMWHeaderMaxLength), 0);
    const int headLength = WriteMWHeader(chunk.data(), static_cast<int>(chunk.size()), &first);
    if (headLength <= 0)
        return false;
    chunk.resize(static_cast<size_t>(headLength));
    // The wrapper is copied from the first field and its two lengths are then patched in the copy:
    // wrapper plus data at offset 2, data alone at offset 34. These offsets count from headLength,
    // not first.headerLength, since the header was written anew.
    const uint8_t* wrapper = one.Data() + first.headerLength;
    chunk.insert(chunk.end(), wrapper, wrapper + kFrameHeadersSize);
    PutLE32(chunk.data() + headLength + 2, static_cast<uint32_t>(kFrameHeadersSize + bytes1 + bytes2));
    PutLE32(chunk.data() + headLength + 34, static_cast<uint32_t>(bytes1 + bytes2));
    chunk.insert(chunk.end(), one.Data() + start1, one.Data() + one.Length());
    chunk.insert(chunk.end(), two.Data() + start2, two.Data() + two.Length());
    return true;
}

ImageHandle CMainViewCore::CreateSaveImage()
{
    if (m_bufField1.Length() == 0)
        return nullptr;
    if (!m_semImage.Lock(kImageLockWait))
        return nullptr;
    ImageHandle image = CreateSaveImageLocked();
    m_semImage.Unlock();
    return image;
}

ImageHandle CMainViewCore::CreateSaveImageLocked()
{
    ImageHandle image;
    if (m_bufField1.Length() > 0 && HasPixels(m_dibField1) && !m_dibField1.Blank) {
        CDib& first = m_dibField1;
        const std::string transactions = SaveImageTransactionText(m_transactions, first.Time);
        // Made afresh each time: a caption from an earlier save keeps its
        // transaction part after the byte 0x01, which is dropped here.
        std::string caption = first.CaptionFormat.empty() ? first.Caption.substr(0, first.Caption.find('\x01'))
                                                          : CameraCaptionAt(first.CaptionFormat, first.Time);
        if (!transactions.empty())
            caption += '\x01' + transactions;
        // Stored in the held image, because ComposeSaveImage counts and draws the caption lines
        // from there.
        first.Caption = caption;
        const int mode = m_nViewMode.load();
        const int cell = m_nCell.load();
        // ComposeSaveImage reads the layout from this member; as a single camera it gives the band
        // room for all caption lines instead of one.
        m_nViewMode = kSingleCamera;
        m_nCell = 0;
        image = ComposeSaveImage();
        // A single picture is laid out again with its new caption; a layout
        // of several cells stays as shown, since laying it out again would
        // blank every other cell.
        if (mode == kSingleCamera) {
            m_bLayoutChanged = true;
        } else {
            m_nViewMode = mode;
            m_nCell = cell;
        }
    }
    return image;
}

ImageHandle CMainViewCore::ComposeSaveImage()
{
    const CDib& first = m_dibField1;
    const CDib& second = m_dibField2;
    if (!HasPixels(first))
        return nullptr;
    const bool attached = first.Image() != nullptr;
    // Fields are woven only when they match in size, since the second is read by the first's row
    // numbers and copied at its width.
    const bool twoFields = !attached && HasPixels(second) && second.Width() == first.Width() &&
                           second.Height() == first.Height() && m_frame.Interlace();
    const bool single = m_nViewMode.load() == kSingleCamera;
    // Stored rows below this index are left out; the clamp keeps the row loops within the bitmap.
    const int top = attached ? 0 : std::clamp(first.TopRows, 0, first.Height());

    // The band is halved for fields because it is doubled again with the rows. Two 720 x 240
    // fields with one caption line and no rows left out: band 30, halved to 15, height 255, then
    // doubled to 30 and 510.
    int band = first.Caption.empty() ? 0 : kCaptionBand * (single ? std::max(1, first.CountCaptionLines()) : 1);
    if (m_bFieldImage.load())
        band /= 2;
    const int width = first.Width();
    const int rows = first.Height() - top;
    int height = rows + band;
    if (twoFields) {
        height *= 2;
        band *= 2;
    }
    ImageHandle image = ImagingImage::Create(width, height);
    if (!image)
        return nullptr;
    m_timePrinted = first.Time;

    const bool flip = m_frame.FlipVideo();
    if (twoFields) {
        const CDib& upper = first.FirstField ? first : second;
        const CDib& lower = first.FirstField ? second : first;
        // Rows count from the bottom, so the picture starts above the band. When flipping, it
        // starts at 0 and leaves the band's room at the top, which FlipVertical then brings to the
        // bottom.
        const int start = flip ? 0 : band;
        for (int s = top; s < first.Height(); ++s) {
            PutRow(*image, start + 2 * (s - top), BitmapRow(lower, s));
            PutRow(*image, start + 2 * (s - top) + 1, BitmapRow(upper, s));
        }
    } else {
        const int start = flip ? 0 : band;
        for (int s = top; s < first.Height(); ++s)
            PutRow(*image, start + s - top, BitmapRow(first, s));
        // A single wavelet field is stretched to frame height.
        if (!attached) {
            height *= 2;
            band *= 2;
            if (!image->Resize(width, height))
                return nullptr;
        }
    }
    // Done before the overlays, so that the panel, the lines and the caption are not turned upside
    // down.
    if (flip)
        image->FlipVertical();

    // The panel's size is asked from the rows before doubling: 288 x 160 for two 720 x 240 fields.
    // Its foot rests on the band: a panel 160 high goes to 510 - 30 - 160 = 320. One too tall
    // starts at 0.
    if (ImageHandle panel = m_extraData.DrawTelemetry(2 * width / 5, 2 * rows / 3, nullptr, nullptr))
        image->CopyFrom(*panel, 0, std::max(0, height - band - panel->Height()));
    const SEdges rect{0, 0, width, height};
    const SOverlayTarget target{image.get()};
    DrawGPSLines(m_extraData, target, rect, band, 0);
    DrawSpeedLine(m_extraData, target, rect, band, 0);
    if (band > 0)
        DrawCaption(first, *image, band, single ? first.CountCaptionLines() : 1);
    return image;
}
