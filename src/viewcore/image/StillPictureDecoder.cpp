#include "viewcore/image/StillPictureDecoder.h"

#include "codec/MWHeader.h"
#include "viewcore/image/Dib.h"
#include "viewcore/image/ISImageEx.h"
#include "viewcore/image/ImageFileType.h"
#include "viewcore/image/ImageLimits.h"
#include "viewcore/image/JpegScanLimit.h"
#include "viewcore/image/LiveImageFile.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace {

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

// libjpeg-turbo's size of a picture side decoded at 1 / reduction.
int ReducedSide(int side, int reduction)
{
    return (side + reduction - 1) / reduction;
}

} // namespace

int CStillPictureDecoder::Reduction(int width, int height, bool twoFields, SCellNeed need)
{
    if (need.width <= 0 || need.height <= 0)
        return 1;
    for (int reduction : {8, 4, 2})
        if (ReducedSide(width, reduction) >= need.width && ReducedSide(height, reduction) >= need.height &&
            (!twoFields || (height / 2) % reduction == 0))
            return reduction;
    return 1;
}

ImagingImage* CStillPictureDecoder::KeptPicture(CDib& dib, int width, int height)
{
    ImagingImage* image = dib.Image();
    if (!image || image->Width() != width || image->Height() != height || image->BitsPerPixel() != 24) {
        ImageHandle made = ImagingImage::Create(width, height);
        if (!made)
            return nullptr;
        dib.AttachImage(std::move(made));
        image = dib.Image();
    }
    return image;
}

uint8_t* CStillPictureDecoder::StillRow(ImagingImage& image, int row, bool twoFields, bool interlace)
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

void CStillPictureDecoder::FinishFields(ImagingImage& image, bool twoFields, bool interlace)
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

bool CStillPictureDecoder::Decode(const uint8_t* data, size_t size, bool twoFields, bool interlace, SCellNeed need,
                                  CDib& dib)
{
    m_refusal.clear();
    // A JPEG picture refused is not given to the other decoder, which would
    // show the damaged picture.
    return DecodeJpeg(data, size, twoFields, interlace, need, dib) ||
           (m_refusal.empty() && DecodeOtherPicture(data, size, twoFields, interlace, dib));
}

bool CStillPictureDecoder::DecodeJpeg(const uint8_t* data, size_t size, bool twoFields, bool interlace, SCellNeed need,
                                      CDib& dib)
{
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    // Counted before anything is decoded: refused, such a picture costs a
    // walk over its bytes, less than any honest picture's decoding.
    if (HasTooManyJpegScans(data, size)) {
        m_refusal = TooManyJpegScansText();
        return false;
    }
    // Kept in the object across the setjmp below, which arguments are not.
    m_twoFields = twoFields;
    m_interlace = interlace;
    m_need = need;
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
    const int width = static_cast<int>(info.image_width);
    const int height = static_cast<int>(info.image_height);
    const int reduction = Reduction(width, height, m_twoFields, m_need);
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(reduction);
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    ImagingImage* image = KeptPicture(dib, static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    if (!image) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // A picture that breaks off part way leaves the dib's picture part new:
    // it is then not shown.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = StillRow(*image, static_cast<int>(info.output_scanline), m_twoFields, m_interlace);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    FinishFields(*image, m_twoFields, m_interlace);
    dib.FullWidth = reduction > 1 ? width : 0;
    dib.FullHeight = reduction > 1 ? height : 0;
    dib.FullWoven = reduction > 1 && m_twoFields && m_interlace;
    return true;
}

bool CStillPictureDecoder::DecodeOtherPicture(const uint8_t* data, size_t size, bool twoFields, bool interlace,
                                              CDib& dib)
{
    CISImageEx picture;
    if (picture.ReadFromMemory(data, size, IFT_GUESS, 0) != IS_OK || picture.BitsPerPixel != 24 || picture.Width <= 0 ||
        picture.Height <= 0)
        return false;
    picture.RGBToBGR();
    ImagingImage* image = KeptPicture(dib, picture.Width, picture.Height);
    if (!image)
        return false;
    for (int y = 0; y < picture.Height; ++y)
        std::memcpy(StillRow(*image, y, twoFields, interlace),
                    picture.Buffer.data() + size_t(y) * size_t(picture.RowBytes()), size_t(picture.Width) * 3);
    FinishFields(*image, twoFields, interlace);
    dib.FullWidth = dib.FullHeight = 0;
    dib.FullWoven = false;
    return true;
}

bool CStillPictureDecoder::FullPicture(const uint8_t* chunk, size_t length, bool woven, CDib& dib)
{
    SMWHeader header;
    const int headerLength = chunk && length > 0 ? ReadMWHeader(chunk, static_cast<int>(length), &header) : 0;
    if (headerLength <= 0 || size_t(headerLength) >= length)
        return false;
    const uint8_t* file = chunk + headerLength;
    const size_t fileLength = length - size_t(headerLength);
    const std::optional<SStillImage> still = ParseStillImage(file, fileLength, CDateTimeSpan());
    if (!still || still->type != kStillPictureType ||
        !Decode(file + still->offset, still->length, still->twoFields, woven, SCellNeed{}, dib))
        return false;
    return true;
}
