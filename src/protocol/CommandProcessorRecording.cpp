// The history-recording schedule and the alarm-recording records: read
// from the unit, and written back in frames that the unit acknowledges one
// by one.
#include "protocol/CommandProcessor.h"
#include "protocol/CommandCodes.h"
#include "protocol/FieldReader.h"
#include "protocol/ReplyFrame.h"
#include "protocol/FieldWriter.h"
#include "protocol/SpanFields.h"

namespace {

constexpr uint8_t kTimedRecord = 1;
constexpr uint8_t kTriggeredRecord = 2;
// A frame grown past its threshold is closed; the unit's buffer leaves room
// for one more record of at most kMaxRecordBytes behind the threshold.
constexpr size_t kHistoryFrameThreshold = 7892;
constexpr size_t kAlarmFrameThreshold = 212;
// Added to a threshold, this gives the buffer size passed with the write: 7892 + 300 = 8192 for
// the history schedule and 212 + 300 = 512 for the alarm records. Changing one of these numbers
// means changing its partners.
constexpr size_t kMaxRecordBytes = 300;
constexpr size_t kMaxCameras = 99; // a BCD2 count

// Reads a count and then that many camera numbers of two bytes each. The bytes left are checked
// before the list is resized, so a count of 3 needs at least 6 more bytes. A count of 0 succeeds
// with an empty list.
bool ReadCameras(CFieldReader& reader, int countDigits, std::vector<uint32_t>& cameras)
{
    size_t count = 0;
    if (!reader.ReadBcd(countDigits, count) || reader.Remaining() < count * 2)
        return false;
    cameras.resize(count);
    for (uint32_t& camera : cameras)
        reader.ReadBcd(4, camera);
    return true;
}

// Does not check that the count fits its digits; the frame builders do that through the camera
// limit or the record size limit.
void WriteCameras(CFieldWriter& writer, int countDigits, const std::vector<uint32_t>& cameras)
{
    writer.WriteBcd(countDigits, cameras.size());
    for (uint32_t camera : cameras)
        writer.WriteBcd(4, camera);
}

// The chain reads in the order of the fields and stops at the first failure, which can leave the
// record half filled. The caller drops such a record.
bool ReadTimedRecord(CFieldReader& reader, STimedHistoryRecord& record)
{
    return reader.ReadBcd(2, record.day) && ReadHoursMinutes(reader, record.start) &&
           ReadHoursMinutes(reader, record.end) && ReadCameras(reader, 2, record.cameras);
}

// The active field exists only from version 2 on. Reading it from an older unit would take the
// first byte of the pre-store time and shift the fields after it, so there it is skipped and
// active becomes 0.
bool ReadTriggeredRecord(CFieldReader& reader, int version, STriggeredHistoryRecord& record)
{
    bool active = false;
    if (!reader.ReadBcd(2, record.card) || !reader.ReadBcd(2, record.input) ||
        (version >= 2 && !reader.ReadBcdFlag(2, active)))
        return false;
    record.active = active ? 1 : 0;
    return ReadMinutesSeconds(reader, record.preStore) && ReadHoursMinutesSeconds(reader, record.minimumTime) &&
           ReadMinutesSeconds(reader, record.postStore) && ReadCameras(reader, 2, record.cameras);
}

bool ReadAlarmRecord(CFieldReader& reader, SAlarmRecord& record)
{
    int type = 0;
    bool active = false, dialBack = false;
    // The type must be that of a triggered record; another type fails the record, and with it the
    // frame. The two flags pass through local bools because the record keeps them as 1 or 0, and
    // they are stored only once the whole record was read.
    if (!reader.ReadBcd(2, type) || type != kTriggeredRecord || !reader.ReadBcdFlag(2, record.enabled) ||
        !reader.ReadCountedText(record.name) || !reader.ReadBcd(2, record.card) || !reader.ReadBcd(2, record.input) ||
        !reader.ReadBcdFlag(2, active) || !ReadMinutesSeconds(reader, record.preStore) ||
        !ReadHoursMinutesSeconds(reader, record.minimumTime) || !ReadHoursMinutesSeconds(reader, record.maximumTime) ||
        !ReadMinutesSeconds(reader, record.postStore) || !reader.ReadBcdFlag(2, dialBack) ||
        !reader.ReadBcd(4, record.videoOutCamera) || !ReadCameras(reader, 4, record.cameras))
        return false;
    record.active = active ? 1 : 0;
    record.dialBack = dialBack ? 1 : 0;
    return true;
}

// Frames of one write: each opens with its header (the flag byte 1 in the
// first frame, 0 in the later ones) and takes records until it has grown
// past the threshold.
class CFrameBuilder {
public:
    // The header needs at least two bytes, since byte 1 is the flag. The first frame exists from
    // the start, so an empty list of records still gives one frame that holds just the header.
    CFrameBuilder(std::vector<uint8_t> header, size_t threshold)
        : m_header(std::move(header))
        , m_threshold(threshold)
    {
        m_frames.push_back(m_header);
        m_frames.back()[1] = 1;
    }

