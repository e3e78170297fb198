/*
 * Recognises a unit's live file, works out its time and wraps its bytes as movie frame chunks.
 * SplitLiveFile and ParseStillImage test the first word and return nothing when the form does not
 * fit; LiveFieldTime relies on the prefix length that SplitLiveFile has checked. The wrap
 * functions set the type and data length in the caller's header and move its link on, so one
 * header passed from call to call chains the chunks.
 */
#include "viewcore/image/LiveImageFile.h"

#include "codec/LittleEndian.h"

namespace {

constexpr int kChunkHeaderCapacity = 400;
constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ull; // 1970-01-01 in FILETIME units

// The 54 bytes are a 14-byte file header and a 40-byte info header. A 1000-byte field arrives as
// dataLength 1054, so the size word is 1108 while the image size word is 1000.
void AppendBitmapHeaders(std::vector<uint8_t>& out, uint32_t dataLength, int rows, uint32_t fieldBytes)
{
    // The file size is the chunk's data length + 54, as stored frames have it.
    out.push_back('B');
    out.push_back('M');
    Append32(out, dataLength + kLiveBitmapHeaders);
    Append32(out, 0);
    Append32(out, kLiveBitmapHeaders);
    Append32(out, 40);
    Append32(out, kLiveFieldWidth);
    Append32(out, static_cast<uint32_t>(rows));
    Append16(out, 1);
    Append16(out, 24);
    out.insert(out.end(), {'A', 'D', 'V', '1'});
    Append32(out, fieldBytes);
    Append32(out, 3000);
    Append32(out, 3000);
    Append32(out, 0);
    Append32(out, 16777216);
}

// Writes the chunk header twice: the first pass gives its length, from
// which the link to the next chunk is worked out.
bool AppendChunkHeader(std::vector<uint8_t>& out, SMWHeader& header)
{
    uint8_t buffer[kChunkHeaderCapacity];
    if (WriteMWHeader(buffer, kChunkHeaderCapacity, &header) <= 0)
        return false;
    // On entry link must hold this chunk's own position, and dataLength must be set: 5000 with a
    // 100-byte header and 1054 data bytes becomes 6154.
    header.link += static_cast<uint64_t>(header.headerLength) + header.dataLength;
    const int written = WriteMWHeader(buffer, kChunkHeaderCapacity, &header);
    if (written <= 0)
        return false;
    out.insert(out.end(), buffer, buffer + written);
    return true;
}

} // namespace

std::optional<SLiveFields> SplitLiveFile(const uint8_t* file, size_t length)
{
    if (!file || length < kLiveFieldPrefix || Get32(file) != kLiveFieldMark)
        return std::nullopt;
    SLiveFields fields;
    fields.letter = Get32(file + 4);
    const uint32_t other = fields.letter == kLiveFieldA ? kLiveFieldOther : kLiveFieldA;
    fields.firstLength = length;
    const size_t words = length / 4;
    // Mark and opposite letter must both match, so a lone 0xFFFFFFFF among the compressed bytes
    // does not split the file. The bound keeps the second read inside: 100 bytes are 25 words, and
    // the last pair tested is words 23 and 24. A match at word 10 gives lengths 40 and 60; without
    // a match the first field takes the whole file.
    for (size_t i = 1; i + 1 < words; ++i) {
        if (Get32(file + 4 * i) == kLiveFieldMark && Get32(file + 4 * i + 4) == other) {
            fields.firstLength = 4 * i;
            fields.secondLength = length - 4 * i;
            break;
        }
    }
    return fields;
}

// For example, 116444736012345678 gives Unix second 1 and 234 milliseconds. The subtraction is
// signed, so a time before 1970 becomes a negative count and does not wrap.
CDateTime FromFileTime(uint64_t fileTime, int& milliseconds)
{
    milliseconds = static_cast<int>(fileTime / 10000 % 1000);
    const int64_t seconds =
        (static_cast<int64_t>(fileTime / 10000000) - static_cast<int64_t>(kFileTimeUnixEpoch / 10000000));
    return CDateTime::FromUnixTime(seconds);
}

