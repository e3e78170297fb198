#include "viewcore/avi/AVICodecList.h"

#include "viewcore/avi/AVIEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// The encoders whose AVI files the common players play, in the order they
// are offered: the first is the one chosen unless the operator picks another.
struct SPlayableEncoder {
    const char* name;
    const char* description;
};

constexpr SPlayableEncoder kPlayableEncoders[] = {
    {"mjpeg", "Motion JPEG"},
    {"mpeg4", "MPEG-4 Part 2"},
    {"libx264", "H.264"},
};

} // namespace

std::vector<SAVICodec> AvailableAVICodecs(int width, int height)
{
    std::vector<SAVICodec> codecs;
    const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    if (avi == nullptr)
        return codecs;
    for (const SPlayableEncoder& playable : kPlayableEncoders) {
        const AVCodec* codec = avcodec_find_encoder_by_name(playable.name);
        if (codec == nullptr || avformat_query_codec(avi, codec->id, FF_COMPLIANCE_NORMAL) != 1 ||
            !AVIEncoder::CanOpen(playable.name, width, height))
            continue;
        codecs.push_back({playable.name, playable.description});
    }
    return codecs;
}
