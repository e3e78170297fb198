// The main view's live image decoding: a unit's live file into the field
// images (see LiveImageFile.h for the two forms).
#include "codec/WaveletLibrary.h"
#include "platform/DataRoot.h"
#include "site/SystemData.h"
#include "viewcore/ISImageEx.h"
#include "viewcore/ImageFileType.h"
#include "viewcore/MainViewCore.h"

#include <fstream>
#include <memory>

namespace {

// Stored rows at the start of each field that the composition leaves out.
constexpr int kHiddenTopRows = 24;

struct FreeDib {
    void operator()(SDibHandle* handle) const { FreeDibHandle(handle); }
};
using DibHandle = std::unique_ptr<SDibHandle, FreeDib>;

// The wrapped field as the decoder takes it: the data behind the chunk
// header. Null when the header or the load fails.
DibHandle DecodeWrapped(const std::vector<uint8_t>& wrapped)
{
    // The data length must fit behind the header: of 1000 wrapped bytes with a header of 60, at
    // most 940 may be claimed. Without this test the decoder would be handed bytes past the end of
    // the vector.
    SMWHeader header;
    const int headerLength = ReadMWHeader(wrapped.data(), static_cast<int>(wrapped.size()), &header);
    if (headerLength <= 0 || header.dataLength > wrapped.size() - static_cast<size_t>(headerLength))
        return nullptr;
    // Starts a new file in the decoder, so the second field is not added to the first.
    BuildFile(nullptr, 0);
    if (BuildFile(wrapped.data() + headerLength, static_cast<int>(header.dataLength)) == -1)
        return nullptr;
    return DibHandle(DecompressDIB(0));
}

CBuildFile ToBuffer(const std::vector<uint8_t>& bytes)
{
    CBuildFile buffer;
    if (!bytes.empty())
        buffer.Append(bytes.data(), static_cast<unsigned>(bytes.size()));
    return buffer;
}

// The copy of the last live file kept for looking into a unit's output.
void WriteDebugCopy(const uint8_t* file, size_t length)
{
    // Each file replaces the one before. If the copy cannot be opened, decoding goes on without
    // it.
    std::ofstream out(MapWindowsPath("C:\\KelmView\\Temp\\Tumb.X1"), std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(file), static_cast<std::streamsize>(length));
}

} // namespace

// Without a system the defaults of the structure stand. The video mode of card 1, channel 1 is
// taken for the whole unit.
SLiveUnitInfo CMainViewCore::LiveUnitInfo(int unit)
{
    SLiveUnitInfo info;
    if (CSystemData* system = System()) {
        info.windowsCE = system->IsWindowsCE(unit);
        info.ntsc = system->GetVideoMode(unit, 1, 1) == 1;
        info.siteOffset = system->GetTimeZoneOffset();
    }
    return info;
}

// Only the unit number matters for decoding; the three unnamed numbers are ignored.
bool CMainViewCore::DecodeLiveImage(int unit, int, int, int, SMWHeader& first, SMWHeader& second,
                                    const uint8_t* file, size_t length)
{
    return DecodeLiveFile(LiveUnitInfo(unit), first, second, file, length);
}

// The split into wavelet fields is tried first and the still form only after it. A file that is
// neither, or shorter than 4 bytes, leaves the field images as they were.
bool CMainViewCore::DecodeLiveFile(const SLiveUnitInfo& unit, SMWHeader& first, SMWHeader& second,
                                   const uint8_t* file, size_t length)
{
    if (!file || length < 4)
        return false;
    if (const std::optional<SLiveFields> fields = SplitLiveFile(file, length))
        return DecodeWaveletFile(unit, *fields, first, second, file, length);
    if (const std::optional<SStillImage> still = ParseStillImage(file, length, unit.siteOffset))
        return DecodeStillImage(*still, first, second, file, length);
    return false;
}

