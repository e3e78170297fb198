// The unit's flash memory and the frame log of the configuration writes.
//
// Writes change the configuration the unit runs with, which its reads
// answer at once. Committing (0x05) keeps that configuration in flash;
// reloading (0x06) replaces it by what flash holds, so writes that were not
// committed are lost, as on a unit. Flash starts with the configuration of
// the unit description. Each accepted write of the configuration pages
// (0x11, 0x15, 0x81, 0x82, 0x4A, and each frame of 0x85 and 0x87) gets an
// event line saying what it wrote.
#include "CommandHandlers.h"
#include "FrameLog.h"
#include "SimReplies.h"
#include "UnitDescription.h"

#include "protocol/IPv4Address.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>

namespace {

// What flash holds: the configuration, not the unit's state (clock, inputs,
// history).
struct SFlash {
    std::vector<SSimCard> cards;
    std::string timeZone;
    Bytes comms;
    uint32_t captureDuration = 0;
    std::vector<Bytes> historyRecords;
    std::vector<Bytes> alarmRecords;
};

SFlash Keep(const SUnitConfig& config)
{
    return {config.cards,           config.timeZone,       config.comms,
            config.captureDuration, config.historyRecords, config.alarmRecords};
}

void Restore(const SFlash& flash, SUnitConfig& config)
{
    config.cards = flash.cards;
    config.timeZone = flash.timeZone;
    config.comms = flash.comms;
    config.captureDuration = flash.captureDuration;
    config.historyRecords = flash.historyRecords;
    config.alarmRecords = flash.alarmRecords;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string Hex4(uint32_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

// 0x11: [card, channel (version 2),] selector, value.
std::string ImageSettingText(const Bytes& request, unsigned version)
{
    CFieldReader reader(request);
    uint32_t card = 1, channel = 1, selector = 0, value = 0;
    reader.Seek(1);
    if (version >= 2) {
        reader.ReadBcd(4, card);
        reader.ReadBcd(4, channel);
        reader.ReadHex(4, selector);
    } else {
        reader.ReadBcd(4, selector);
    }
    reader.ReadBcd(4, value);
    return "image setting card " + std::to_string(card) + " channel " + std::to_string(channel) + " selector " +
           Hex4(selector) + " = " + std::to_string(value);
}

// 0x15: count, flag, records of card, channel, camera, name, caption.
std::string CameraNamesText(const Bytes& request)
{
    CFieldReader reader(request);
    uint32_t count = 0;
    reader.Seek(1);
    reader.ReadBcd(4, count);
    reader.Skip(1);
    std::string text = "camera names";
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t c = 0, k = 0, m = 0;
        std::string name, caption;
        if (!reader.ReadBcd(2, c) || !reader.ReadBcd(2, k) || !reader.ReadBcd(2, m) || !reader.ReadCountedText(name) ||
            !reader.ReadCountedText(caption))
            break;
        text += (i ? "; " : ": ") + std::to_string(c) + "/" + std::to_string(k) + "/" + std::to_string(m) + " " +
                Quoted(name) + " " + Quoted(caption);
    }
    return text;
}

// 0x81: Ethernet, gateway, modems, as the 0x80 reply carries them.
std::string CommsText(const Bytes& request)
{
    CFieldReader reader(request);
    reader.Seek(1);
    std::ostringstream text;
    uint32_t count = 0;
    reader.ReadBcd(4, count);
    text << "comms";
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t enabled = 0, address = 0, mask = 0;
        if (!reader.ReadBcd(2, enabled) || !reader.ReadHex(8, address) || !reader.ReadHex(8, mask))
            return text.str() + " (cut short)";
        text << " eth" << i << (enabled ? " on " : " off ") << IPv4ToText(address) << "/" << IPv4ToText(mask) << ";";
    }
    uint32_t gateway = 0;
    reader.ReadHex(8, gateway);
    text << " gateway " << IPv4ToText(gateway) << ";";
    reader.ReadBcd(4, count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t enabled = 0, port = 0, speed = 0, rings = 0, local = 0, remote = 0, ringback = 0, time = 0;
        std::string init;
        if (!reader.ReadBcd(2, enabled) || !reader.ReadBcd(4, port) || !reader.ReadBcd(8, speed) ||
            !reader.ReadCountedText(init) || !reader.ReadBcd(2, rings) || !reader.ReadHex(8, local) ||
            !reader.ReadHex(8, remote) || !reader.ReadBcd(2, ringback) || !reader.ReadBcd(4, time))
            return text.str() + " (cut short)";
        text << " modem" << i + 1 << (enabled ? " on" : " off") << " port " << port << " " << speed << " "
             << Quoted(init) << " rings " << rings << " " << IPv4ToText(local) << " " << IPv4ToText(remote)
             << " ringback " << (ringback ? "on " : "off ") << time << ";";
    }
    return text.str();
}

// 0x85 and 0x87: the flag byte (1 in the first frame of a write) and the
// records the frame adds.
std::string RecordFrameText(const char* what, const Bytes& request, size_t records)
{
    return std::string(what) + (request.size() > 1 && request[1] == 1 ? " first frame, " : " next frame, ") +
           std::to_string(records) + " records";
}

std::string WriteText(const Bytes& request, SCommandContext& context, size_t recordsBefore)
{
    switch (request[0]) {
    case 0x85:
        return RecordFrameText("history schedule", request,
                               context.unit.config.historyRecords.size() - (request[1] == 1 ? 0 : recordsBefore));
    case 0x87:
        return RecordFrameText("alarm records", request,
                               context.unit.config.alarmRecords.size() - (request[1] == 1 ? 0 : recordsBefore));
    case 0x11:
        return ImageSettingText(request, CommandVersion(context.unit, 0x11));
    case 0x15:
        return CameraNamesText(request);
    case 0x81:
        return CommsText(request);
    case 0x82:
        return "time zone " + Quoted(context.unit.config.timeZone);
    case 0x4A:
        return "unit time " + UnitLocalTime(context.unit.config).Format("%Y-%m-%d %H:%M:%S");
    default:
        return {};
    }
}

bool Accepted(const std::vector<Bytes>& replies)
{
    return replies.size() == 1 && replies[0].size() >= 2 && replies[0][1] == kStatusLast;
}

} // namespace

