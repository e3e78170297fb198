/*
 * Makes up recorded camera frames and gathers them into a history file. Times are turned into
 * millisecond stamps, from which a frame number is calculated, so a request goes straight to its
 * part of the run without walking the frames before it. A chosen frame becomes a chunk: a header
 * with its time and caption, then a payload taken from the shared store or encoded on first use.
 * Because shown times are cut to tens of milliseconds, a calculated frame number is only a
 * starting point, and the searches also weigh a neighbouring frame.
 */
#include "HistoryImages.h"

#include "codec/BitmapHeaders.h"
#include "codec/MWHeader.h"
#include "codec/WaveletFrame.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr uint32_t kJpegMagic = 0xB5DA4301u;
constexpr size_t kJpegRecordHead = 64;

// Writes over four bytes that must already exist; the buffer is not grown.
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

// The payload depends on the frame number and the picture settings, not on count, caption or
// cameras. Copies of the description that differ only in those can therefore share one store.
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
    // A field count of 0 still gives one field, so a wavelet payload is never without picture
    // data.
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

// A week of history is far more than memory should hold: past the bound the
// kept payloads are dropped and encoded again when asked for.
constexpr size_t kMaxKeptPayloads = 2048;

// The lock is held through the encoding, so two connections asking for the same frame do not both
// encode it. The shared pointer returned keeps the payload alive even if another thread empties
// the store straight afterwards.
std::shared_ptr<const Bytes> Payload(const SSimHistoryImages& images, unsigned i)
{
    std::lock_guard hold(images.payloads->lock);
    auto& frames = images.payloads->frames;
    auto it = frames.find(i);
    if (it == frames.end()) {
        if (frames.size() >= kMaxKeptPayloads)
            frames.clear();
        it = frames.emplace(i, std::make_shared<const Bytes>(EncodePayload(images, i))).first;
    }
    return it->second;
}

int64_t BaseStamp(const SSimHistoryImages& images)
{
    return Stamp(images.start, images.startMilliseconds);
}

// The first frame at or after the stamp (count when none).
unsigned FirstFrameFrom(const SSimHistoryImages& images, int64_t stamp)
{
    const int64_t after = stamp - BaseStamp(images);
    if (after <= 0)
        return 0;
    // A spacing of 0 counts as 1 to avoid dividing by zero. The division rounds up: with frames 40
    // ms apart, a stamp 50 ms after the start gives (50 + 39) / 40 = 2, the frame at 80 ms.
    const int64_t spacing = std::max<int64_t>(1, images.spacingMs);
    return static_cast<unsigned>(std::min<int64_t>(images.count, (after + spacing - 1) / spacing));
}

} // namespace

void SimFrameTime(const SSimHistoryImages& images, unsigned i, CDateTime& time, int& milliseconds)
{
    // The start's milliseconds are added before the split into seconds and rest, so they carry
    // over. From a start at 0 ms with 33 ms spacing, frame 31 lies at 1023 ms: one second later,
    // and 23 ms cut to 20.
    const int64_t total = images.startMilliseconds + int64_t(i) * images.spacingMs;
    time = images.start + double(total / 1000) / 86400.0;
    milliseconds = static_cast<int>(total % 1000) / 10 * 10;
}

unsigned SimFramesUntil(const SSimHistoryImages& images, const CDateTime& time)
{
    const int64_t after = Stamp(time, 0) - BaseStamp(images);
    if (after < 0)
        return 0;
    // The frame at the start itself counts, hence the 1 added: 100 ms after the start at 40 ms
    // spacing gives 2 + 1 = 3 frames, at 0, 40 and 80 ms.
    return static_cast<unsigned>(std::min<int64_t>(UINT32_MAX, after / std::max(1u, images.spacingMs) + 1));
}

bool SimNearestFrame(const SSimHistoryImages& images, const CDateTime& time, int milliseconds, unsigned& frame)
{
    if (images.count == 0)
        return false;
    const int64_t wanted = Stamp(time, milliseconds);
    // The frame times are rounded to tens of milliseconds: the neighbours of
    // the first frame at or after the time are weighed too.
    const unsigned first = FirstFrameFrom(images, wanted);
    int64_t best = -1;
    // For a time past the end, first equals count, and the frame before it is still weighed, so a
    // run that is not empty always yields a frame.
    for (unsigned i = first > 0 ? first - 1 : 0; i <= first + 1 && i < images.count; ++i) {
        CDateTime at;
        int ms = 0;
        SimFrameTime(images, i, at, ms);
        const int64_t distance = std::llabs(Stamp(at, ms) - wanted);
        // Only a smaller distance replaces the best, so of two frames equally near the earlier one
        // wins.
        if (best < 0 || distance < best) {
            best = distance;
            frame = i;
        }
    }
    return true;
}

Bytes SimFrameChunk(const SSimHistoryImages& images, unsigned i, uint64_t link)
{
    // This pointer must live as long as the reference below, because the store may drop its own
    // copy meanwhile.
    const std::shared_ptr<const Bytes> kept = Payload(images, i);
    const Bytes& payload = *kept;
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
    // The buffer starts at the longest header and is cut to the length written, so the payload
    // follows the header directly.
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
    // From the frame the start asks for, not from the first: a unit holds
    // days of frames. One before it is weighed, its time being rounded.
    const unsigned first = FirstFrameFrom(images, from);
    for (unsigned i = first > 0 ? first - 1 : 0; i < images.count; ++i) {
        CDateTime time;
        int milliseconds = 0;
        SimFrameTime(images, i, time, milliseconds);
        const int64_t stamp = Stamp(time, milliseconds);
        // Stamps do not fall as the frame number rises, so the first one past the end finishes the
        // search. A frame exactly at the start or the end is taken.
        if (stamp > to)
            break;
        if (taken && stamp - lastTaken < int64_t(interval)) {
            // Straight on to the frame before the next one due.
            const unsigned due = FirstFrameFrom(images, lastTaken + interval);
            // The loop's own step adds 1, so due - 2 lands on due - 1. With 40 ms spacing, an
            // interval of 1000 and frame 0 taken, frame 1 finds due = 25 and jumps to 24, then 25
            // is taken. The test keeps i from moving back, which would loop forever.
            if (due > i + 1)
                i = due - 2;
            continue;
        }
        if (stamp < from)
            continue;
        // The link field has a fixed width: the chunk's length does not
        // depend on it.
        Bytes chunk = SimFrameChunk(images, i, 0);
        // The first chunk is taken whatever its size, so a small limit still gives one image. The
        // restart time then stays that of the last frame that fitted.
        if (limit != 0 && built.images > 0 && built.file.size() + chunk.size() > limit) {
            built.cut = true;
            break;
        }
        // The link is the file offset just past this chunk, written over the chunk's first five
        // bytes as ten BCD digits, last pair first. An offset of 1234 becomes 00 00 00 12 34.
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
