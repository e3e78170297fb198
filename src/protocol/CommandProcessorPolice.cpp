// Police events of a camera: the days that hold them, the events of one day
// with their trigger codes and download times, and marking an event
// downloaded.
#include "protocol/CommandProcessor.h"
#include "protocol/CommandSocket.h"
#include "protocol/EventRecords.h"
#include "protocol/FieldReader.h"
#include "protocol/FieldWriter.h"
#include "protocol/ReplyBound.h"

#include <algorithm>

namespace {

constexpr int kPoliceCapacity = 16384;
constexpr size_t kTriggerCodes = 8;
// One event takes its time record, eight trigger codes of one byte each (two BCD digits) and seven
// bytes of download time. The reading loop compares this sum with the bytes left, so it has to
// change together with the fields read there.
constexpr size_t kPoliceEventSize = kEventTimeRecordSize + kTriggerCodes + 7;

// Builds the opening that the camera requests here share: the command code and three two-digit
// fields, four bytes in all. Negative numbers go out as 0, because the cast to an unsigned type
// would otherwise turn -1 into a huge value.
std::vector<uint8_t> CameraRequest(uint8_t code, int card, int channel, int camera)
{
    std::vector<uint8_t> request = {code};
    CFieldWriter writer(request);
    for (int number : {card, channel, camera})
        writer.WriteBcd(2, static_cast<uint64_t>(std::max(0, number)));
    return request;
}

} // namespace

// Adds the events of one frame to four parallel lists, in which one index stands for one event.
// The lists are not emptied here, so the frames of a longer reply add up, and emptying them
// between attempts is left to the caller's reset.
bool CCommandProcessor::ReadPoliceEventsFrame(const uint8_t* frame, size_t length, std::vector<CDateTime>& starts,
                                              std::vector<CDateTime>& ends,
                                              std::vector<std::vector<uint32_t>>& triggerCodes,
                                              std::vector<CDateTime>& lastDownloaded)
{
    CFieldReader reader(frame, length);
    uint32_t count = 0;
    if (!reader.Seek(5) || !reader.ReadBcd(4, count))
        return false;
    // The loop ends at the announced count or at the last whole record, whichever comes first. A
    // frame that announces 10 events but holds 3 yields those 3 and still counts as read.
    for (uint32_t i = 0; i < count && reader.Remaining() >= kPoliceEventSize; ++i) {
        int position = -1;
        // The time record goes into starts and ends first, and the position it reports places the
        // codes and the download time of the same event.
        reader.Skip(ParseEventTimeRecord(reader.Current(), reader.Remaining(), starts, ends, position));
        std::vector<uint32_t> codes(kTriggerCodes, 0);
        for (uint32_t& code : codes)
            reader.ReadBcd(2, code);
        CDateTime downloaded;
        reader.ReadDateTime(downloaded);
        // A position still at -1 becomes the largest size_t here, and the min below then turns it
        // into an insertion at the end of the list.
        const size_t at = static_cast<size_t>(position);
        triggerCodes.insert(triggerCodes.begin() + static_cast<std::ptrdiff_t>(std::min(at, triggerCodes.size())),
                            std::move(codes));
        lastDownloaded.insert(lastDownloaded.begin() + static_cast<std::ptrdiff_t>(std::min(at, lastDownloaded.size())),
                              downloaded);
    }
    return true;
}

