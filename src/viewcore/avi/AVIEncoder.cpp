/*
 * Compresses pictures with an FFmpeg encoder and puts the packets into an AVI file. Open builds
 * the chain of container, encoder, stream, frame and colour converters, and creates the file last.
 * Both Write overloads check their input, describe the rows by a start pointer and a stride, and
 * pass them to Encode, which converts them into the one reused frame and sends it; Drain then
 * moves finished packets into the file. Finish flushes the encoder through the same Drain before
 * it writes the trailer. m_format doubles as the "open" flag: Release clears it, and Write and
 * Finish refuse while it is null.
 */
#include "viewcore/avi/AVIEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <mutex>

namespace {

// Only added to the caller's byte count in Drain; no data of this size is written.
constexpr uint64_t kOverheadPerFrame = 700;

std::string Reason(const char* step, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(step) + ": " + text;
}

// FFmpeg reports every warning on standard error; only its errors matter
// here, and those come back through the results.
void QuietenLibraries()
{
    // The log level belongs to the whole process, so it is set once and a later change by other
    // code is not overridden at the next Open.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

// 4:2:0 sampling where the encoder takes it: players decode it for every
// codec offered, while 4:4:4 (what keeps most of a 24-bit bitmap) needs
// profiles many of them lack. Otherwise the format that keeps most.
AVPixelFormat PixelFormatFor(const AVCodec* codec)
{
    // Without a list the encoder states no preference, so the bitmap's own layout is used.
    if (codec->pix_fmts == nullptr)
        return AV_PIX_FMT_BGR24;
    // The outer loop runs over our preference, not the encoder's order: an encoder listing YUV420P
    // before YUVJ420P still gets YUVJ420P, the full-range form.
    for (const AVPixelFormat playable : {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P})
        for (const AVPixelFormat* format = codec->pix_fmts; *format != AV_PIX_FMT_NONE; ++format)
            if (*format == playable)
                return playable;
    return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, AV_PIX_FMT_BGR24, 0, nullptr);
}

// An encoder context set up for key frames only, opened; null when the
// encoder is unknown or refuses the settings.
AVCodecContext* OpenContext(const std::string& name, int width, int height, int rate, bool globalHeader,
                            std::string& error)
{
    QuietenLibraries();
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    // The lookup by name also finds audio and subtitle encoders, hence the check of the type.
    if (codec == nullptr || codec->type != AVMEDIA_TYPE_VIDEO) {
        error = "no video encoder named " + name;
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (context == nullptr) {
        error = "out of memory";
        return nullptr;
    }
    context->width = width;
    context->height = height;
    // One unit of time is one frame, so a sample position can serve directly as a timestamp. These
    // fields must be set before avcodec_open2, which checks them and fixes the encoder's set-up.
    context->time_base = AVRational{1, rate};
    context->framerate = AVRational{rate, 1};
    context->pix_fmt = PixelFormatFor(codec);
    context->gop_size = 1;
    context->max_b_frames = 0;
    // A fixed quantiser: the encoders' default bit rates are far too low for
    // surveillance pictures.
    context->flags |= AV_CODEC_FLAG_QSCALE;
    // Given in lambda units, 118 to a quantiser step, so quantiser 3 becomes 354. It takes effect
    // through the QSCALE flag set above.
    context->global_quality = FF_QP2LAMBDA * 3;
    // The container wants the codec's headers once in the stream description instead of in the
    // packets; Open copies them there from the opened context.
    if (globalHeader)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int result = avcodec_open2(context, codec, nullptr);
    if (result < 0) {
        error = Reason(("encoder " + name).c_str(), result);
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

} // namespace

AVIEncoder::~AVIEncoder()
{
    Release();
}

// Works on any half-built state, because the FFmpeg free functions accept null, and can be
// repeated because each pointer ends up null. The I/O handle is closed first, since
// avformat_free_context does not do it. The stream belongs to the format context and is only
// forgotten here.
void AVIEncoder::Release()
{
    sws_freeContext(m_scale);
    m_scale = nullptr;
    sws_freeContext(m_scale32);
    m_scale32 = nullptr;
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codec);
    if (m_format != nullptr) {
        if (m_format->pb != nullptr)
            avio_closep(&m_format->pb);
        avformat_free_context(m_format);
        m_format = nullptr;
    }
    m_stream = nullptr;
}

bool AVIEncoder::CanOpen(const std::string& codec, int width, int height)
{
    std::string error;
    AVCodecContext* context = OpenContext(codec, width, height, 25, true, error);
    const bool opened = context != nullptr;
    avcodec_free_context(&context);
    return opened;
}

// The container comes first because its flags decide how the encoder is set up, and the encoder
// must be open before its parameters are copied to the stream. The path is touched only once all
// that has worked, so a refused codec leaves an existing file alone. A failure releases
// everything, and the object can be opened again.
bool AVIEncoder::Open(const std::string& path, const std::string& codec, int width, int height, int rate,
                      std::string& error)
{
    Release();
    QuietenLibraries();
    // The format is named outright, so the ending of the path does not matter; CAVIFile passes a
    // temporary name.
    int result = avformat_alloc_output_context2(&m_format, nullptr, "avi", path.c_str());
    if (result < 0 || m_format == nullptr) {
        error = Reason("AVI format", result);
        return false;
    }
    m_codec = OpenContext(codec, width, height, rate, (m_format->oformat->flags & AVFMT_GLOBALHEADER) != 0, error);
    if (m_codec == nullptr) {
        Release();
        return false;
    }
    m_stream = avformat_new_stream(m_format, nullptr);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    m_scale = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, m_codec->pix_fmt, SWS_BICUBIC, nullptr,
                             nullptr, nullptr);
    // 0x00RRGGBB words lie in memory as blue, green, red, unused.
    m_scale32 = sws_getContext(width, height, AV_PIX_FMT_BGR0, width, height, m_codec->pix_fmt, SWS_BICUBIC, nullptr,
                               nullptr, nullptr);
    if (m_stream == nullptr || m_frame == nullptr || m_packet == nullptr || m_scale == nullptr ||
        m_scale32 == nullptr) {
        error = "cannot set up the stream for " + codec;
        Release();
        return false;
    }
    // av_frame_get_buffer sizes the planes from these three fields, so they have to be set before
    // it.
    m_frame->format = m_codec->pix_fmt;
    m_frame->width = width;
    m_frame->height = height;
    result = av_frame_get_buffer(m_frame, 0);
    if (result >= 0)
        result = avcodec_parameters_from_context(m_stream->codecpar, m_codec);
    if (result < 0) {
        error = Reason("stream", result);
        Release();
        return false;
    }
    // This is a request: writing the header may settle on another time base, which is why Drain
    // rescales each packet.
    m_stream->time_base = m_codec->time_base;
    m_stream->avg_frame_rate = m_codec->framerate;
    result = avio_open(&m_format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        error = Reason(("cannot create " + path).c_str(), result);
        Release();
        return false;
    }
    result = avformat_write_header(m_format, nullptr);
    if (result < 0) {
        error = Reason("writing the file header", result);
        Release();
        return false;
    }
    return true;
}

bool AVIEncoder::Write(const CDib& frame, int64_t position, uint64_t& bytes, std::string& error)
{
    const BITMAPINFOHEADER* info = frame.Info();
    // m_format is tested first because m_codec is null whenever it is. A bitmap with a negative
    // height, top row first, fails the comparison and is refused.
    if (m_format == nullptr || info == nullptr || info->biBitCount != 24 || info->biWidth != m_codec->width ||
        info->biHeight != m_codec->height) {
        error = "frame does not fit the stream";
        return false;
    }
    // The bitmap stores its bottom row first: start at the last row and
    // step backwards to hand the rows over top first.
    const int rowBytes = static_cast<int>(CDib::RowBytes(info->biWidth, 24));
    // With 576 rows this points 575 rows into the block, and the negative stride walks back to its
    // start.
    const uint8_t* top = frame.Bits() + size_t(rowBytes) * size_t(info->biHeight - 1);
    return Encode(m_scale, top, -rowBytes, position, bytes, error);
}

bool AVIEncoder::Write(const uint32_t* pixels, int64_t position, uint64_t& bytes, std::string& error)
{
    // There is no size to check here: the caller must supply the full width times height words,
    // without padding between rows. At a width of 704 the stride is 2816 bytes.
    if (m_format == nullptr || pixels == nullptr) {
        error = "frame does not fit the stream";
        return false;
    }
    return Encode(m_scale32, reinterpret_cast<const uint8_t*>(pixels), m_codec->width * 4, position, bytes, error);
}

bool AVIEncoder::Encode(SwsContext* scale, const uint8_t* top, int stride, int64_t position, uint64_t& bytes,
                        std::string& error)
{
    // The encoder may still hold a reference to the buffer of the previous frame; this gives the
    // frame a new buffer in that case, so the conversion does not overwrite a picture in use.
    int result = av_frame_make_writable(m_frame);
    if (result < 0) {
        error = Reason("frame", result);
        return false;
    }
    const uint8_t* const source[1] = {top};
    const int strides[1] = {stride};
    sws_scale(scale, source, strides, 0, m_codec->height, m_frame->data, m_frame->linesize);
    // Counted in frames of the stream: position 50 at 25 frames per second lies two seconds in.
    // Positions must rise from call to call, but gaps are allowed.
    m_frame->pts = position;
    m_frame->pict_type = AV_PICTURE_TYPE_I;
    m_frame->key_frame = 1;
    result = avcodec_send_frame(m_codec, m_frame);
    if (result < 0) {
        error = Reason("encoding", result);
        return false;
    }
    // Emptying the encoder after each frame keeps room for the next avcodec_send_frame, which
    // would otherwise return EAGAIN.
    return Drain(bytes, error);
}

// Takes packets until the encoder wants more input (EAGAIN) or, after the flush in Finish, has
// nothing left (EOF); both count as success. One call may write no packet or several.
bool AVIEncoder::Drain(uint64_t& bytes, std::string& error)
{
    for (;;) {
        int result = avcodec_receive_packet(m_codec, m_packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0) {
            error = Reason("encoding", result);
            return false;
        }
        // Kept now because av_packet_unref below resets the packet's size.
        const int size = m_packet->size;
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        result = av_write_frame(m_format, m_packet);
        av_packet_unref(m_packet);
        // Output is buffered, so a failed disk write may show up in the I/O context rather than in
        // the result of av_write_frame.
        if (result >= 0 && m_format->pb->error < 0)
            result = m_format->pb->error;
        if (result < 0) {
            error = Reason("writing", result);
            return false;
        }
        // Reached only after a successful write: a packet of 20000 bytes adds 20700.
        bytes += uint64_t(size) + kOverheadPerFrame;
    }
}

bool AVIEncoder::Finish(uint64_t& bytes, std::string& error)
{
    if (m_format == nullptr) {
        error = "no file open";
        return false;
    }
    // A null frame starts the flush; EOF means that the encoder was flushed already, which is no
    // failure.
    int result = avcodec_send_frame(m_codec, nullptr);
    bool ok = result >= 0 || result == AVERROR_EOF;
    if (!ok)
        error = Reason("encoding", result);
    ok = ok && Drain(bytes, error);
    if (ok) {
        result = av_write_trailer(m_format);
        // Pushes out the buffered bytes so that their errors are seen before the file is called
        // complete. The result of the close counts too.
        avio_flush(m_format->pb);
        if (result >= 0 && m_format->pb->error < 0)
            result = m_format->pb->error;
        if (result >= 0)
            result = avio_closep(&m_format->pb);
        if (result < 0) {
            error = Reason("finishing the file", result);
            ok = false;
        }
    }
    // Done on success and failure alike, so a second Finish reports that no file is open.
    Release();
    return ok;
}