void RegisterConfigMemoryCommands(CCommandRegistry& registry)
{
    auto families = std::make_shared<CCommandRegistry>();
    RegisterFileCommands(*families);
    RegisterImageCommands(*families);
    RegisterConfigCommands(*families);
    RegisterInputOutputCommands(*families);
    // Handlers never run at once (SSimulator::commandMutex).
    auto flash = std::make_shared<std::optional<SFlash>>();
    for (uint8_t code : {uint8_t{0x05}, uint8_t{0x06}, uint8_t{0x11}, uint8_t{0x13}, uint8_t{0x15}, uint8_t{0x4A},
                         uint8_t{0x81}, uint8_t{0x82}, uint8_t{0x85}, uint8_t{0x87}})
        registry.Register(code, [families, flash](const Bytes& request, SCommandContext& context) {
            SUnitConfig& config = context.unit.config;
            // Flash holds what the unit started with until the first commit.
            if (!*flash)
                *flash = Keep(config);
            const size_t recordsBefore = request[0] == 0x85   ? config.historyRecords.size()
                                         : request[0] == 0x87 ? config.alarmRecords.size()
                                                              : 0;
            std::vector<Bytes> replies = families->Dispatch(request, context);
            const bool done = !replies.empty() && replies.back().size() >= 2 && replies.back()[1] == kStatusLast;
            if (request[0] == 0x05 && done)
                *flash = Keep(config);
            else if (request[0] == 0x06 && Accepted(replies))
                Restore(**flash, config);
            else if (Accepted(replies))
                if (const std::string text = WriteText(request, context, recordsBefore); !text.empty())
                    context.log.Event(context.connection, text);
            return replies;
        });
}