// Wraps each field as a movie chunk, decodes the chunks, and only then waits for the view and
// takes the image lock, so the slow work does not hold up the composition. Only the first field is
// required.
bool CMainViewCore::DecodeWaveletFile(const SLiveUnitInfo& unit, const SLiveFields& fields, SMWHeader& first,
                                      SMWHeader& second, const uint8_t* file, size_t length)
{
    WriteDebugCopy(file, length);
    first.type = second.type = 1;
    CDateTime time;
    int milliseconds = 0;
    LiveFieldTime(file, unit.windowsCE, unit.siteOffset, time, milliseconds);
    // Both fields share one time, and it must be in the headers before WrapLiveField is given
    // them.
    SetHeaderTime(first, time, milliseconds);
    SetHeaderTime(second, time, milliseconds);

    const int rows = unit.ntsc ? kLiveNtscRows : kLivePalRows;
    const std::vector<uint8_t> wrapped1 = WrapLiveField(first, file, fields.firstLength, rows);
    // The second field starts where the first ends: with a first length of 12000 it is read from
    // byte 12000 on. A length of zero gives an empty vector, which further down means no second
    // field.
    const std::vector<uint8_t> wrapped2 =
        fields.secondLength ? WrapLiveField(second, file + fields.firstLength, fields.secondLength, rows)
                            : std::vector<uint8_t>();
    if (wrapped1.empty())
        return false;
    DibHandle dib1 = DecodeWrapped(wrapped1);
    // Looked at between the two decodes, so a stop of the live run does not have to wait for the
    // second.
    if (!dib1 || !m_evLiveRun.IsSet())
        return false;
    DibHandle dib2 = wrapped2.empty() ? nullptr : DecodeWrapped(wrapped2);

    // A view of the handle's bytes, not a copy, so it may be used only while the handle lives.
    auto bytes = [](const DibHandle& dib) {
        return std::string_view(reinterpret_cast<const char*>(dib->bytes.data()), dib->bytes.size());
    };
    auto colours = [](CDib& image) {
        if (image.Height() == kLiveNtscRows)
            image.RotateChannels();
        else
            image.SwapRedBlue();
    };

    // ComposeImage sets this event when it takes an image, so the wait gives the view time to show
    // the last one. It is bounded: after the time limit the new image goes in all the same.
    m_evImageTaken.Wait(kImageLockWait);
    if (!m_semImage.Lock(kImageLockWait))
        return false;
    // The extra data goes with the image it came with: the view composes
    // both under this lock.
    m_extraData.Parse(file, fields.firstLength);
    m_bufField1 = ToBuffer(wrapped1);
    m_bufField2 = ToBuffer(wrapped2);
    // A failure is kept for the return value instead of leaving at once, so the lock is always
    // released at the end.
    const bool read = m_dibField1.ReadFromHandle(bytes(dib1), false, true) != 0;
    colours(m_dibField1);
    m_dibField1.FirstField = fields.FirstFieldFlag();
    m_dibField1.TopRows = kHiddenTopRows;
    if (dib2 && m_dibField2.ReadFromHandle(bytes(dib2), false, true)) {
        colours(m_dibField2);
        m_dibField2.FirstField = !fields.FirstFieldFlag();
        m_dibField2.TopRows = kHiddenTopRows;
    } else {
        // ComposeImage weaves two fields of equal size, so a field left over from an earlier image
        // would be mixed into this one.
        m_dibField2.Free();
    }
    m_bFieldImage = true;
    m_semImage.Unlock();
    return read;
}

// Both headers get their time and type before the picture is examined, so they are filled in even
// when false is returned. The picture itself must decode to 24 bits per pixel.
bool CMainViewCore::DecodeStillImage(const SStillImage& still, SMWHeader& first, SMWHeader& second,
                                     const uint8_t* file, size_t length)
{
    SetHeaderTime(first, still.time, still.milliseconds);
    SetHeaderTime(second, still.time, still.milliseconds);
    first.type = second.type = 1;
    const std::vector<uint8_t> wrapped = WrapStillImage(first, file, length);
    if (wrapped.empty() || still.type != kStillPictureType)
        return false;
    CISImageEx picture;
    if (picture.ReadFromMemory(file + still.offset, still.length, IFT_GUESS, 0) != IS_OK ||
        picture.BitsPerPixel != 24 || picture.Width <= 0 || picture.Height <= 0)
        return false;
    picture.RGBToBGR();
    ImageHandle image = ImagingImage::Create(picture.Width, picture.Height);
    if (!image)
        return false;
    // The decoder's own row length is used to step through its buffer, as it need not equal width
    // x 3.
    const size_t rowBytes = static_cast<size_t>(picture.RowBytes());
    const int height = picture.Height;
    const bool interlace = Frame().Interlace();
    for (int y = 0; y < height; ++y) {
        int source = y;
        if (still.twoFields) {
            // Two half-height fields one above the other: woven together, or
            // the first one's rows doubled.
            const int k = y / 2;
            // With a height of 480, row 5 has k = 2: it comes from source row 242 when interlaced
            // and from row 2 otherwise. Row 4 comes from row 2 in both cases.
            source = (y % 2 == 1 && interlace) ? height / 2 + k : k;
            if (k >= height / 2)
                continue; // the last row of an odd height stays black
        }
        if (!image->PutPixels(QRect(0, y, picture.Width, 1), picture.Buffer.data() + rowBytes * size_t(source),
                              rowBytes, PixelRows::TopDown))
            return false;
    }
    m_evImageTaken.Wait(kImageLockWait);
    if (!m_semImage.Lock(kImageLockWait))
        return false;
    // The whole file is kept as one chunk in the first buffer, and the second is emptied so that
    // it holds no field of an earlier image.
    m_bufField1 = ToBuffer(wrapped);
    m_bufField2 = CBuildFile();
    m_dibField1.AttachImage(std::move(image));
    // No extra data is read from a still picture, and that of the previous image must not be drawn
    // over it.
    m_extraData.Clear();
    m_bFieldImage = false;
    m_semImage.Unlock();
    return true;
}
