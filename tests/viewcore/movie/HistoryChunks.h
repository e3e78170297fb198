#pragma once

// Movie frame chunks as units record them, for the history tests.
#include "codec/BitmapHeaders.h"
#include "codec/MWHeader.h"
#include "codec/WaveletFrame.h"

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

using ChunkBytes = std::vector<uint8_t>;

// A picture of one colour per row band, red first.
inline SRgbImage SolidPicture(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    SRgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < image.pixels.size(); i += 3) {
        image.pixels[i] = r;
        image.pixels[i + 1] = g;
        image.pixels[i + 2] = b;
    }
    return image;
}

// A chunk around the payload, its link given, at 10:00:00 + second.
inline ChunkBytes Chunk(const ChunkBytes& payload, int second = 0, uint64_t link = 0,
                        const std::string& caption = "%s Yard", int milliseconds = 0)
{
    SMWHeader header;
    header.link = link;
    header.type = 1;
    header.dataLength = static_cast<uint32_t>(payload.size());
    header.year = 2024;
    header.month = 3;
    header.day = 1;
    header.hour = 10;
    header.minute = second / 60;
    header.second = second % 60;
    header.milliseconds = milliseconds;
    header.caption = caption;
    ChunkBytes chunk(static_cast<size_t>(kMWHeaderMaxLength));
    chunk.resize(static_cast<size_t>(WriteMWHeader(chunk.data(), static_cast<int>(chunk.size()), &header)));
    chunk.insert(chunk.end(), payload.begin(), payload.end());
    return chunk;
}

// Wavelet fields in a bitmap wrapper: the fields in the order given, each
// marked with its letter.
inline ChunkBytes FieldsPayload(const std::vector<std::pair<SRgbImage, uint32_t>>& fields)
{
    ChunkBytes data;
    for (const auto& [picture, letter] : fields) {
        SFieldInfo info;
        info.letter = letter;
        const ChunkBytes field = EncodeWaveletField(picture, 100, info);
        data.insert(data.end(), field.begin(), field.end());
    }
    ChunkBytes payload;
    AppendFrameHeaders(payload, fields.front().first.width, fields.front().first.height,
                       static_cast<uint32_t>(data.size()));
    payload.insert(payload.end(), data.begin(), data.end());
    return payload;
}

inline void PutLE32(ChunkBytes& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// A JPEG record around the JPEG bytes.
inline ChunkBytes JpegPayload(const std::string& jpeg, uint16_t kind = 2, bool halfHeight = false)
{
    ChunkBytes record(64, 0);
    PutLE32(record, 0, 0xB5DA4301u);
    PutLE32(record, 4, 64);
    PutLE32(record, 8, static_cast<uint32_t>(jpeg.size()));
    record[42] = static_cast<uint8_t>(kind);
    record[52] = halfHeight ? 1 : 0;
    record.insert(record.end(), jpeg.begin(), jpeg.end());
    return record;
}

// A JPEG record around the picture's JPEG encoding.
inline ChunkBytes JpegPayload(const QImage& picture, uint16_t kind = 2, bool halfHeight = false)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 100);
    return JpegPayload(jpeg.toStdString(), kind, halfHeight);
}
