// Input and output states, switching outputs, waiting for a trigger, the
// input history and the input and output definitions.
#include "platform/ManualResetEvent.h"
#include "platform/Tick.h"
#include "protocol/CommandProcessor.h"
#include "protocol/CommandSocket.h"
#include "protocol/FieldReader.h"
#include "protocol/ReplyFrame.h"
#include "protocol/FieldWriter.h"

namespace {

// Reads input and output states, switches outputs, waits for inputs to trigger, and fetches the
// input history and the definitions. Most methods build a request and give Exchange a parser,
// along with a callback for the old results where the parser adds to a list. WaitForTrigger runs
// its own loop under the command lock, because its answer can take as long as the caller's wait
// and must give way to runEvent. Item sets travel as bits, lowest first for states and highest
// first for triggers.
constexpr int kMaxCard = 30;
// Two bytes each for card and input, one for the state, and eight for the time with its
// hundredths.
constexpr size_t kInputHistoryRecordSize = 13;
constexpr int kMaxItems = 9999; // a BCD4 item count

} // namespace

// Files the active items under their card number as index. It adds to lists already there, so old
// contents must be gone before the first frame.
bool CCommandProcessor::ParseIOStatesReply(const uint8_t* reply, int length, CNumberTable2& lists)
{
    CFieldReader reader = FrameReader(reply, length);
    uint32_t cards = 0;
    int n = 0;
    if (!reader.Seek(2) || !reader.ReadBcd(4, cards) || !reader.ReadBcd(4, n))
        return false;
    const size_t recordSize = 2 + BitSetSize(n);
    // With the exact size known here, the reads in the loop cannot run short, and their results
    // are not tested.
    if (reader.Remaining() != size_t{cards} * recordSize)
        return false;
    for (uint32_t i = 0; i < cards; ++i) {
        int card = 0;
        std::vector<uint32_t> active;
        reader.ReadBcd(4, card);
        reader.ReadBitSet(BitOrder::lowFirst, n, active);
        // Cards outside 1 to 30 are not the unit's: their records are passed over.
        if (card < 1 || card > kMaxCard)
            continue;
        // Card 3 in an empty table makes it four entries long. Cards that were not reported stay
        // null, so readers of the table must test each entry.
        if (lists.size() <= static_cast<size_t>(card))
            lists.resize(static_cast<size_t>(card) + 1);
        if (!lists[static_cast<size_t>(card)])
            lists[static_cast<size_t>(card)] = std::make_unique<CNumberList>();
        CNumberList& list = *lists[static_cast<size_t>(card)];
        list.insert(list.end(), active.begin(), active.end());
    }
    return true;
}

bool CCommandProcessor::GetInputStates(CNumberTable2& lists)
{
    return Exchange(
        {0x50}, 512, 5000, [&](const uint8_t* reply, int length) { return ParseIOStatesReply(reply, length, lists); },
        false, [&] { DeleteTableEntry2(lists, 0); });
}

// The reply has the same layout as that of 0x50, so both share one parser.
bool CCommandProcessor::GetOutputStates(CNumberTable2& lists)
{
    return Exchange(
        {0x51}, 512, 5000, [&](const uint8_t* reply, int length) { return ParseIOStatesReply(reply, length, lists); },
        false, [&] { DeleteTableEntry2(lists, 0); });
}

// The outputs to switch on and those to switch off are two separate sets of n items, each with its
// own count in front. A count above 9999 would not fit its four digits and is refused.
bool CCommandProcessor::SetOutputStates(int card, int n, const std::vector<uint32_t>& on,
                                        const std::vector<uint32_t>& off)
{
    if (card < 0 || n < 0 || n > kMaxItems)
        return false;
    std::vector<uint8_t> request = {0x52};
    CFieldWriter writer(request);
    writer.WriteBcd(4, static_cast<uint64_t>(card));
    writer.WriteBcd(4, static_cast<uint64_t>(n));
    writer.WriteBitSet(BitOrder::lowFirst, n, on);
    writer.WriteBcd(4, static_cast<uint64_t>(n));
    writer.WriteBitSet(BitOrder::lowFirst, n, off);
    return Exchange(request, 512, 5000, {});
}

