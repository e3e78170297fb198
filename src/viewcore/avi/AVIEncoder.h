#pragma once

#include "viewcore/image/Dib.h"

#include <cstdint>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

// One AVI file with one video stream, written through FFmpeg: frames of
// 24-bit bitmaps go in at sample positions of the stream's rate, each
// compressed as a key frame. Every failure comes back as false with the
// reason; the object never throws.
class AVIEncoder {
public:
    AVIEncoder() = default;
    AVIEncoder(const AVIEncoder&) = delete;
    AVIEncoder& operator=(const AVIEncoder&) = delete;
    // Frees what is open; a file not finished stays as far as it got.
    ~AVIEncoder();

    // Creates path (replacing it) for frames of width x height at rate
    // frames per second, compressed by the named encoder.
    bool Open(const std::string& path, const std::string& codec, int width, int height, int rate, std::string& error);
    // Writes frame (24 bits, bottom row first, the size given to Open) at
    // the sample position; bytes grows by the size of every packet written
    // plus 700 for the file's own overhead.
    bool Write(const CDib& frame, int64_t position, uint64_t& bytes, std::string& error);
    // The same for a frame of 0x00RRGGBB pixels, top row first, handed to
    // the encoder's colour conversion as they lie.
    bool Write(const uint32_t* pixels, int64_t position, uint64_t& bytes, std::string& error);
    // Writes what the encoder still holds and the file's index, and closes
    // the file; it is complete on disk when this returns true.
    bool Finish(uint64_t& bytes, std::string& error);

    // true when the named encoder opens for frames of width x height.
    static bool CanOpen(const std::string& codec, int width, int height);

private:
    // Converts the rows into the encoder's frame and encodes it.
    bool Encode(SwsContext* scale, const uint8_t* top, int stride, int64_t position, uint64_t& bytes,
                std::string& error);
    bool Drain(uint64_t& bytes, std::string& error);
    void Release();

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVStream* m_stream = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scale = nullptr;   // from 24-bit bitmaps
    SwsContext* m_scale32 = nullptr; // from 32-bit pixels
};
