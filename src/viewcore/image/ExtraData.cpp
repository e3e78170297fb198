/*
 * Decodes the block chain carried with an image into typed records. Parse finds the chain through
 * a value at a fixed place, walks it block by block and hands each payload to ReadBlock, which
 * picks the decoder by type. Lengths are checked before the fixed-offset readers run, as those do
 * no checking of their own. Telemetry, GPS, speed and the value list hold the latest block's
 * content, while audio blocks and police items accumulate until Clear.
 */
#include "viewcore/image/ExtraData.h"

#include "viewcore/image/ByteOrder.h"

#include <bit>

namespace {

// Three 32-bit words: distance to the next block, type and payload length.
constexpr size_t kBlockHeader = 12;
// ReadTelemetry's last byte is at offset 28, so 29 bytes are the least it needs.
constexpr size_t kTelemetrySize = 29;
constexpr size_t kGpsSize = 36;
constexpr size_t kSpeedSize = 24;

float GetFloat(const uint8_t* p)
{
    return std::bit_cast<float>(GetLE32(p));
}

double GetDouble(const uint8_t* p)
{
    // The low word comes first. Assembling the value from bytes also means p needs no alignment,
    // as with the speed record's double at offset 12.
    return std::bit_cast<double>(uint64_t(GetLE32(p)) | uint64_t(GetLE32(p + 4)) << 32);
}

STelemetryData ReadTelemetry(const uint8_t* p)
{
    STelemetryData t;
    t.Version = GetLE32Signed(p);
    t.Brake = p[4];
    t.Accel = p[5];
    t.AccelMax = p[6];
    t.AccelMin = p[7];
    t.Speed = GetFloat(p + 8);
    t.NotUsed = GetLE32Signed(p + 12);
    t.Aux = GetFloat(p + 16);
    t.LoggerA = p[20];
    t.LoggerB = p[21];
    t.LoggerZeroA = p[22];
    t.LoggerZeroB = p[23];
    t.VideoA = p[24];
    t.VideoB = p[25];
    t.VideoZeroA = p[26];
    t.VideoZeroB = p[27];
    // The only signed byte of the record: 0xFF is gear -1, not 255.
    t.Gear = static_cast<int8_t>(p[28]);
    return t;
}

// Bytes 9, 15, 21 and 25 to 27 are skipped, which leaves the 16-bit fields on even offsets and the
// 32-bit ones on multiples of four.
SGPSData ReadGps(const uint8_t* p)
{
    SGPSData g;
    g.Version = GetLE32Signed(p);
    for (int i = 0; i < 5; ++i)
        g.Values[i] = p[4 + i];
    g.Value16 = GetLE16(p + 10);
    g.Valid = p[12] != 0;
    g.LatDegrees = p[13];
    g.LatMinutes = p[14];
    g.LatFraction = GetLE16(p + 16);
    g.North = p[18] != 0;
    g.LonDegrees = p[19];
    g.LonMinutes = p[20];
    g.LonFraction = GetLE16(p + 22);
    g.East = p[24] != 0;
    g.Speed = GetLE32Signed(p + 28);
    g.Heading = GetLE32Signed(p + 32);
    return g;
}

SSpeedData ReadSpeed(const uint8_t* p)
{
    SSpeedData s;
    s.Version = GetLE32Signed(p);
    s.Speed = GetLE32Signed(p + 4);
    s.SecondSpeed = GetLE32Signed(p + 8);
    s.Distance = GetDouble(p + 12);
    s.Metric = p[20] != 0;
    return s;
}

// A record of which an image carries one: a payload of 4 bytes or more
// replaces the earlier record, by a new one when it is valid.
template <typename Record, typename Reader>
void ReadSingle(std::optional<Record>& record, const uint8_t* payload, size_t length, size_t minimum, Reader read)
{
    if (length < 4)
        return;
    // The reset comes before the check, so a later block with another version or too few bytes
    // also removes a good record read earlier.
    record.reset();
    if (GetLE32(payload) == 1 && length >= minimum)
        record = read(payload);
}

} // namespace

void CExtraData::Clear()
{
    HeaderValue.reset();
    Telemetry.reset();
    ValueList.clear();
    AudioBlocks.clear();
    PoliceItems.clear();
    GPS.reset();
    SpeedCheck.reset();
}

