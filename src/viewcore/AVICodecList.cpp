#include "viewcore/AVICodecList.h"

#include "viewcore/AVIEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace {

// An encoder that takes pictures in memory (not only frames of a graphics
// device) and is meant for everyday use. Encoders of outside libraries
// that run threads of their own are left out as well: some of them (the
// AV1 one of this FFmpeg) hang when they are closed after an open without
// frames, as the probe below does.
bool SoftwareEncoder(const AVCodec* codec)
{
    if ((codec->capabilities & (AV_CODEC_CAP_EXPERIMENTAL | AV_CODEC_CAP_HARDWARE | AV_CODEC_CAP_OTHER_THREADS)) != 0)
        return false;
    if (codec->pix_fmts == nullptr)
        return true;
    for (const AVPixelFormat* format = codec->pix_fmts; *format != AV_PIX_FMT_NONE; ++format) {
        const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(*format);
        if (descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL) == 0)
            return true;
    }
    return false;
}

} // namespace

std::vector<SAVICodec> AvailableAVICodecs(int width, int height)
{
    std::vector<SAVICodec> codecs;
    const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    if (avi == nullptr)
        return codecs;
    void* state = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&state)) {
        if (codec->type != AVMEDIA_TYPE_VIDEO || !av_codec_is_encoder(codec) || !SoftwareEncoder(codec) ||
            avformat_query_codec(avi, codec->id, FF_COMPLIANCE_NORMAL) != 1)
            continue;
        if (!AVIEncoder::CanOpen(codec->name, width, height))
            continue;
        codecs.push_back({codec->name, codec->long_name != nullptr ? codec->long_name : codec->name});
    }
    return codecs;
}
