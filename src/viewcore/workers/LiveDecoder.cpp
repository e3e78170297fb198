#include "viewcore/workers/LiveDecoder.h"

#include "viewcore/image/ISImageEx.h"
#include "viewcore/image/ImageFileType.h"
#include "viewcore/image/ImageLimits.h"
#include "viewcore/image/JpegScanLimit.h"
#include "viewcore/image/PictureFrame.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace {

constexpr int kHiddenTopRows = 24;

void ToChunk(const std::vector<uint8_t>& bytes, CBuildFile& chunk)
{
    chunk.Clear();
    if (!bytes.empty())
        chunk.Append(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// libjpeg reports a damaged picture by calling error_exit, which must not
// return: it jumps back to the decoding. The scan count and the warnings
// that mean damaged data jump back too, with why in refusal.
struct SJpegErrors {
    jpeg_error_mgr manager{};
    std::jmp_buf back{};
    bool tooManyScans = false;
    char damage[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void JpegFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<SJpegErrors*>(info->err)->back, 1);
}

// libjpeg goes on after these warnings with made-up data: a picture that
// lacks its end, breaks off or refines what it never sent is damaged, and
// is not shown as the camera's.
bool MeansDamagedData(int code)
{
    switch (code) {
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        return true;
    default:
        return false;
    }
}

void JpegWarning(j_common_ptr info, int level)
{
    if (level >= 0 || !MeansDamagedData(info->err->msg_code))
        return;
    auto* errors = reinterpret_cast<SJpegErrors*>(info->err);
    info->err->format_message(info, errors->damage);
    std::longjmp(errors->back, 1);
}

// Counts the scans as libjpeg reads them, which bounds the decoding also
// where the marker walk before it might count otherwise.
void JpegProgress(j_common_ptr info)
{
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= kMaxJpegScans)
        return;
    auto* errors = reinterpret_cast<SJpegErrors*>(info->err);
    errors->tooManyScans = true;
    std::longjmp(errors->back, 1);
}

} // namespace

bool CLiveDecoder::Decode(const SLiveUnitInfo& unit, bool interlace, const uint8_t* file, size_t length,
                          SMWHeader& first, SMWHeader& second, SPictureFrame& frame)
{
    m_refusal.clear();
    if (!file || length < 4)
        return false;
    if (const std::optional<SLiveFields> fields = SplitLiveFile(file, length))
        return DecodeFields(unit, *fields, file, length, first, second, frame);
    if (const std::optional<SStillImage> still = ParseStillImage(file, length, unit.siteOffset))
        return DecodeStill(*still, interlace, file, length, first, second, frame);
    return false;
}

bool CLiveDecoder::DecodeFields(const SLiveUnitInfo& unit, const SLiveFields& fields, const uint8_t* file,
                                size_t length, SMWHeader& first, SMWHeader& second, SPictureFrame& frame)
{
    m_debugCopy.Write(file, length);
    first.type = second.type = 1;
    CDateTime time;
    int milliseconds = 0;
    LiveFieldTime(file, unit.windowsCE, unit.siteOffset, time, milliseconds);
    SetHeaderTime(first, time, milliseconds);
    SetHeaderTime(second, time, milliseconds);

    const int rows = unit.ntsc ? kLiveNtscRows : kLivePalRows;
    if (!WrapLiveField(first, file, fields.firstLength, rows, m_wrapped) ||
        !m_fields.DecodeField(file, fields.firstLength, frame.first))
        return false;
    ToChunk(m_wrapped, frame.chunk1);
    frame.first.FirstField = fields.FirstFieldFlag();
    frame.first.TopRows = kHiddenTopRows;

    const uint8_t* other = file + fields.firstLength;
    if (fields.secondLength && WrapLiveField(second, other, fields.secondLength, rows, m_wrapped)) {
        ToChunk(m_wrapped, frame.chunk2);
        if (m_fields.DecodeField(other, fields.secondLength, frame.second)) {
            frame.second.FirstField = !fields.FirstFieldFlag();
            frame.second.TopRows = kHiddenTopRows;
        }
    } else {
        frame.chunk2.Clear();
        frame.second.Reuse24(0, 0);
    }
    // The extra data goes with the image it came with.
    frame.extra.Parse(file, fields.firstLength);
    frame.fieldImage = true;
    return true;
}

ImagingImage* CLiveDecoder::KeptPicture(SPictureFrame& frame, int width, int height)
{
    ImagingImage* image = frame.first.Image();
    if (!image || image->Width() != width || image->Height() != height || image->BitsPerPixel() != 24) {
        ImageHandle made = ImagingImage::Create(width, height);
        if (!made)
            return nullptr;
        frame.first.AttachImage(std::move(made));
        image = frame.first.Image();
    }
    return image;
}

