// Access controllers: cards (0x67 set, 0x69 get), settings (0x68 get, 0x6F
// set), days (0x6A); day transactions (0x6B), new transactions (0x6C), texts
// (0x6D) and the search (0x6E) have the register layouts.
#include "FrameLog.h"
#include "SimReplies.h"
#include "TransactionReplies.h"
#include "UnitDescription.h"

namespace {

constexpr uint8_t kSetCards = 0x67;
constexpr uint8_t kGetSettings = 0x68;
constexpr uint8_t kGetCards = 0x69;
constexpr uint8_t kAccessDays = 0x6A;
constexpr uint8_t kSetSettings = 0x6F;

// Seek(1) steps over the command code, and the four BCD digits after it name the controller. The
// reader is left just behind the number, so callers go on with their own fields. A number that
// cannot be read and one the unit does not have both give null, which each caller answers with
// kStatusFailed.
SAccessController* ReadController(CFieldReader& reader, CUnitDescription& unit)
{
    unsigned number = 0;
    if (!reader.Seek(1) || !reader.ReadBcd(4, number))
        return nullptr;
    return unit.transactions.FindController(number);
}

// 0x67, controller, BCD2 first flag, card records -> 0x67, 0. The first
// frame of a list starts it afresh; later frames add to it.
std::vector<Bytes> SetCards(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    SAccessController* controller = ReadController(reader, context.unit);
    bool first = false;
    // The null test stands first, so the flag is read only once the controller's number has been
    // read and found.
    if (!controller || !reader.ReadBcdFlag(2, first))
        return {StatusReply(kSetCards, kStatusFailed)};
    // Cards gather in a local list first. A record that breaks off halfway fails the whole frame,
    // and the controller's stored cards stay as they were.
    std::vector<SAccessCard> cards;
    while (reader.Remaining() > 0) {
        SAccessCard card;
        if (!reader.ReadCountedText(card.number) || !reader.ReadCountedText(card.description))
            return {StatusReply(kSetCards, kStatusFailed)};
        cards.push_back(std::move(card));
    }
    // This happens only after every record has been read. A first frame without records is valid
    // and leaves the controller with no cards.
    if (first)
        controller->cards.clear();
    // With the first flag set, controller 3 and one card 17 named Gate are logged as: controller 3
    // cards: "17" "Gate"; while a later frame says "more cards:" instead.
    std::string text = "controller " + std::to_string(controller->number) + (first ? " cards:" : " more cards:");
    for (const SAccessCard& card : cards)
        text += " \"" + card.number + "\" \"" + card.description + "\";";
    context.log.Event(context.connection, text);
    // Cards are appended in the order received, with no check for a number already in the list;
    // GetCards sends them back in that same order.
    controller->cards.insert(controller->cards.end(), cards.begin(), cards.end());
    return {StatusReply(kSetCards, kStatusLast)};
}

// 0x69, controller -> frames [0x69, 8 or 0, 0, 0, BCD4 frame number from 1,
// BCD4 count, card records].
std::vector<Bytes> GetCards(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    const SAccessController* controller = ReadController(reader, context.unit);
    if (!controller)
        return {StatusReply(kGetCards, kStatusFailed)};
    // One record is built per card, so that FramedReplies can divide the list between whole cards,
    // by recordsPerFrame.
    std::vector<Bytes> records;
    for (const SAccessCard& card : controller->cards) {
        Bytes record;
        CFieldWriter writer(record);
        writer.WriteCountedText(card.number);
        writer.WriteCountedText(card.description);
        records.push_back(std::move(record));
    }
    // The callback adds what stands between the status byte and the count: two zero bytes and the
    // frame number. The index i starts at 0 and the number on the wire at 1, so the third frame
    // has i = 2 and carries 0003.
    return FramedReplies(kGetCards, records, context.unit.transactions.recordsPerFrame, [](Bytes& frame, size_t i) {
        frame.insert(frame.end(), 2, 0);
        CFieldWriter(frame).WriteBcd(4, i + 1);
    });
}

// 0x68, controller -> 0x68, 0, 0, 0, the settings as far as the unit's
// version of 0x68 carries them.
std::vector<Bytes> GetSettings(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    const SAccessController* controller = ReadController(reader, context.unit);
    if (!controller)
        return {StatusReply(kGetSettings, kStatusFailed)};
    const SAccessControlSettings& s = controller->settings;
    Bytes reply = StatusReply(kGetSettings, kStatusLast);
    CFieldWriter writer(reply);
    // The length is given because both bytes are zero and could not be found by looking for the
    // end of the string.
    writer.WriteBytes("\0\0", 2);
    // From here on, order, digit widths and the choice of hex or BCD must match what SetSettings
    // reads, or settings fetched from the unit could not be sent back to it.
    writer.WriteHex(2, s.enabled ? 1 : 0);
    writer.WriteBcd(4, static_cast<uint64_t>(s.camera));
    writer.WriteCountedText(s.name);
    writer.WriteHex(4, s.readerType);
    writer.WriteBcd(4, s.comPort);
    writer.WriteBcd(8, s.speed);
    writer.WriteBcd(2, s.setting);
    writer.WriteBcd(6, static_cast<uint64_t>(s.preStore));
    writer.WriteBcd(6, static_cast<uint64_t>(s.postStore));
    // The version is looked up for 0x68 here and for 0x6F in SetSettings, so a unit can carry
    // showNumber in one direction and not in the other.
    if (CommandVersion(context.unit, kGetSettings) >= 2)
        writer.WriteBcd(4, s.showNumber ? 1 : 0);
    return {reply};
}

// 0x6F, controller, the settings as far as the unit's version of 0x6F
// carries them -> 0x6F, 0. A request that does not match the version
// changes nothing.
std::vector<Bytes> SetSettings(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    SAccessController* controller = ReadController(reader, context.unit);
    // The fields are read into a fresh object, not into the controller's settings, so a failure at
    // any later field leaves the stored settings whole.
    SAccessControlSettings s;
    uint32_t enabled = 0;
    // The chain stops at the first field that fails. Each read moves the reader on, so the order
    // of the conditions is the order of the fields in the request.
    if (!controller || !reader.ReadHex(2, enabled) || !reader.ReadBcd(4, s.camera) || !reader.ReadCountedText(s.name) ||
        !reader.ReadHex(4, s.readerType) || !reader.ReadBcd(4, s.comPort) || !reader.ReadBcd(8, s.speed) ||
        !reader.ReadBcd(2, s.setting) || !reader.ReadBcd(6, s.preStore) || !reader.ReadBcd(6, s.postStore))
        return {StatusReply(kSetSettings, kStatusFailed)};
    // Any value but zero switches the controller on; a request with 02 is therefore read back
    // through GetSettings as 01.
    s.enabled = enabled != 0;
    // Below version 2 the flag is not read at all, and s.showNumber keeps the value it had in the
    // fresh object.
    if (CommandVersion(context.unit, kSetSettings) >= 2 && !reader.ReadBcdFlag(4, s.showNumber))
        return {StatusReply(kSetSettings, kStatusFailed)};
    // Bytes left over mean a layout other than the unit's version: a version 1 unit sent the extra
    // showNumber field ends up here, while a version 2 unit sent none fails in the read above.
    if (reader.Remaining() != 0)
        return {StatusReply(kSetSettings, kStatusFailed)};
    controller->settings = s;
    context.log.Event(context.connection, "controller " + std::to_string(controller->number) + " settings " +
                                              (s.enabled ? "on" : "off") + " type " + std::to_string(s.readerType) +
                                              " \"" + s.name + "\" camera " + std::to_string(s.camera) + " port " +
                                              std::to_string(s.comPort) + " " + std::to_string(s.speed) + " pre " +
                                              std::to_string(s.preStore) + " post " + std::to_string(s.postStore));
    return {StatusReply(kSetSettings, kStatusLast)};
}

// 0x6A, controller -> frames [0x6A, 8 or 0, 0, BCD4 count, day-count records].
std::vector<Bytes> AccessDays(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    const SAccessController* controller = ReadController(reader, context.unit);
    if (!controller)
        return {StatusReply(kAccessDays, kStatusFailed)};
    // Only the start times matter for the day counts; DayCountRecords turns them into the records
    // that are framed below.
    std::vector<CDateTime> starts;
    for (const STransaction& transaction : controller->transactions)
        starts.push_back(transaction.start);
    // These frames have a single zero byte before the count and no frame number, which is why the
    // index goes unused, unlike in GetCards.
    return FramedReplies(kAccessDays, DayCountRecords(starts), context.unit.transactions.recordsPerFrame,
                         [](Bytes& frame, size_t) { frame.push_back(0); });
}

} // namespace

void RegisterAccessControlCommands(CCommandRegistry& registry)
{
    // "rawReplies" stand in for these as for every served command.
    RegisterServed(registry, kSetCards, SetCards);
    RegisterServed(registry, kGetSettings, GetSettings);
    RegisterServed(registry, kGetCards, GetCards);
    RegisterServed(registry, kAccessDays, AccessDays);
    RegisterServed(registry, kSetSettings, SetSettings);
    // The codes are passed as day transactions, texts, new transactions, search, so 0x6D comes
    // before 0x6C; sorting them by number would swap two commands.
    RegisterSharedTransactionCommands(registry, 0x6B, 0x6D, 0x6C, 0x6E,
                                      [](CUnitDescription& unit, unsigned number) -> std::vector<STransaction>* {
                                          // The shared commands get a pointer to the controller's
                                          // own list, not a copy, and null when the unit has no
                                          // controller of that number.
                                          SAccessController* controller = unit.transactions.FindController(number);
                                          return controller ? &controller->transactions : nullptr;
                                      });
}
