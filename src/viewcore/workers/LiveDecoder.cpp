#include "viewcore/workers/LiveDecoder.h"

#include "viewcore/image/ISImageEx.h"
#include "viewcore/image/ImageFileType.h"
#include "viewcore/image/ImageLimits.h"
#include "viewcore/image/PictureFrame.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

constexpr int kHiddenTopRows = 24;

void ToChunk(const std::vector<uint8_t>& bytes, CBuildFile& chunk)
{
    chunk.Clear();
    if (!bytes.empty())
        chunk.Append(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// libjpeg reports a damaged picture by calling error_exit, which must not
// return: it jumps back to the decoding.
struct SJpegErrors {
    jpeg_error_mgr manager{};
    std::jmp_buf back{};
};

[[noreturn]] void JpegFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<SJpegErrors*>(info->err)->back, 1);
}

void JpegWarning(j_common_ptr, int) {}

} // namespace

bool CLiveDecoder::Decode(const SLiveUnitInfo& unit, bool interlace, const uint8_t* file, size_t length,
                          SMWHeader& first, SMWHeader& second, SPictureFrame& frame)
{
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

bool CLiveDecoder::DecodeJpeg(const uint8_t* data, size_t size, int& width, int& height)
{
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    jpeg_decompress_struct info{};
    SJpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegFailed;
    errors.manager.emit_message = JpegWarning;
    jpeg_create_decompress(&info);
    if (setjmp(errors.back)) {
        jpeg_destroy_decompress(&info);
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
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    const size_t rowBytes = size_t(width) * 3;
    m_rows.resize(rowBytes * size_t(height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = m_rows.data() + size_t(info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool CLiveDecoder::DecodeOtherPicture(const uint8_t* data, size_t size, int& width, int& height)
{
    CISImageEx picture;
    if (picture.ReadFromMemory(data, size, IFT_GUESS, 0) != IS_OK || picture.BitsPerPixel != 24 || picture.Width <= 0 ||
        picture.Height <= 0)
        return false;
    picture.RGBToBGR();
    width = picture.Width;
    height = picture.Height;
    const size_t rowBytes = size_t(width) * 3;
    m_rows.resize(rowBytes * size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(m_rows.data() + size_t(y) * rowBytes,
                    picture.Buffer.data() + size_t(y) * size_t(picture.RowBytes()), rowBytes);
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
    int width = 0, height = 0;
    const uint8_t* picture = file + still.offset;
    if (!DecodeJpeg(picture, still.length, width, height) && !DecodeOtherPicture(picture, still.length, width, height))
        return false;

    // The frame keeps its picture while the size stays.
    ImagingImage* image = frame.first.Image();
    if (!image || image->Width() != width || image->Height() != height || image->BitsPerPixel() != 24) {
        ImageHandle made = ImagingImage::Create(width, height);
        if (!made)
            return false;
        frame.first.AttachImage(std::move(made));
        image = frame.first.Image();
    }
    const size_t rowBytes = size_t(width) * 3;
    for (int y = 0; y < height; ++y) {
        uint8_t* target = image->PixelBuffer() + size_t(y) * size_t(image->BytesPerLine());
        int source = y;
        if (still.twoFields) {
            // Two half-height fields one above the other: woven together, or
            // the first one's rows doubled.
            const int k = y / 2;
            source = (y % 2 == 1 && interlace) ? height / 2 + k : k;
            if (k >= height / 2) {
                std::memset(target, 0, rowBytes); // the last row of an odd height stays black
                continue;
            }
        }
        std::memcpy(target, m_rows.data() + size_t(source) * rowBytes, rowBytes);
    }
    frame.first.TopRows = 0;
    ToChunk(m_wrapped, frame.chunk1);
    frame.chunk2.Clear();
    frame.second.Reuse24(0, 0);
    frame.extra.Clear();
    frame.fieldImage = false;
    return true;
}
