#include "HistoryImages.h"

#include "codec/BitmapHeaders.h"
#include "codec/MWHeader.h"
#include "codec/WaveletFrame.h"

#include <algorithm>

namespace {

constexpr uint32_t kJpegMagic = 0xB5DA4301u;
constexpr size_t kJpegRecordHead = 64;

void PutLE32(Bytes& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = static_cast<uint8_t>(value >> (8 * i));
}

int64_t Stamp(const CDateTime& time, int milliseconds)
{
    return time.ToUnixTime() * 1000 + milliseconds;
}

// A picture that differs from frame to frame.
SRgbImage Picture(const SSimHistoryImages& images, unsigned i, unsigned field)
{
    SRgbImage image;
    image.width = images.width;
    image.height = images.height;
    image.pixels.resize(size_t(images.width) * size_t(images.height) * 3);
    for (int y = 0; y < images.height; ++y)
        for (int x = 0; x < images.width; ++x) {
            uint8_t* p = &image.pixels[(size_t(y) * size_t(images.width) + size_t(x)) * 3];
            p[0] = static_cast<uint8_t>(x * 4 + i * 7);
            p[1] = static_cast<uint8_t>(y * 4 + field * 60);
            p[2] = static_cast<uint8_t>((x + y + i * 13) % 256);
        }
    return image;
}

Bytes EncodePayload(const SSimHistoryImages& images, unsigned i)
{
    if (!images.jpeg.empty()) {
        Bytes record(kJpegRecordHead, 0);
        PutLE32(record, 0, kJpegMagic);
        PutLE32(record, 4, static_cast<uint32_t>(kJpegRecordHead));
        PutLE32(record, 8, static_cast<uint32_t>(images.jpeg.size()));
        record[42] = 2;
        record[52] = images.halfHeight ? 1 : 0;
        record.insert(record.end(), images.jpeg.begin(), images.jpeg.end());
        return record;
    }
    Bytes fields;
    for (unsigned f = 0; f < std::max(1u, images.fields); ++f) {
        SFieldInfo info;
        // The second field of a frame is the one marked A, unless swapped.
        info.letter = (f == 1) != images.swapped ? kFieldA : kFieldB;
        info.timeLow = static_cast<uint32_t>(i);
        const Bytes field = EncodeWaveletField(Picture(images, i, f), images.quality, info);
        fields.insert(fields.end(), field.begin(), field.end());
    }
    Bytes payload;
    AppendFrameHeaders(payload, images.width, images.height, static_cast<uint32_t>(fields.size()));
    payload.insert(payload.end(), fields.begin(), fields.end());
    return payload;
}

const Bytes& Payload(const SSimHistoryImages& images, unsigned i)
{
    std::lock_guard hold(images.payloads->lock);
    auto it = images.payloads->frames.find(i);
    if (it == images.payloads->frames.end())
        it = images.payloads->frames.emplace(i, EncodePayload(images, i)).first;
    return it->second;
}

} // namespace

void SimFrameTime(const SSimHistoryImages& images, unsigned i, CDateTime& time, int& milliseconds)
{
    const int64_t total = images.startMilliseconds + int64_t(i) * images.spacingMs;
    time = images.start + double(total / 1000) / 86400.0;
    milliseconds = static_cast<int>(total % 1000) / 10 * 10;
}

Bytes SimFrameChunk(const SSimHistoryImages& images, unsigned i, uint64_t link)
{
    const Bytes& payload = Payload(images, i);
    SMWHeader header;
    header.link = link;
    header.type = 1;
    header.dataLength = static_cast<uint32_t>(payload.size());
    CDateTime time;
    SimFrameTime(images, i, time, header.milliseconds);
    header.year = time.GetYear();
    header.month = time.GetMonth();
    header.day = time.GetDay();
    header.hour = time.GetHour();
    header.minute = time.GetMinute();
    header.second = time.GetSecond();
    header.caption = images.caption;
    Bytes chunk(static_cast<size_t>(kMWHeaderMaxLength));
    const int length = WriteMWHeader(chunk.data(), static_cast<int>(chunk.size()), &header);
    chunk.resize(size_t(std::max(length, 0)));
    chunk.insert(chunk.end(), payload.begin(), payload.end());
    return chunk;
}

SSimHistoryFileBuilt BuildSimHistoryFile(const SSimHistoryImages& images, const CDateTime& start, int startMs,
                                         const CDateTime& end, int endMs, unsigned interval, uint64_t limit)
{
    SSimHistoryFileBuilt built;
    const int64_t from = Stamp(start, startMs);
    const int64_t to = Stamp(end, endMs);
    int64_t lastTaken = 0;
    bool taken = false;
    for (unsigned i = 0; i < images.count; ++i) {
        CDateTime time;
        int milliseconds = 0;
        SimFrameTime(images, i, time, milliseconds);
        const int64_t stamp = Stamp(time, milliseconds);
        if (stamp < from || stamp > to || (taken && stamp - lastTaken < int64_t(interval)))
            continue;
        // The link field has a fixed width: the chunk's length does not
        // depend on it.
        Bytes chunk = SimFrameChunk(images, i, 0);
        if (limit != 0 && built.images > 0 && built.file.size() + chunk.size() > limit) {
            built.cut = true;
            break;
        }
        uint64_t link = built.file.size() + chunk.size();
        for (int digit = 4; digit >= 0; --digit, link /= 100)
            chunk[size_t(digit)] = static_cast<uint8_t>(((link / 10 % 10) << 4) | (link % 10));
        built.file.insert(built.file.end(), chunk.begin(), chunk.end());
        ++built.images;
        built.restartTime = time;
        built.restartMilliseconds = milliseconds;
        lastTaken = stamp;
        taken = true;
    }
    return built;
}
