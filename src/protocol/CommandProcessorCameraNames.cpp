// Camera names, captions and live-image file names.
#include "protocol/CommandProcessor.h"
#include "protocol/FieldReader.h"
#include "protocol/ReplyFrame.h"
#include "protocol/FieldWriter.h"

namespace {

// Each number is four BCD digits in two bytes, so 3 x 2 plus 2 for the length gives 8.
constexpr size_t kNameRecordMinimum = 8; // three numbers and the first text's length
// The largest count that four BCD digits can hold.
constexpr uint32_t kMaxRecords = 9999;

} // namespace

// Returns the bytes the record took up, or 0 if it is incomplete. A good record is never shorter
// than 8 bytes, so 0 cannot be mistaken for one. The output is set only on success.
int CCommandProcessor::ParseCameraNameRecord(const uint8_t* bytes, int count, SCameraNameRecord& record)
{
    CFieldReader reader = FrameReader(bytes, count);
    if (reader.Remaining() < kNameRecordMinimum)
        return 0;
    SCameraNameRecord read;
    // The size test above guarantees the six bytes these three reads need; only the texts can
    // still run past the end.
    reader.ReadBcd(4, read.card);
    reader.ReadBcd(4, read.channel);
    reader.ReadBcd(4, read.camera);
    if (!reader.ReadCountedText(read.name) || !reader.ReadCountedText(read.caption) ||
        !reader.ReadCountedText(read.file))
        return 0;
    record = std::move(read);
    return static_cast<int>(reader.Position());
}

// Records are appended as they are read, so a reply that fails later leaves the earlier ones in
// the list. The caller has to clear it before another try, which GetCameraNames does in its reset
// callback.
bool CCommandProcessor::ParseCameraNamesReply(const uint8_t* reply, int length, std::vector<SCameraNameRecord>& records)
{
    CFieldReader reader = FrameReader(reply, length);
    uint32_t count = 0;
    // Turns down an impossible count before any record is read: 3 records need at least 24 bytes,
    // so 20 remaining are refused.
    if (!reader.Seek(2) || !reader.ReadBcd(4, count) || size_t{count} * kNameRecordMinimum > reader.Remaining())
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        SCameraNameRecord record;
        const int used = ParseCameraNameRecord(reader.Current(), static_cast<int>(reader.Remaining()), record);
        if (used == 0)
            return false;
        reader.Skip(static_cast<size_t>(used));
        records.push_back(std::move(record));
    }
    // Bytes left over after the last record mean that count and contents disagree, so the reply
    // fails.
    return reader.Remaining() == 0;
}

void CCommandProcessor::SetCameraLayout(const CNumberTable2& cameraCounts)
{
    std::lock_guard lock(m_layoutMutex);
    m_cameraLayout.clear();
    // Copies each card's list, so the layout does not depend on the caller's table. A null card is
    // kept as null to leave the cards after it in their positions.
    for (const auto& card : cameraCounts)
        m_cameraLayout.push_back(card ? std::make_unique<CNumberList>(*card) : nullptr);
}

bool CCommandProcessor::CameraInLayout(int card, int channel, int camera)
{
    // These limits hold even when no layout has been set.
    if (card < 1 || channel < 1 || camera < 1 || card > kMaxCameraIndex || channel > kMaxCameraIndex ||
        camera > kMaxCameraIndex)
        return false;
    std::lock_guard lock(m_layoutMutex);
    // With no layout set, there is nothing to compare with and every number within the limits
    // passes.
    if (m_cameraLayout.empty())
        return true;
    int cameras = 0;
    // The table holds the number of cameras per card and channel. If it is 4, camera 4 passes and
    // 5 does not; a card or channel without an entry fails.
    return GetTableValue2(m_cameraLayout, card, channel, cameras) && camera <= cameras;
}

