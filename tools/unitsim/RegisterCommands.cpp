// Point-of-sale registers: days (0x30), day transactions (0x31), receipt
// texts (0x32), new transactions (0x33), the search (0x34) and the settings
// (0x35, 0x36). Registers travel as BCD2 numbers, in 0x35 and 0x36 as BCD4.
#include "FrameLog.h"
#include "SimReplies.h"
#include "TransactionReplies.h"
#include "UnitDescription.h"

namespace {

constexpr uint8_t kRegisterDays = 0x30;
constexpr uint8_t kGetRegisterSettings = 0x35;
constexpr uint8_t kSetRegisterSettings = 0x36;

// 0x30, BCD2 register -> 0x30, 0, 0, BCD4 count, day-count records, in one
// frame: the client takes no further frame of this command.
std::vector<Bytes> RegisterDays(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    unsigned number = 0;
    const SRegisterUnit* reg = nullptr;
    if (!reader.Seek(1) || !reader.ReadBcd(2, number) || !(reg = context.unit.transactions.FindRegister(number)))
        return {StatusReply(kRegisterDays, kStatusFailed)};
    std::vector<CDateTime> starts;
    for (const STransaction& transaction : reg->transactions)
        starts.push_back(transaction.start);
    const std::vector<Bytes> records = DayCountRecords(starts);
    return FramedReplies(kRegisterDays, records, static_cast<unsigned>(records.size()),
                         [](Bytes& frame, size_t) { frame.push_back(0); });
}

// 0x35, BCD4 register -> 0x35, 0, BCD4 register, the settings as far as the
// unit's version of 0x35 carries them.
std::vector<Bytes> GetRegisterSettings(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    unsigned number = 0;
    const SRegisterUnit* reg = nullptr;
    if (!reader.Seek(1) || !reader.ReadBcd(4, number) || !(reg = context.unit.transactions.FindRegister(number)))
        return {StatusReply(kGetRegisterSettings, kStatusFailed)};
    const SRegisterSettings& s = reg->settings;
    const unsigned version = CommandVersion(context.unit, kGetRegisterSettings);
    Bytes reply = StatusReply(kGetRegisterSettings, kStatusLast);
    CFieldWriter writer(reply);
    writer.WriteBcd(4, number);
    writer.WriteBcd(2, s.enabled ? 1 : 0);
    writer.WriteBcd(4, s.comPort);
    writer.WriteBcd(8, s.baudRate);
    writer.WriteBcd(4, s.serialSetting);
    writer.WriteCountedText(s.name);
    writer.WriteBcd(4, s.camera);
    writer.WriteBcd(4, s.printerType);
    writer.WriteCountedText(s.startMarker);
    writer.WriteCountedText(s.endMarker);
    writer.WriteBcd(4, s.minimumDuration);
    writer.WriteBcd(4, s.maximumDuration);
    if (version >= 2)
        writer.WriteBcd(4, s.preStore);
    if (version >= 3) {
        writer.WriteBcd(4, s.outputTrigger);
        writer.WriteBcd(4, s.outputTriggerDuration);
    }
    return {reply};
}

// 0x36, BCD4 register, all fourteen settings -> 0x36, 0. A request with any
// field missing changes nothing.
std::vector<Bytes> SetRegisterSettings(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    unsigned number = 0;
    SRegisterUnit* reg = nullptr;
    SRegisterSettings s;
    if (!reader.Seek(1) || !reader.ReadBcd(4, number) || !(reg = context.unit.transactions.FindRegister(number)) ||
        !reader.ReadBcdFlag(2, s.enabled) || !reader.ReadBcd(4, s.comPort) || !reader.ReadBcd(8, s.baudRate) ||
        !reader.ReadBcd(4, s.serialSetting) || !reader.ReadCountedText(s.name) || !reader.ReadBcd(4, s.camera) ||
        !reader.ReadBcd(4, s.printerType) || !reader.ReadCountedText(s.startMarker) ||
        !reader.ReadCountedText(s.endMarker) || !reader.ReadBcd(4, s.minimumDuration) ||
        !reader.ReadBcd(4, s.maximumDuration) || !reader.ReadBcd(4, s.preStore) ||
        !reader.ReadBcd(4, s.outputTrigger) || !reader.ReadBcd(4, s.outputTriggerDuration) || reader.Remaining() != 0)
        return {StatusReply(kSetRegisterSettings, kStatusFailed)};
    reg->settings = s;
    context.log.Event(context.connection,
                      "register " + std::to_string(number) + " settings " + (s.enabled ? "on" : "off") + " \"" +
                          s.name + "\" camera " + std::to_string(s.camera) + " port " + std::to_string(s.comPort) +
                          " " + std::to_string(s.baudRate) + " type " + std::to_string(s.printerType) + " \"" +
                          s.startMarker + "\" \"" + s.endMarker + "\" pre " + std::to_string(s.preStore) + " min " +
                          std::to_string(s.minimumDuration) + " max " + std::to_string(s.maximumDuration) + " output " +
                          std::to_string(s.outputTrigger) + " " + std::to_string(s.outputTriggerDuration));
    return {StatusReply(kSetRegisterSettings, kStatusLast)};
}

} // namespace

void RegisterRegisterCommands(CCommandRegistry& registry)
{
    // "rawReplies" stand in for these as for every served command.
    RegisterServed(registry, kRegisterDays, RegisterDays);
    RegisterServed(registry, kGetRegisterSettings, GetRegisterSettings);
    RegisterServed(registry, kSetRegisterSettings, SetRegisterSettings);
    RegisterSharedTransactionCommands(registry, 0x31, 0x32, 0x33, 0x34,
                                      [](CUnitDescription& unit, unsigned number) -> std::vector<STransaction>* {
                                          SRegisterUnit* reg = unit.transactions.FindRegister(number);
                                          return reg ? &reg->transactions : nullptr;
                                      });
}