uint8_t* CLiveDecoder::StillRow(ImagingImage& image, int row, bool twoFields, bool interlace)
{
    const int height = image.Height();
    int target = row;
    if (twoFields) {
        // Field rows k of the upper half go to 2k, those of the lower half
        // to 2k + 1 when woven; the lower half is not shown otherwise, nor
        // the middle row of an odd height.
        const int half = height / 2;
        target = row < half ? 2 * row : (interlace && row - half < half ? 2 * (row - half) + 1 : -1);
    }
    if (target < 0) {
        m_discard.resize(size_t(image.Width()) * 3);
        return m_discard.data();
    }
    return image.PixelBuffer() + size_t(target) * size_t(image.BytesPerLine());
}

void CLiveDecoder::FinishFields(ImagingImage& image, bool twoFields, bool interlace)
{
    if (!twoFields)
        return;
    const int height = image.Height();
    const size_t rowBytes = size_t(image.Width()) * 3;
    auto row = [&image](int y) { return image.PixelBuffer() + size_t(y) * size_t(image.BytesPerLine()); };
    if (!interlace)
        for (int k = 0; k < height / 2; ++k)
            std::memcpy(row(2 * k + 1), row(2 * k), rowBytes);
    if (height % 2 == 1)
        std::memset(row(height - 1), 0, rowBytes); // the last row of an odd height stays black
}

bool CLiveDecoder::DecodeJpeg(const uint8_t* data, size_t size, bool twoFields, bool interlace, SPictureFrame& frame)
{
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    // Counted before anything is decoded: refused, such a picture costs a
    // walk over its bytes, less than any honest picture's decoding.
    if (HasTooManyJpegScans(data, size)) {
        m_refusal = TooManyJpegScansText();
        return false;
    }
    jpeg_decompress_struct info{};
    SJpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegFailed;
    errors.manager.emit_message = JpegWarning;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = JpegProgress;
    jpeg_create_decompress(&info);
    info.progress = &progress;
    if (setjmp(errors.back)) {
        jpeg_destroy_decompress(&info);
        if (errors.tooManyScans)
            m_refusal = TooManyJpegScansText();
        else if (errors.damage[0])
            m_refusal = std::string("its JPEG picture is damaged (") + errors.damage + ")";
        return false;
    }
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.num_components != 3 ||
        !ImageSizeAllowed(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    ImagingImage* image = KeptPicture(frame, static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    if (!image) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // A picture that breaks off part way leaves the frame's picture part
    // new: the frame is then not shown.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = StillRow(*image, static_cast<int>(info.output_scanline), twoFields, interlace);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    FinishFields(*image, twoFields, interlace);
    return true;
}

bool CLiveDecoder::DecodeOtherPicture(const uint8_t* data, size_t size, bool twoFields, bool interlace,
                                      SPictureFrame& frame)
{
    CISImageEx picture;
    if (picture.ReadFromMemory(data, size, IFT_GUESS, 0) != IS_OK || picture.BitsPerPixel != 24 || picture.Width <= 0 ||
        picture.Height <= 0)
        return false;
    picture.RGBToBGR();
    ImagingImage* image = KeptPicture(frame, picture.Width, picture.Height);
    if (!image)
        return false;
    for (int y = 0; y < picture.Height; ++y)
        std::memcpy(StillRow(*image, y, twoFields, interlace),
                    picture.Buffer.data() + size_t(y) * size_t(picture.RowBytes()), size_t(picture.Width) * 3);
    FinishFields(*image, twoFields, interlace);
    return true;
}

bool CLiveDecoder::DecodeStill(const SStillImage& still, bool interlace, const uint8_t* file, size_t length,
                               SMWHeader& first, SMWHeader& second, SPictureFrame& frame)
{
    SetHeaderTime(first, still.time, still.milliseconds);
    SetHeaderTime(second, still.time, still.milliseconds);
    first.type = second.type = 1;
    if (!WrapStillImage(first, file, length, m_wrapped) || still.type != kStillPictureType)
        return false;
    const uint8_t* picture = file + still.offset;
    // A JPEG picture refused is not given to the other decoder, which would
    // show the damaged picture.
    if (!DecodeJpeg(picture, still.length, still.twoFields, interlace, frame) &&
        (!m_refusal.empty() || !DecodeOtherPicture(picture, still.length, still.twoFields, interlace, frame)))
        return false;
    frame.first.TopRows = 0;
    ToChunk(m_wrapped, frame.chunk1);
    frame.chunk2.Clear();
    frame.second.Reuse24(0, 0);
    frame.extra.Clear();
    frame.fieldImage = false;
    return true;
}
