// Access controllers: settings, card lists in several frames, days with
// transactions; day transactions, new transactions, texts and the search run
// through the shared operations of the register commands with their own codes.
#include "protocol/CommandProcessor.h"
#include "protocol/CommandSocket.h"
#include "protocol/FieldReader.h"
#include "protocol/FieldWriter.h"
#include "protocol/ReplyBound.h"

#include <algorithm>

namespace {

constexpr int kCapacity = 16384;
constexpr int kCardCapacity = 8192;
// Milliseconds: SendAcknowledgedFrames takes it as timeoutMs, for each receive as well as for the
// bound on a whole acknowledgement.
constexpr uint32_t kReplyWait = 5000;
// A 0x67 frame takes no further card once it has reached this size, and
// never grows past the unit's frame buffer.
constexpr size_t kCardFrameClose = 7373;
// The close mark lies 819 bytes below this limit, so a frame short of the mark can still take one
// larger card.
constexpr size_t kCardFrameLimit = 8192;

// Clamps at zero before the cast. Without it -1 would turn into 18446744073709551615 and go to
// WriteBcd as the number. The settings builder uses it for camera, preStore and postStore too.
uint64_t ControllerNumber(int value)
{
    return static_cast<uint64_t>(std::max(0, value));
}

// Common start of the requests here: the code byte, then the controller as four BCD digits in two
// bytes. Commands with more to send append their fields to these three bytes.
std::vector<uint8_t> ControllerRequest(uint8_t code, int controller)
{
    std::vector<uint8_t> request = {code};
    CFieldWriter(request).WriteBcd(4, ControllerNumber(controller));
    return request;
}

} // namespace

// ---- frame readers and request builders -------------------------------------------

bool CCommandProcessor::ReadAccessControlSettings(const uint8_t* frame, size_t length, int version,
                                                  SAccessControlSettings& settings)
{
    CFieldReader reader(frame, length);
    // Fields are read into a local copy, so a reply cut short leaves the caller's settings as they
    // were.
    SAccessControlSettings s;
    uint32_t enabled = 0;
    // The order of the calls is the order of the fields in the frame, and the chain stops at the
    // first one that fails. AccessControlSettingsRequest writes the same fields in the same order
    // and widths, so a change here needs the matching change there.
    if (!(reader.Seek(4) && reader.ReadHex(2, enabled) && reader.ReadBcd(4, s.camera) &&
          reader.ReadCountedText(s.name) && reader.ReadHex(4, s.readerType) && reader.ReadBcd(4, s.comPort) &&
          reader.ReadBcd(8, s.speed) && reader.ReadBcd(2, s.setting) && reader.ReadBcd(6, s.preStore) &&
          reader.ReadBcd(6, s.postStore)))
        return false;
    s.enabled = enabled != 0;
    // Only version 2 and later carry this last field. For version 1 it is not looked for, and
    // showNumber keeps the value a new SAccessControlSettings starts with, which then replaces the
    // caller's.
    if (version >= 2 && !reader.ReadBcdFlag(4, s.showNumber))
        return false;
    settings = s;
    return true;
}

// Counterpart of ReadAccessControlSettings. The version must be the one that applies to 0x6F, as
// it decides whether the number flag is appended at the end.
std::vector<uint8_t> CCommandProcessor::AccessControlSettingsRequest(int controller, const SAccessControlSettings& s,
                                                                     int version)
{
    std::vector<uint8_t> request = ControllerRequest(0x6F, controller);
    CFieldWriter writer(request);
    writer.WriteHex(2, s.enabled ? 1 : 0);
    writer.WriteBcd(4, ControllerNumber(s.camera));
    writer.WriteCountedText(s.name);
    writer.WriteHex(4, s.readerType);
    writer.WriteBcd(4, s.comPort);
    writer.WriteBcd(8, s.speed);
    writer.WriteBcd(2, s.setting);
    writer.WriteBcd(6, ControllerNumber(s.preStore));
    writer.WriteBcd(6, ControllerNumber(s.postStore));
    if (version >= 2)
        writer.WriteBcd(4, s.showNumber ? 1 : 0);
    return request;
}