    // False when the record is larger than the room behind the threshold.
    bool Add(const std::vector<uint8_t>& record)
    {
        if (record.size() > kMaxRecordBytes)
            return false;
        // Looks at the size before the new record is added. With a threshold of 212, a frame of
        // 212 bytes still takes a record of 300 and ends at 512, while one of 213 bytes is closed
        // and the record opens the next frame.
        if (m_frames.back().size() > m_threshold)
            m_frames.push_back(m_header);
        // A record goes into one frame whole and is never split across two.
        m_frames.back().insert(m_frames.back().end(), record.begin(), record.end());
        return true;
    }

    // Moves the frames out, so this has to be the last call: Add relies on there being a frame at
    // the back of the list.
    std::vector<std::vector<uint8_t>> Frames() { return std::move(m_frames); }

private:
    std::vector<uint8_t> m_header;
    size_t m_threshold;
    std::vector<std::vector<uint8_t>> m_frames;
};

} // namespace

// Appends the records of one frame to both lists and overwrites the duration, so the frames of a
// reply add up. Records of the two types may come in any order, and the version decides the layout
// of the triggered ones.
bool CCommandProcessor::ParseHistoryRecordingReply(const uint8_t* reply, int length, int version, uint32_t& duration,
                                                   std::vector<STimedHistoryRecord>& timed,
                                                   std::vector<STriggeredHistoryRecord>& triggered)
{
    CFieldReader reader = FrameReader(reply, length);
    // Every frame opens with the capture file duration, as the frames of a
    // write do.
    if (!reader.Seek(2) || !reader.ReadBcd(6, duration))
        return false;
    // There is no record count in this reply; records are read until the frame is used up, and a
    // frame with none is valid.
    while (reader.Remaining() > 0) {
        int type = 0;
        reader.ReadBcd(2, type);
        if (type == kTimedRecord) {
            STimedHistoryRecord record;
            if (!ReadTimedRecord(reader, record))
                return false;
            timed.push_back(std::move(record));
        } else if (type == kTriggeredRecord) {
            STriggeredHistoryRecord record;
            if (!ReadTriggeredRecord(reader, version, record))
                return false;
            triggered.push_back(std::move(record));
        } else {
            // The length of a record follows from its type, so there is no way to step over an
            // unknown one and the frame fails.
            return false;
        }
    }
    return true;
}

bool CCommandProcessor::GetHistoryRecording(uint32_t& duration, std::vector<STimedHistoryRecord>& timed,
                                            std::vector<STriggeredHistoryRecord>& triggered)
{
    // Asked before the exchange starts, because the reader needs the version while the frames
    // arrive.
    const int version = GetCommandVersion(0x84);
    return Exchange(
        {0x84}, 16384, 5000,
        [&](const uint8_t* reply, int length) {
            return ParseHistoryRecordingReply(reply, length, version, duration, timed, triggered);
        },
        true,
        [&] {
            // Without this, a repeated attempt would add its records behind those of the attempt
            // that failed.
            duration = 0;
            timed.clear();
            triggered.clear();
        });
}