// Hands only the first frame of a reply to the reader, then receives and drops the frames behind
// it. Status byte 0 marks a last frame and 8 one with more to follow; another status fails the
// attempt.
bool CCommandProcessor::ExchangeFirstFrame(const std::vector<uint8_t>& request, int capacity, uint32_t timeoutMs,
                                           const ReplyReader& read, const ReplyReset& reset)
{
    // Runs before the lock is tried, so the caller's lists are empty even when the command cannot
    // start.
    reset();
    CLockedCommand command(*this);
    if (!command.Held() || !m_socket || request.empty() || !StartExchange(request[0]))
        return false;
    std::vector<uint8_t> reply;
    int n = -1;
    // Created once outside the loop, so the attempts share one bound instead of each getting a new
    // one.
    const CReplyBound bound(timeoutMs, m_multiplier);
    for (int attempt = 0; attempt < kCommandAttempts; ++attempt) {
        reset();
        // Keeps the length of an earlier attempt's reply from being reported below when this
        // attempt's send fails.
        n = -1;
        if (!SendRequest(request))
            continue;
        n = Receive(reply, capacity, timeoutMs);
        // The length is tested first because both header bytes are read next, and the reader runs
        // last so that it sees only frames that answer this request.
        const bool accepted =
            n > 1 && reply[0] == request[0] && (reply[1] == 0 || reply[1] == 8) && read(reply.data(), n);
        // The frames behind the first may still be on their way, too late
        // for the flush of the next request.
        while (accepted && n > 1 && reply[0] == request[0] && reply[1] == 8) {
            // A reply that goes on past the bound fails the whole command, even though its first
            // frame was read, and the lists are emptied again.
            if (bound.Passed()) {
                StopUnendedReply(request[0], bound);
                reset();
                return false;
            }
            n = Receive(reply, capacity, timeoutMs);
        }
        // A frame of the request's own with no more to follow ends its reply.
        if (n > 1 && reply[0] == request[0] && reply[1] != 8)
            m_socket->ReplyTaken();
        if (accepted)
            return true;
        if (!m_socket->IsConnected())
            break;
    }
    NoteFailedExchange(request[0], n, reply, timeoutMs);
    reset();
    return false;
}

bool CCommandProcessor::GetPoliceDays(int card, int channel, int camera, std::vector<CDateTime>& dates,
                                      std::vector<uint32_t>& counts)
{
    // The reset works on the caller's own lists, so their earlier content is replaced, and lost
    // when the command fails.
    return ExchangeFirstFrame(
        CameraRequest(0x90, card, channel, camera), kPoliceCapacity, 5000,
        [&](const uint8_t* reply, int length) {
            return ReadDayCountFrame(reply, static_cast<size_t>(length), 5, dates, counts);
        },
        [&] {
            dates.clear();
            counts.clear();
        });
}

bool CCommandProcessor::GetPoliceEvents(int card, int channel, int camera, const CDateTime& day,
                                        std::vector<CDateTime>& starts, std::vector<CDateTime>& ends,
                                        std::vector<std::vector<uint32_t>>& triggerCodes,
                                        std::vector<CDateTime>& lastDownloaded)
{
    std::vector<uint8_t> request = CameraRequest(0x91, card, channel, camera);
    AppendDayFields(request, day);

    // Frames are collected in local lists because the reset of a repeated attempt clears them; the
    // caller's events stay untouched unless the whole reply was read.
    std::vector<CDateTime> localStarts;
    std::vector<CDateTime> localEnds;
    std::vector<std::vector<uint32_t>> localCodes;
    std::vector<CDateTime> localDownloaded;
    const bool ok = Exchange(
        request, kPoliceCapacity, 30000,
        [&](const uint8_t* reply, int length) {
            return ReadPoliceEventsFrame(reply, static_cast<size_t>(length), localStarts, localEnds, localCodes,
                                         localDownloaded);
        },
        true,
        [&] {
            localStarts.clear();
            localEnds.clear();
            localCodes.clear();
            localDownloaded.clear();
        });
    if (!ok)
        return false;
    // The starts are merged first, and the positions this yields are applied to the other three
    // lists to keep the indexes of all four in step.
    const std::vector<size_t> at = MergeStarts(starts, localStarts);
    InsertAtPositions(ends, localEnds, at);
    InsertAtPositions(triggerCodes, localCodes, at);
    InsertAtPositions(lastDownloaded, localDownloaded, at);
    return true;
}

bool CCommandProcessor::SetPoliceEventDownloaded(int card, int channel, int camera, const CDateTime& start,
                                                 const CDateTime& downloaded)
{
    // The event is named by its camera and start time, followed by the new download time. The
    // empty reader means that no values are taken from the reply.
    std::vector<uint8_t> request = CameraRequest(0x92, card, channel, camera);
    CFieldWriter writer(request);
    writer.WriteDateTime(start);
    writer.WriteDateTime(downloaded);
    return Exchange(request, kPoliceCapacity, 5000, {});
}