bool CCommandProcessor::GetCameraNames(int card, int channel, int camera, CStringTable3& names, CStringTable3& captions,
                                       CStringTable3& files)
{
    // Negative numbers become 0 before the unsigned casts below. The clamped card is also what the
    // table deletions use.
    card = card < 0 ? 0 : card;
    channel = channel < 0 ? 0 : channel;
    std::vector<uint8_t> request = {0x14};
    CFieldWriter writer(request);
    writer.WriteBcd(4, static_cast<uint64_t>(card));
    writer.WriteBcd(4, static_cast<uint64_t>(channel));
    writer.WriteBcd(4, static_cast<uint64_t>(camera < 0 ? 0 : camera));
    std::vector<SCameraNameRecord> records;
    const bool ok = Exchange(
        request, 16384, 5000,
        [&](const uint8_t* reply, int length) { return ParseCameraNamesReply(reply, length, records); }, true,
        [&] { records.clear(); });
    if (!ok)
        return false;
    // The names held are replaced only now, so a failed request keeps them.
    DeleteStringTableEntry3(names, card, 0);
    DeleteStringTableEntry3(captions, card, 0);
    DeleteStringTableEntry3(files, card, 0);
    // Numbers outside the unit's cameras would only make the tables pad up
    // to them.
    for (const SCameraNameRecord& record : records) {
        // A record outside the layout is dropped without failing the command, and the others are
        // still stored.
        if (!CameraInLayout(record.card, record.channel, record.camera))
            continue;
        SetTableString3(names, record.card, record.channel, record.camera, record.name);
        SetTableString3(captions, record.card, record.channel, record.camera, record.caption);
        SetTableString3(files, record.card, record.channel, record.camera, record.file);
    }
    return true;
}

// Builds the 0x15 request from all cameras in the chosen range that have a name or a caption. On
// false the request may be partly filled and must not be sent.
bool CCommandProcessor::CameraNamesRequest(bool flag, int card, int channel, int camera, const CStringTable3& names,
                                           const CStringTable3& captions, std::vector<uint8_t>& request)
{
    int namesOuter = 0, namesMiddle = 0, namesInner = 0;
    int captionsOuter = 0, captionsMiddle = 0, captionsInner = 0;
    GetTableDimensions3(names, namesOuter, namesMiddle, namesInner);
    GetTableDimensions3(captions, captionsOuter, captionsMiddle, captionsInner);
    // A positive number picks just that one, anything else runs from 1 to the table's size. Card 2
    // with channel 0 and four channels gives card 2, channels 1 to 4. A size of 0 gives 1 to 0, so
    // the loop does not run.
    auto range = [](int given, int most, int& first, int& last) {
        first = given > 0 ? given : 1;
        last = given > 0 ? given : most;
    };
    int firstCard, lastCard, firstChannel, lastChannel, firstCamera, lastCamera;
    // The larger of the two sizes is used, so a caption beyond the last name is not missed.
    range(card, std::max(namesOuter, captionsOuter), firstCard, lastCard);
    range(channel, std::max(namesMiddle, captionsMiddle), firstChannel, lastChannel);
    range(camera, std::max(namesInner, captionsInner), firstCamera, lastCamera);

    // Bytes 1 and 2 hold the place of the record count, which is known only after the loops.
    request = {0x15, 0, 0, static_cast<uint8_t>(flag ? 1 : 0)};
    CFieldWriter writer(request);
    // Raised as the last part of the refusal test below, so it counts only records that passed the
    // other checks, and the 10000th fails.
    uint32_t records = 0;
    for (int c = firstCard; c <= lastCard; ++c)
        for (int k = firstChannel; k <= lastChannel; ++k)
            for (int m = firstCamera; m <= lastCamera; ++m) {
                std::string name, caption;
                GetTableString3(names, c, k, m, name);
                GetTableString3(captions, c, k, m, caption);
                // One filled text is enough for a record; the other then goes out as an empty
                // text.
                if (name.empty() && caption.empty())
                    continue;
                // The record's numbers are BCD2 fields and its texts counted
                // texts: what they cannot carry is refused, not cut.
                if (c > kMaxCameraIndex || k > kMaxCameraIndex || m > kMaxCameraIndex ||
                    name.size() > CFieldWriter::kMaxCountedText || caption.size() > CFieldWriter::kMaxCountedText ||
                    ++records > kMaxRecords)
                    return false;
                writer.WriteBcd(2, static_cast<uint64_t>(c));
                writer.WriteBcd(2, static_cast<uint64_t>(k));
                writer.WriteBcd(2, static_cast<uint64_t>(m));
                writer.WriteCountedText(name);
                writer.WriteCountedText(caption);
                // Checked after each record, so the request outgrows the limit by one record at
                // most before it is refused.
                if (request.size() > kMaxRequest)
                    return false;
            }
    // The address is taken only now, as the appends may have moved the vector's storage. With no
    // records the request is these four bytes with a count of 0, and still succeeds.
    IntToBcd(records, request.data() + 1, 4);
    return true;
}

bool CCommandProcessor::SetCameraNames(bool flag, int card, int channel, int camera, const CStringTable3& names,
                                       const CStringTable3& captions)
{
    std::vector<uint8_t> request;
    // The exchange runs only if the request could be built, so a refused table sends nothing.
    return CameraNamesRequest(flag, card, channel, camera, names, captions, request) &&
           Exchange(request, 16384, 5000, {});
}