// Adds one frame of cards to the lists gathered so far. Frame 1 starts a new list and any other
// number appends. Whether the numbers follow on is not checked here; the caller gets the number
// back and compares it.
bool CCommandProcessor::ReadCardFrame(const uint8_t* frame, size_t length, uint32_t& frameNumber,
                                      std::vector<std::string>& numbers, std::vector<std::string>& descriptions)
{
    CFieldReader reader(frame, length);
    uint32_t number = 0;
    uint32_t count = 0;
    if (!reader.Seek(4) || !reader.ReadBcd(4, number) || !reader.ReadBcd(4, count))
        return false;
    // Read whole before anything changes, so a frame cut short adds nothing.
    std::vector<std::string> newNumbers;
    std::vector<std::string> newDescriptions;
    // The count comes from the frame, but each pass must find two counted texts, so a count larger
    // than the data ends in a failed read.
    for (uint32_t i = 0; i < count; ++i) {
        std::string card;
        std::string description;
        if (!reader.ReadCountedText(card) || !reader.ReadCountedText(description))
            return false;
        newNumbers.push_back(std::move(card));
        newDescriptions.push_back(std::move(description));
    }
    frameNumber = number;
    if (number == 1) {
        numbers.clear();
        descriptions.clear();
    }
    // Keeps both lists in step, so that one index means the same card in each. With 5 numbers and
    // 3 descriptions held, two empty descriptions are added before the new ones follow.
    descriptions.resize(numbers.size());
    numbers.insert(numbers.end(), newNumbers.begin(), newNumbers.end());
    descriptions.insert(descriptions.end(), newDescriptions.begin(), newDescriptions.end());
    return true;
}

// Packs the cards into as few or as many 0x67 frames as the two size limits call for, never
// splitting a card over two frames. An empty list still gives one frame, flagged as the first and
// holding no card. On false, frames is empty.
bool CCommandProcessor::BuildCardFrames(int controller, const std::vector<std::string>& numbers,
                                        const std::vector<std::string>& descriptions,
                                        std::vector<std::vector<uint8_t>>& frames)
{
    frames.clear();
    auto startFrame = [&](bool first) {
        frames.push_back(ControllerRequest(0x67, controller));
        CFieldWriter(frames.back()).WriteBcd(2, first ? 1 : 0);
    };
    startFrame(true);
    // Measured while the first frame holds no card yet: one code byte, two for the controller and
    // one for the flag, so 4. That leaves 8188 bytes for the largest single card.
    const size_t header = frames.back().size();
    for (size_t i = 0; i < numbers.size(); ++i) {
        std::vector<uint8_t> record;
        CFieldWriter writer(record);
        writer.WriteCountedText(numbers[i]);
        // A card with no description of its own gets an empty text, since the reader expects texts
        // in pairs. Descriptions beyond the last number are ignored.
        writer.WriteCountedText(i < descriptions.size() ? descriptions[i] : std::string());
        // A card longer than a frame can carry is refused rather than sent
        // cut or in a frame the unit cannot take.
        if (header + record.size() > kCardFrameLimit) {
            frames.clear();
            return false;
        }
        const std::vector<uint8_t>& frame = frames.back();
        // A frame of 7372 bytes still takes a record of 820, which fills it to exactly 8192, but
        // one of 821 opens a new frame. From 7373 on even a tiny record does. A frame holding only
        // its header passes both tests, so no later frame is left empty.
        if (frame.size() >= kCardFrameClose || frame.size() + record.size() > kCardFrameLimit)
            startFrame(false);
        // The last frame is looked up again because startFrame may have added one, and the
        // reference taken above may no longer be valid after that.
        frames.back().insert(frames.back().end(), record.begin(), record.end());
    }
    return true;
}

// ---- commands -----------------------------------------------------------------------

bool CCommandProcessor::GetAccessControlValues(int controller, SAccessControlSettings& settings)
{
    // The version of the read command tells the parser whether the reply ends with the number
    // flag.
    const int version = GetCommandVersion(0x68);
    SAccessControlSettings read;
    if (!Exchange(ControllerRequest(0x68, controller), kCapacity, kReplyWait, [&](const uint8_t* reply, int length) {
            return ReadAccessControlSettings(reply, static_cast<size_t>(length), version, read);
        }))
        return false;
    settings = read;
    return true;
}

bool CCommandProcessor::SetAccessControlValues(int controller, const SAccessControlSettings& settings)
{
    // Asked for 0x6F, the code being sent, and not for 0x68, as each command has its own version.
    const int version = GetCommandVersion(0x6F);
    return Exchange(AccessControlSettingsRequest(controller, settings, version), kCapacity, kReplyWait, {});
}

bool CCommandProcessor::GetAccessControlCards(int controller, std::vector<std::string>& numbers,
                                              std::vector<std::string>& descriptions)
{
    // The cards reach the caller only when a whole list has come: frames
    // numbered 1, 2, 3 ... up to the last. A read that fails half way, or
    // frames left over from an earlier reply, must not hand over a partial
    // list that a later save would write back.
    std::vector<std::string> readNumbers;
    std::vector<std::string> readDescriptions;
    uint32_t expected = 1;
    const bool ok = Exchange(
        ControllerRequest(0x69, controller), kCapacity, kReplyWait,
        [&](const uint8_t* reply, int length) {
            uint32_t number = 0;
            // The expected number moves on only when the frame itself could be read. Frames 1, 2,
            // 4 fail at the third, where 3 was due. A repeated frame 1 clears the gathered lists,
            // but it is refused here as well.
            return ReadCardFrame(reply, static_cast<size_t>(length), number, readNumbers, readDescriptions) &&
                   number == expected++;
        },
        true,
        [&] {
            readNumbers.clear();
            readDescriptions.clear();
            expected = 1;
        });
    if (!ok)
        return false;
    numbers = std::move(readNumbers);
    descriptions = std::move(readDescriptions);
    return true;
}