bool CCommandProcessor::ParseTriggeredInputsReply(const uint8_t* reply, int length, std::vector<uint32_t>& inputs)
{
    CFieldReader reader = FrameReader(reply, length);
    int n = 0;
    std::vector<uint32_t> triggered;
    // The size of the set is compared with what is left before it is read, so a count that does
    // not match the frame fails here and inputs stays as it was.
    if (!reader.Seek(2) || !reader.ReadBcd(4, n) || reader.Remaining() != BitSetSize(n) ||
        !reader.ReadBitSet(BitOrder::highFirst, n, triggered))
        return false;
    inputs = std::move(triggered);
    return true;
}

// inputs goes in as the items to watch and comes back as those that triggered. It is emptied at
// once, so after a false return a caller must fill it again before the next wait.
bool CCommandProcessor::WaitForTrigger(uint32_t waitMs, const CManualResetEvent* runEvent, int n,
                                       std::vector<uint32_t>& inputs)
{
    const std::vector<uint32_t> watched = inputs;
    inputs.clear();
    if (n < 0 || n > kMaxItems)
        return false;
    std::vector<uint8_t> request = {0x55};
    CFieldWriter writer(request);
    // Six digits, so 999999 is the longest wait the field can hold.
    writer.WriteBcd(6, waitMs);
    writer.WriteBcd(4, static_cast<uint64_t>(n));
    writer.WriteBitSet(BitOrder::highFirst, n, watched);

    CLockedCommand command(*this);
    if (!command.Held() || !m_socket)
        return false;
    std::vector<uint8_t> reply;
    // Tests the length first, which keeps the reads of the first two bytes within the reply.
    auto isReply = [&](int length) { return length > 1 && reply[0] == 0x55; };
    for (int attempt = 0; attempt < kCommandAttempts; ++attempt) {
        if (SendRequest(request)) {
            int length = Receive(reply, 512, 5000);
            if (isReply(length) && reply[1] == 8) {
                // The unit waits for the inputs; it answers once one triggers or
                // its wait is over.
                const uint32_t start = GetTickCount();
                // The status 8 frame only confirms the request, so the length goes back to 0,
                // which stands for no answer yet.
                length = 0;
                // Listens 1500 ms longer than the unit was told to wait, so an answer sent right
                // at the end still arrives: for 10000 that is 11500. The short reads let a stop
                // through runEvent be noticed soon.
                while (length == 0 && Running(runEvent) && TicksSince(start) < waitMs + 1500) {
                    length = Receive(reply, 512, 500);
                    // Another status 8 frame means that the unit is still waiting, so the loop
                    // goes on. Any other result, a failed read included, ends it.
                    if (isReply(length) && reply[1] == 8)
                        length = 0;
                }
                // Stopped before an answer came: the bare command without fields is sent, and one
                // more reply is read. If that reply parses, it counts as a result like any other.
                if (length == 0 && !Running(runEvent) && SendRequest({0x55}))
                    length = Receive(reply, 512, 3000);
            }
            if (isReply(length) && reply[1] == 0 && ParseTriggeredInputsReply(reply.data(), length, inputs))
                return true;
        }
        if (!Running(runEvent) || !m_socket->IsConnected())
            break;
    }
    return false;
}