void LiveFieldTime(const uint8_t* file, bool windowsCE, CDateTimeSpan siteOffset, CDateTime& time, int& milliseconds)
{
    const uint32_t low = Get32(file + 8);
    const uint32_t high = Get32(file + 12);
    if (windowsCE) {
        time = FromFileTime(static_cast<uint64_t>(high) << 32 | low, milliseconds);
    } else {
        time = CDateTime::FromUnixTime(low);
        // The second word is microseconds here: 250000 gives 250.
        milliseconds = static_cast<int>(high / 1000 % 1000);
    }
    time = time + static_cast<double>(siteOffset.GetTotalSeconds()) * CDateTime::kSecond;
}

// The 53-byte minimum reaches exactly to the flags byte at 52, the last one read. Testing the
// offset before subtracting it keeps the range check from wrapping: in a 1000-byte file, offset
// 100 passes with length 900 and fails with 901. The type is returned as found, for the caller to
// compare.
std::optional<SStillImage> ParseStillImage(const uint8_t* file, size_t length, CDateTimeSpan siteOffset)
{
    if (!file || length < kStillImageHeader || Get32(file) != kStillImageMark)
        return std::nullopt;
    SStillImage still;
    still.offset = Get32(file + 4);
    still.length = Get32(file + 8);
    // The unit's offset and length are believed only when the picture lies
    // inside the file.
    if (still.length == 0 || still.offset > length || still.length > length - still.offset)
        return std::nullopt;
    still.type = static_cast<int>(Get16(file + 42));
    still.twoFields = (file[52] & 1) != 0;
    const uint64_t fileTime = static_cast<uint64_t>(Get32(file + 36)) << 32 | Get32(file + 32);
    still.time = FromFileTime(fileTime, still.milliseconds) +
                 static_cast<double>(siteOffset.GetTotalSeconds()) * CDateTime::kSecond;
    return still;
}

void SetHeaderTime(SMWHeader& header, const CDateTime& time, int milliseconds)
{
    header.year = time.GetYear();
    header.month = time.GetMonth();
    header.day = time.GetDay();
    header.hour = time.GetHour();
    header.minute = time.GetMinute();
    header.second = time.GetSecond();
    header.milliseconds = milliseconds / 10 * 10;
}

// Milliseconds are left out, so a time stored by SetHeaderTime comes back to the whole second.
CDateTime HeaderTime(const SMWHeader& header)
{
    return CDateTime(header.year, header.month, header.day, header.hour, header.minute, header.second);
}

std::vector<uint8_t> WrapLiveField(SMWHeader& header, const uint8_t* field, size_t bytes, int rows)
{
    std::vector<uint8_t> out;
    out.reserve(bytes + kLiveBitmapHeaders + kChunkHeaderCapacity);
    if (!WrapLiveField(header, field, bytes, rows, out))
        return {};
    return out;
}

// field must not point into out, which is emptied before the bytes are copied.
bool WrapLiveField(SMWHeader& header, const uint8_t* field, size_t bytes, int rows, std::vector<uint8_t>& out)
{
    header.type = 1;
    header.dataLength = static_cast<uint32_t>(bytes) + kLiveBitmapHeaders;
    out.clear();
    if (!AppendChunkHeader(out, header)) {
        out.clear();
        return false;
    }
    AppendBitmapHeaders(out, header.dataLength, rows, static_cast<uint32_t>(bytes));
    out.insert(out.end(), field, field + bytes);
    return true;
}

std::vector<uint8_t> WrapStillImage(SMWHeader& header, const uint8_t* file, size_t bytes)
{
    std::vector<uint8_t> out;
    out.reserve(bytes + kChunkHeaderCapacity);
    if (!WrapStillImage(header, file, bytes, out))
        return {};
    return out;
}

// No bitmap headers go in between, so the picture offset inside the file still counts from the
// start of the chunk's data.
bool WrapStillImage(SMWHeader& header, const uint8_t* file, size_t bytes, std::vector<uint8_t>& out)
{
    header.type = 1;
    header.dataLength = static_cast<uint32_t>(bytes);
    out.clear();
    if (!AppendChunkHeader(out, header)) {
        out.clear();
        return false;
    }
    out.insert(out.end(), file, file + bytes);
    return true;
}