void CExtraData::Parse(const uint8_t* data, size_t length)
{
    Clear();
    if (data == nullptr || length <= 20)
        return;
    const int32_t value = GetLE32Signed(data + 16);
    if (value >= 0) {
        HeaderValue = value;
        return;
    }
    // A negative value is the chain's distance from the start of the data: -40 puts the header
    // value at 40 and the first block at 44. Negating in 64 bits keeps the lowest 32-bit value
    // valid.
    const size_t chain = static_cast<size_t>(-int64_t(value));
    if (length < chain + 4)
        return;
    HeaderValue = GetLE32Signed(data + chain);

    size_t block = chain + 4;
    while (length - block >= kBlockHeader) {
        const uint32_t next = GetLE32(data + block);
        const uint32_t type = GetLE32(data + block + 4);
        const uint32_t payloadLength = GetLE32(data + block + 8);
        const size_t left = length - block - kBlockHeader;
        // Both limits are measured against what follows this block's header. Since next is at most
        // left, the new position still has room for a full header and length - block cannot wrap.
        if (payloadLength > left || next > left)
            break;
        // Read before next is judged, so the last block counts even when its link ends the walk.
        ReadBlock(type, data + block + kBlockHeader, payloadLength);
        if (next == 0)
            break;
        // Blocks that overlap would let a small chain be read over and over.
        if (next < kBlockHeader + payloadLength)
            break;
        block += next;
    }
}

void CExtraData::ReadBlock(uint32_t type, const uint8_t* payload, size_t length)
{
    switch (type) {
    case 1:
        ReadSingle(Telemetry, payload, length, kTelemetrySize, ReadTelemetry);
        break;
    case 2:
        if (length >= 2 && GetLE16(payload) == 1) {
            ValueList.clear();
            // Values are stored in tenths, so 235 becomes 23.5. An odd byte at the end is ignored.
            for (size_t i = 2; i + 2 <= length; i += 2)
                ValueList.push_back(GetLE16Signed(payload + i) * 0.1);
        }
        break;
    case 3:
        if (length >= 6 && GetLE16(payload) == 1) {
            SAudioData audio;
            audio.ValueB = GetLE16Signed(payload + 2);
            audio.ValueA = GetLE16Signed(payload + 4);
            audio.DataLength = static_cast<int32_t>(length - 6);
            audio.Data.assign(payload + 6, payload + length);
            AudioBlocks.push_back(std::move(audio));
        }
        break;
    case 4:
        if (length >= 2 && GetLE16(payload) == 1) {
            size_t pos = 2;
            // Each item has 8 bytes ahead of its text: a 16-bit value, a 32-bit value and the text
            // length. An item with 5 characters moves pos on by 13.
            while (pos + 8 <= length) {
                const int16_t textLength = GetLE16Signed(payload + pos + 6);
                // The sign is tested first because a negative length would turn into a huge
                // size_t. Items already read are kept when the loop stops here.
                if (textLength < 0 || size_t(textLength) > length - pos - 8)
                    break;
                SPoliceData item;
                item.ShortValue = GetLE16Signed(payload + pos);
                item.LongValue = GetLE32(payload + pos + 2);
                item.Text.assign(reinterpret_cast<const char*>(payload + pos + 8), size_t(textLength));
                PoliceItems.push_back(std::move(item));
                pos += 8 + size_t(textLength);
            }
        }
        break;
    case 5:
        ReadSingle(GPS, payload, length, kGpsSize, ReadGps);
        break;
    case 6:
        ReadSingle(SpeedCheck, payload, length, kSpeedSize, ReadSpeed);
        break;
    default:
        break;
    }
}

// True means a record was read, not that the position is usable: the Valid flag is passed on
// unchecked. On false, gps keeps its old contents.
bool CExtraData::GetGPSData(SGPSData& gps) const
{
    if (!GPS)
        return false;
    gps = *GPS;
    return true;
}

bool CExtraData::GetSpeedData(SSpeedData& speed) const
{
    if (!SpeedCheck)
        return false;
    speed = *SpeedCheck;
    return true;
}