std::vector<std::vector<uint8_t>>
CCommandProcessor::BuildHistoryRecordingFrames(uint32_t duration, int version,
                                               const std::vector<STimedHistoryRecord>& timed,
                                               const std::vector<STriggeredHistoryRecord>& triggered)
{
    // The header is repeated in each frame: the code, the flag byte and three bytes of duration.
    // The flag stays 0 here, and the frame builder sets it to 1 in the first frame.
    std::vector<uint8_t> header = {0x85, 0};
    CFieldWriter(header).WriteBcd(6, duration);
    CFrameBuilder frames(header, kHistoryFrameThreshold);
    for (const STimedHistoryRecord& record : timed) {
        std::vector<uint8_t> bytes;
        CFieldWriter writer(bytes);
        writer.WriteBcd(2, kTimedRecord);
        writer.WriteBcd(2, BcdField(record.day));
        WriteHoursMinutes(writer, record.start);
        WriteHoursMinutes(writer, record.end);
        WriteCameras(writer, 2, record.cameras);
        // The size limit alone would not catch too many cameras: 100 of them take 200 bytes, which
        // leaves the record below 300, but 100 does not fit a two-digit count. One refused record
        // gives up the whole schedule, so no partial one is returned.
        if (record.cameras.size() > kMaxCameras || !frames.Add(bytes))
            return {};
    }
    for (const STriggeredHistoryRecord& record : triggered) {
        std::vector<uint8_t> bytes;
        CFieldWriter writer(bytes);
        writer.WriteBcd(2, kTriggeredRecord);
        writer.WriteBcd(2, BcdField(record.card));
        writer.WriteBcd(2, BcdField(record.input));
        // Has to match the version test in ReadTriggeredRecord, or the fields behind it would
        // shift by one byte.
        if (version >= 2)
            writer.WriteBcd(2, record.active ? 1 : 0);
        WriteMinutesSeconds(writer, record.preStore);
        WriteHoursMinutesSeconds(writer, record.minimumTime);
        WriteMinutesSeconds(writer, record.postStore);
        WriteCameras(writer, 2, record.cameras);
        if (record.cameras.size() > kMaxCameras || !frames.Add(bytes))
            return {};
    }
    return frames.Frames();
}

bool CCommandProcessor::SetHistoryRecording(uint32_t duration, const std::vector<STimedHistoryRecord>& timed,
                                            const std::vector<STriggeredHistoryRecord>& triggered)
{
    // The version is asked for the write command itself, separately from the one used for reading.
    const int version = GetCommandVersion(0x85);
    return WriteFrames(BuildHistoryRecordingFrames(duration, version, timed, triggered), 8192, 5000);
}

// Unlike the history reply, this frame announces how many records it holds. Records read before a
// failure stay in the list until the reset of the exchange clears them.
bool CCommandProcessor::ParseAlarmRecordingReply(const uint8_t* reply, int length, std::vector<SAlarmRecord>& records)
{
    CFieldReader reader = FrameReader(reply, length);
    uint32_t count = 0;
    if (!reader.Seek(2) || !reader.ReadBcd(4, count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        SAlarmRecord record;
        if (!ReadAlarmRecord(reader, record))
            return false;
        records.push_back(std::move(record));
    }
    // Bytes left behind the last record mean that count and content disagree, so the frame is
    // refused. A count of 0 passes only when nothing follows it.
    return reader.Remaining() == 0;
}

bool CCommandProcessor::GetAlarmRecording(std::vector<SAlarmRecord>& records)
{
    return Exchange(
        {kGetAlarmRecordingCommand}, 16384, 5000,
        [&](const uint8_t* reply, int length) { return ParseAlarmRecordingReply(reply, length, records); }, true,
        [&] { records.clear(); });
}

std::vector<std::vector<uint8_t>> CCommandProcessor::BuildAlarmRecordingFrames(const std::vector<SAlarmRecord>& records)
{
    // The header is just the code and the flag byte. The fields below are written in the order in
    // which ReadAlarmRecord takes them, so both have to change together.
    CFrameBuilder frames({kSetAlarmRecordingCommand, 0}, kAlarmFrameThreshold);
    for (const SAlarmRecord& record : records) {
        std::vector<uint8_t> bytes;
        CFieldWriter writer(bytes);
        writer.WriteBcd(2, kTriggeredRecord);
        writer.WriteBcd(2, record.enabled ? 1 : 0);
        writer.WriteCountedText(record.name);
        writer.WriteBcd(2, BcdField(record.card));
        writer.WriteBcd(2, BcdField(record.input));
        writer.WriteBcd(2, record.active ? 1 : 0);
        WriteMinutesSeconds(writer, record.preStore);
        WriteHoursMinutesSeconds(writer, record.minimumTime);
        WriteHoursMinutesSeconds(writer, record.maximumTime);
        WriteMinutesSeconds(writer, record.postStore);
        writer.WriteBcd(2, record.dialBack ? 1 : 0);
        writer.WriteBcd(4, BcdField(record.videoOutCamera));
        // The count has four digits here, so the limit of 99 cameras does not apply. The record
        // size limit sets the bound instead: 150 cameras would fill its 300 bytes before any other
        // field.
        WriteCameras(writer, 4, record.cameras);
        // A long name or camera list would overflow the unit's frame buffer.
        if (!frames.Add(bytes))
            return {};
    }
    return frames.Frames();
}

bool CCommandProcessor::SetAlarmRecording(const std::vector<SAlarmRecord>& records)
{
    return WriteFrames(BuildAlarmRecordingFrames(records), 512, 5000);
}