// Adds to records, so the frames of one reply join into one list; the callback in GetInputHistory
// empties it.
bool CCommandProcessor::ParseInputHistoryReply(const uint8_t* reply, int length, std::vector<SInputHistory>& records)
{
    CFieldReader reader = FrameReader(reply, length);
    // Only whole records are taken: 39 bytes are three, 40 are refused. This also makes sure that
    // the loop below ends at exactly 0.
    if (!reader.Seek(2) || reader.Remaining() % kInputHistoryRecordSize != 0)
        return false;
    while (reader.Remaining() > 0) {
        SInputHistory record;
        uint32_t card = 0, input = 0;
        reader.ReadBcd(4, card);
        reader.ReadBcd(4, input);
        reader.ReadBcdFlag(2, record.state);
        reader.ReadDateTimeHundredths(record.time, record.milliseconds);
        record.card = static_cast<uint8_t>(card);
        record.input = static_cast<uint16_t>(input);
        records.push_back(record);
    }
    return true;
}

// A negative card or input is sent as 0.
bool CCommandProcessor::GetInputHistory(int card, int input, const CDateTime& since, int milliseconds,
                                        std::vector<SInputHistory>& records)
{
    std::vector<uint8_t> request = {0x5A};
    CFieldWriter writer(request);
    writer.WriteBcd(4, static_cast<uint64_t>(card < 0 ? 0 : card));
    writer.WriteBcd(4, static_cast<uint64_t>(input < 0 ? 0 : input));
    writer.WriteDateTimeHundredths(since, milliseconds);
    return Exchange(
        request, 512, 5000,
        [&](const uint8_t* reply, int length) { return ParseInputHistoryReply(reply, length, records); }, true,
        [&] { records.clear(); });
}

// Writes straight into the results, so after a false return the lists may be partly filled.
bool CCommandProcessor::ParseIOConfigReply(const uint8_t* reply, int length, uint32_t& first, uint32_t& second,
                                           CInputList& inputs, COutputList& outputs)
{
    CFieldReader reader = FrameReader(reply, length);
    uint32_t count = 0;
    if (!reader.Seek(2) || !reader.Skip(2) || !reader.ReadBcd(4, first) || !reader.ReadBcd(4, second) ||
        !reader.ReadBcd(4, count))
        return false;
    // Records go in one by one as they are read, so a count larger than
    // the reply fails at its end instead of reserving room for it.
    inputs.clear();
    // Entry 0 is an empty pointer that keeps the place, so the first record lands at index 1. The
    // outputs below are laid out the same way.
    inputs.emplace_back();
    for (uint32_t i = 0; i < count; ++i) {
        auto input = std::make_unique<SInput>();
        if (!reader.ReadBcdFlag(2, input->state) || !reader.ReadBcd(8, input->value) ||
            !reader.ReadBcdFlag(2, input->enabled) || !reader.ReadCountedText(input->name))
            return false;
        inputs.push_back(std::move(input));
    }
    // The outputs have a count of their own, read into the same variable now that the inputs are
    // done.
    if (!reader.ReadBcd(4, count))
        return false;
    outputs.clear();
    outputs.emplace_back();
    for (uint32_t i = 0; i < count; ++i) {
        auto output = std::make_unique<SOutput>();
        if (!reader.ReadBcdFlag(2, output->state) || !reader.ReadCountedText(output->name))
            return false;
        outputs.push_back(std::move(output));
    }
    return reader.Remaining() == 0;
}

// On true the lists can be completely empty, without even entry 0, when the unit does not have the
// command. A reply without definitions gives lists of size 1 instead.
bool CCommandProcessor::GetIOConfig(int card, uint32_t& first, uint32_t& second, CInputList& inputs,
                                    COutputList& outputs)
{
    // Run once here, so that the early return also leaves empty results, and then handed to
    // Exchange.
    auto reset = [&] {
        first = second = 0;
        inputs.clear();
        outputs.clear();
    };
    reset();
    // A unit without input and output definitions has none to report.
    if (GetCommandVersion(0x5B) == 0)
        return true;
    std::vector<uint8_t> request = {0x5B};
    CFieldWriter(request).WriteBcd(4, static_cast<uint64_t>(card < 0 ? 0 : card));
    return Exchange(
        request, 512, 5000,
        [&](const uint8_t* reply, int length) {
            return ParseIOConfigReply(reply, length, first, second, inputs, outputs);
        },
        false, reset);
}