// Sends the frames one at a time and goes on only when the last one has been acknowledged. Status
// 0 ends an acknowledgement, 8 means more is to come, and anything else, a wrong code or a reply
// under two bytes fails the whole run.
bool CCommandProcessor::SendAcknowledgedFrames(const std::vector<std::vector<uint8_t>>& frames, int capacity,
                                               uint32_t timeoutMs)
{
    std::vector<uint8_t> reply;
    for (const std::vector<uint8_t>& frame : frames) {
        if (!SendRequest(frame))
            return false;
        // Made anew for every frame, so a long list is not cut off by the sum of its waits.
        const CReplyBound bound(timeoutMs, m_multiplier);
        for (;;) {
            const int n = Receive(reply, capacity, timeoutMs);
            if (n <= 1 || reply[0] != frame[0] || (reply[1] != 0 && reply[1] != 8))
                return false;
            if (reply[1] == 0)
                break;
            // Tested only after a status 8, so a closing 0 that arrives late still counts. Without
            // this test a unit that kept answering 8 would hold the loop for good.
            if (bound.Passed()) {
                StopUnendedReply(frame[0], bound);
                return false;
            }
        }
    }
    return true;
}

bool CCommandProcessor::SetAccessControlCards(int controller, const std::vector<std::string>& numbers,
                                              const std::vector<std::string>& descriptions)
{
    // Built before the command lock is taken, so a list that is refused sends nothing and holds
    // nobody up.
    std::vector<std::vector<uint8_t>> frames;
    if (!BuildCardFrames(controller, numbers, descriptions, frames))
        return false;
    // Stays in scope over all attempts, so the frames of one list go out under a single hold.
    CLockedCommand command(*this);
    if (!command.Held() || !m_socket)
        return false;
    // Emptied first because the loop below stops on any text found here, and one left from an
    // earlier command would end the retries after the first failure.
    m_exchangeProblem.clear();
    // Every attempt starts again with the first card, flagged as the start
    // of the list; an acknowledgement that never ended is not waited for
    // again.
    for (int attempt = 0; attempt < kCommandAttempts; ++attempt) {
        if (SendAcknowledgedFrames(frames, kCardCapacity, kReplyWait))
            return true;
        if (!m_socket->IsConnected() || !m_exchangeProblem.empty())
            break;
    }
    return false;
}

// Unlike the card list, the days are read straight into the caller's vectors, so after false their
// contents are not to be relied on.
bool CCommandProcessor::GetAccessControlDays(int controller, std::vector<CDateTime>& dates,
                                             std::vector<uint32_t>& counts)
{
    return Exchange(
        ControllerRequest(0x6A, controller), kCapacity, kReplyWait,
        [&](const uint8_t* reply, int length) {
            return ReadDayCountFrame(reply, static_cast<size_t>(length), 3, dates, counts);
        },
        true,
        [&] {
            dates.clear();
            counts.clear();
        });
}

bool CCommandProcessor::GetAccessControlTimesForDay(int controller, const CDateTime& day,
                                                    std::vector<CDateTime>& starts, std::vector<CDateTime>& ends,
                                                    std::vector<uint32_t>& values)
{
    return GetTimesForDay(controller, 0x6B, day, starts, ends, values);
}

bool CCommandProcessor::GetAccessControlNewTransList(int controller, const CDateTime& since,
                                                     std::vector<CDateTime>& starts, std::vector<CDateTime>& ends,
                                                     std::vector<uint32_t>& values)
{
    return GetNewTransList(controller, 0x6C, since, starts, ends, values);
}

bool CCommandProcessor::GetAccessControlTransData(int controller, const CDateTime& start,
                                                  std::unique_ptr<char[]>& buffer, int& size)
{
    // The unique_ptr makes the caller the owner of the buffer.
    return GetTransData(controller, 0x6D, start, buffer, size);
}

bool CCommandProcessor::StartAccessControlSearch(int controller, const CDateTime& from, const CDateTime& to,
                                                 const std::vector<std::string>& words,
                                                 const std::vector<uint32_t>& links, bool caseFlag)
{
    return StartTransSearch(controller, 0x6E, from, to, words, links, caseFlag);
}
