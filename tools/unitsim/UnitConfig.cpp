/*
 * Turns the JSON description of a simulated unit into an SUnitConfig and works out from it what
 * the unit's clock shows. ParseUnitConfig walks the root object and hands its larger sections to
 * helpers, which read members through Get and Value so that an absent one can fall back to a
 * default; times go through ParseSimTime and raw records through HexBytes. A bad value leaves as
 * an exception, with the config filled up to that point. Lists such as cards and drives are
 * appended to, so the config passed in should be a fresh one. The clock functions at the end only
 * read the finished config.
 */
#include "UnitConfig.h"

#include "protocol/IPv4Address.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

using nlohmann::json;

// CUnitDescription::Parse adds these to the root keys it accepts, so a key that ParseUnitConfig
// starts to read must be listed here too, or a description using it is refused for an unknown key.
const std::vector<const char*> kUnitConfigKeys = {"cards",        "cameraSettings",  "io",
                                                  "inputHistory", "alarmTriggers",   "clock",
                                                  "utcOffset",    "drives",          "historyDays",
                                                  "historyFile",  "alarmDays",       "motionDays",
                                                  "alarmEvents",  "motionEvents",    "comms",
                                                  "timeZones",    "captureDuration", "systemInfo",
                                                  "replyFrames",  "rawReplies",      "historyRecords",
                                                  "alarmRecords", "historyImages",   "clockOffset",
                                                  "zone"};

namespace {

// Looks a member up without throwing: a missing key, or an object that is itself null, gives a
// shared null value. Looping over null does nothing and its size is 0, so callers can chain
// lookups and loop over the result without testing it first. The null is static because a
// reference to it is returned.
const json& Get(const json& object, const char* key)
{
    static const json none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

// An explicit null counts as missing and gives the fallback, while a value of the wrong kind makes
// get throw. T is deduced from the fallback unless named, so 1u reads an unsigned; text has to
// name std::string, since a literal would deduce a character pointer.
template <typename T>
T Value(const json& object, const char* key, T fallback)
{
    const json& value = Get(object, key);
    return value.is_null() ? fallback : value.get<T>();
}

uint32_t Address(const json& object, const char* key)
{
    // A missing address stays 0, which ParseComms writes like any other; only text that is present
    // can be refused.
    const json& value = Get(object, key);
    uint32_t address = 0;
    if (!value.is_null() && !IPv4FromText(value.get<std::string>(), address))
        throw std::runtime_error(std::string("\"") + key + "\" must be a dotted IPv4 address");
    return address;
}

// {"1": [...], "2": [...]}: numbered lists.
template <typename Item, typename Read>
std::map<unsigned, std::vector<Item>> Numbered(const json& object, Read read)
{
    // Keys are read in base 10. An entry comes into being only when its first item is pushed, so
    // {"1": [], "2": [5]} gives a map holding key 2 alone, and a lookup must allow for a number
    // that is not there. A key that is not a number makes stoul throw.
    std::map<unsigned, std::vector<Item>> lists;
    for (const auto& [key, value] : object.items())
        for (const json& entry : value)
            lists[static_cast<unsigned>(std::stoul(key))].push_back(read(entry));
    return lists;
}

void ParseCards(const json& cards, SUnitConfig& config)
{
    for (const json& card : cards) {
        SSimCard simCard;
        simCard.name = Value<std::string>(card, "name", "Capture");
        for (const json& channel : Get(card, "channels")) {
            SSimChannel simChannel;
            simChannel.holdsSettings = Value(channel, "holdsSettings", true);
            const json& settings = Get(channel, "settings");
            // Bounded by both lists: surplus values are ignored, and a short list overrides only
            // the front. With [100, 90] the first two change and the third keeps its default of
            // 128.
            for (size_t i = 0; i < settings.size() && i < simChannel.settings.size(); ++i)
                simChannel.settings[i] = settings[i].get<unsigned>();
            for (const json& camera : Get(channel, "cameras")) {
                SSimCamera simCamera;
                simCamera.name = Value<std::string>(camera, "name", "");
                simCamera.caption = Value<std::string>(camera, "caption", "");
                simCamera.file = Value<std::string>(camera, "file", "");
                // Using the field itself as the fallback keeps the default in one place, the
                // struct; the other parsers here do the same for many fields.
                simCamera.live = Value<std::string>(camera, "live", simCamera.live);
                simCamera.telemetry = Value(camera, "telemetry", false);
                simCamera.jpegFile = Value<std::string>(camera, "jpegFile", "");
                simChannel.cameras.push_back(simCamera);
            }
            simCard.channels.push_back(std::move(simChannel));
        }
        config.cards.push_back(std::move(simCard));
    }
}

void ParseIO(const json& io, SUnitConfig& config)
{
    config.ioCount = Value(io, "count", config.ioCount);
    auto numbers = [](const json& entry) { return entry.get<uint32_t>(); };
    config.inputStates = Numbered<uint32_t>(Get(io, "inputStates"), numbers);
    config.outputStates = Numbered<uint32_t>(Get(io, "outputStates"), numbers);
    for (const json& input : Get(io, "triggered"))
        config.triggeredInputs.push_back(input.get<uint32_t>());
    for (const json& step : Get(io, "inputSteps")) {
        SSimInputStep simStep;
        simStep.afterMs = Value(step, "afterMs", 0u);
        simStep.card = Value(step, "card", 1u);
        for (const json& input : Get(step, "active"))
            simStep.active.push_back(input.get<uint32_t>());
        // The order is checked over the whole list, not per card. Equal times pass, so two cards
        // can change at the same moment: 0, 500, 500 is accepted, while 0, 500, 400 throws at the
        // third step.
        if (!config.inputSteps.empty() && simStep.afterMs < config.inputSteps.back().afterMs)
            throw std::runtime_error("\"inputSteps\" must be in time order");
        config.inputSteps.push_back(std::move(simStep));
    }
    config.inputCycleMs = Value(io, "cycleMs", 0u);
    config.ioFirst = Value(io, "first", 0u);
    config.ioSecond = Value(io, "second", 0u);
    // Filled by position, so the values must stay in the order SSimInput declares its members.
    for (const json& input : Get(io, "inputs"))
        config.inputs.push_back({Value<std::string>(input, "name", ""), Value(input, "state", false),
                                 Value(input, "value", 0u), Value(input, "enabled", true)});
    for (const json& output : Get(io, "outputs"))
        config.outputs.emplace_back(Value<std::string>(output, "name", ""), Value(output, "state", false));
}

// A day is written as a pair such as ["2024-03-01", 12]. Both halves are required: at throws when
// the array is too short.
std::pair<CDateTime, unsigned> DayCount(const json& entry)
{
    return {ParseSimTime(entry.at(0).get<std::string>()), entry.at(1).get<unsigned>()};
}

SSimEvent Event(const json& entry)
{
    return {ParseSimTime(entry.at(0).get<std::string>()), ParseSimTime(entry.at(1).get<std::string>())};
}

// Encodes the settings straight into one wire record instead of keeping them as separate fields.
// The order of the writes is the layout: port count, ports, gateway, modem count, modems. Moving
// or dropping a write shifts everything behind it. Without a "comms" section the record still gets
// two zero counts and a zero gateway.
void ParseComms(const json& comms, SUnitConfig& config)
{
    config.timeZone = Value<std::string>(comms, "timeZone", config.timeZone);
    Bytes bytes;
    CFieldWriter writer(bytes);
    const json& ethernet = Get(comms, "ethernet");
    // The count goes ahead of the entries so that a reader can tell where the ports end and the
    // gateway begins.
    writer.WriteBcd(4, ethernet.size());
    for (const json& port : ethernet) {
        writer.WriteBcd(2, Value(port, "enabled", true) ? 1 : 0);
        writer.WriteHex(8, Address(port, "address"));
        writer.WriteHex(8, Address(port, "mask"));
    }
    writer.WriteHex(8, Address(comms, "gateway"));
    const json& modems = Get(comms, "modems");
    writer.WriteBcd(4, modems.size());
    for (const json& modem : modems) {
        writer.WriteBcd(2, Value(modem, "enabled", true) ? 1 : 0);
        writer.WriteBcd(4, Value(modem, "port", 1u));
        writer.WriteBcd(8, Value(modem, "speed", 57600u));
        writer.WriteCountedText(Value<std::string>(modem, "init", "ATZ"));
        writer.WriteBcd(2, Value(modem, "rings", 2u));
        writer.WriteHex(8, Address(modem, "local"));
        writer.WriteHex(8, Address(modem, "remote"));
        writer.WriteBcd(2, Value(modem, "ringback", false) ? 1 : 0);
        writer.WriteBcd(4, Value(modem, "ringbackTime", 0u));
    }
    config.comms = bytes;
}

void ParseHistoryFile(const json& file, SSimHistoryFile& history)
{
    history.name = Value<std::string>(file, "name", history.name);
    history.images = Value(file, "images", history.images);
    history.size = Value<uint64_t>(file, "size", history.size);
    history.progressFrames = Value(file, "progressFrames", history.progressFrames);
    for (const json& group : Get(file, "texts"))
        history.texts.push_back(group.get<std::vector<std::string>>());
    const json& restart = Get(file, "restart");
    // Giving the time is what asks for a restart; the JSON has no separate flag for it.
    if (!restart.is_null()) {
        history.restart = true;
        history.restartTime = ParseSimTime(restart.get<std::string>(), &history.restartMilliseconds);
    }
}

void ParseHistoryImages(const json& images, SSimHistoryImages& history)
{
    // Must come before the rest: it leaves present as it was, and at("start") would throw on a
    // null section. Once the section exists, "start" is its one required member.
    if (images.is_null())
        return;
    history.present = true;
    history.start = ParseSimTime(images.at("start").get<std::string>(), &history.startMilliseconds);
    history.count = Value(images, "count", history.count);
    history.untilNow = Value(images, "untilNow", history.untilNow);
    history.spacingMs = Value(images, "spacingMs", history.spacingMs);
    history.width = Value(images, "width", history.width);
    history.height = Value(images, "height", history.height);
    history.quality = Value(images, "quality", history.quality);
    history.fields = Value(images, "fields", history.fields);
    history.swapped = Value(images, "swapped", history.swapped);
    history.caption = Value<std::string>(images, "caption", history.caption);
    history.halfHeight = Value(images, "halfHeight", history.halfHeight);
    history.limitBytes = Value<uint64_t>(images, "limitBytes", history.limitBytes);
    history.cameras = Value(images, "cameras", history.cameras);
    const std::string jpeg = Value<std::string>(images, "jpegFile", "");
    // The bytes are loaded during parsing, unlike a camera's jpegFile, of which ParseCards keeps
    // just the name.
    if (!jpeg.empty()) {
        std::FILE* file = std::fopen(jpeg.c_str(), "rb");
        if (!file)
            throw std::runtime_error("cannot read \"" + jpeg + "\"");
        uint8_t block[4096];
        // A read of 0 bytes ends the loop. A file of 10000 bytes arrives as blocks of 4096, 4096
        // and 1808, and only the n bytes actually read are appended.
        for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;)
            history.jpeg.insert(history.jpeg.end(), block, block + n);
        std::fclose(file);
    }
    // Tested after all members are read, so a default and a given value meet the same limits.
    if (history.width < 8 || history.height < 8 || history.fields < 1 || history.fields > 2)
        throw std::runtime_error("historyImages: width and height from 8, fields 1 or 2");
}

// These members sit inside "systemInfo" and are separate from the root keys "systemType" and
// "registers" that CUnitDescription accepts. There systemType is a text, here it is a number.
void ParseSystemInfo(const json& info, SUnitConfig& config)
{
    config.systemType = Value(info, "systemType", config.systemType);
    config.subSystemType = Value(info, "subSystemType", config.subSystemType);
    config.mode = Value(info, "mode", config.mode);
    config.registers = Value(info, "registers", config.registers);
    config.controllers = Value(info, "controllers", config.controllers);
    // The list replaces the default as a whole, so one with fewer than five numbers throws instead
    // of keeping the default's tail.
    if (!Get(info, "os").is_null())
        config.os = Get(info, "os").get<std::array<unsigned, 5>>();
    if (!Get(info, "software").is_null())
        config.software = Get(info, "software").get<std::array<unsigned, 3>>();
}

// Takes two digits per byte, so "0AFF" gives 0x0A and 0xFF. A pair such as "zz" makes stoul throw,
// which ends the whole parse.
Bytes HexBytes(const std::string& hex)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// "today" or "today-N" at the start of a time written as the date of the
// machine's clock, or N days before it: a unit whose history stays recent.
std::string AbsoluteDate(const std::string& text)
{
    constexpr size_t kWord = 5;
    if (text.compare(0, kWord, "today") != 0)
        return text;
    size_t end = kWord;
    int daysBack = 0;
    if (end < text.size() && text[end] == '-') {
        const size_t digits = ++end;
        // At most four digits are taken, which keeps daysBack at 9999 or below.
        while (end < text.size() && end - digits < 4 && std::isdigit(static_cast<unsigned char>(text[end])))
            daysBack = daysBack * 10 + (text[end++] - '0');
        // "today-" without a number is handed back unchanged, so ParseSimTime fails to read a date
        // from it and reports it.
        if (end == digits)
            return text;
    }
    // Subtracting a number from a CDateTime moves it by days. If the machine's date is 2024-03-01,
    // "today-2 10:00:00" becomes "2024-02-28 10:00:00", because the text after the digits is put
    // back behind the date.
    const CDateTime day = CDateTime::GetCurrentTime() - static_cast<double>(daysBack);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", day.GetYear(), day.GetMonth(), day.GetDay());
    return date + text.substr(end);
}

} // namespace

CDateTime ParseSimTime(const std::string& text, int* milliseconds)
{
    const std::string absolute = AbsoluteDate(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, hundredths = 0;
    // sscanf stops at the first part it cannot match, and the parts not reached keep their 0. A
    // date alone therefore means midnight.
    const int fields = std::sscanf(absolute.c_str(), "%d-%d-%d %d:%d:%d.%d", &year, &month, &day, &hour, &minute,
                                   &second, &hundredths);
    CDateTime time;
    // Three fields are the least that make a date; SetDateTime then rejects impossible ones. The
    // message quotes the text as written, not the expanded "today".
    if (fields < 3 || time.SetDateTime(year, month, day, hour, minute, second) != 0)
        throw std::runtime_error("bad time \"" + text + "\"");
    // The digits behind the dot are a count of hundredths: .45 gives 450 and .05 gives 50. Without
    // them the caller gets 0.
    if (milliseconds)
        *milliseconds = hundredths * 10;
    return time;
}

void ParseUnitConfig(const json& root, SUnitConfig& config)
{
    ParseCards(Get(root, "cards"), config);
    config.cameraSettings = Value(root, "cameraSettings", true);
    ParseIO(Get(root, "io"), config);
    for (const json& change : Get(root, "inputHistory")) {
        SSimInputChange simChange;
        simChange.card = Value(change, "card", 1u);
        simChange.input = Value(change, "input", 1u);
        simChange.state = Value(change, "state", false);
        simChange.time = ParseSimTime(change.at("time").get<std::string>(), &simChange.milliseconds);
        config.inputHistory.push_back(simChange);
    }
    for (const json& trigger : Get(root, "alarmTriggers"))
        config.alarmTriggers.push_back(HexBytes(trigger.get<std::string>()));
    for (const json& record : Get(root, "historyRecords"))
        config.historyRecords.push_back(HexBytes(record.get<std::string>()));
    for (const json& record : Get(root, "alarmRecords"))
        config.alarmRecords.push_back(HexBytes(record.get<std::string>()));
    const json& clock = Get(root, "clock");
    // Marked invalid explicitly, because UnitLocalTime takes a valid clock to be a stopped one.
    if (clock.is_null())
        config.clock.SetStatus(CDateTime::invalid);
    else
        config.clock = ParseSimTime(clock.get<std::string>());
    if (!Get(root, "zone").is_null()) {
        const int zone = Get(root, "zone").get<int>();
        if (zone < -14 * 60 || zone > 14 * 60)
            throw std::runtime_error("zone must be within 14 hours of universal time");
        config.zoneMinutes = zone;
    }
    // Has to follow the reading of "zone", whose value is the fallback. With neither key given the
    // offset stays empty and UnitUtcOffsetMinutes asks the machine.
    if (!Get(root, "utcOffset").is_null())
        config.utcOffsetMinutes = Get(root, "utcOffset").get<int>();
    else
        config.utcOffsetMinutes = config.zoneMinutes;
    if (!Get(root, "clockOffset").is_null())
        config.clockOffsetSeconds = Get(root, "clockOffset").get<int64_t>();
    // Filled by position in the order of SSimDrive. The sizes name uint64_t because a plain 0
    // would deduce int, too narrow for the size of a large drive.
    for (const json& drive : Get(root, "drives"))
        config.drives.push_back({Value(drive, "number", 1u), Value<uint64_t>(drive, "size", 0),
                                 Value<uint64_t>(drive, "free", 0), Value<uint64_t>(drive, "fourth", 0),
                                 Value<uint64_t>(drive, "entries", 0)});
    for (const json& day : Get(root, "historyDays"))
        config.historyDays.push_back(ParseSimTime(day.get<std::string>()));
    ParseHistoryFile(Get(root, "historyFile"), config.historyFile);
    ParseHistoryImages(Get(root, "historyImages"), config.historyImages);
    config.alarmDays = Numbered<std::pair<CDateTime, unsigned>>(Get(root, "alarmDays"), DayCount);
    config.motionDays = Numbered<std::pair<CDateTime, unsigned>>(Get(root, "motionDays"), DayCount);
    config.alarmEvents = Numbered<SSimEvent>(Get(root, "alarmEvents"), Event);
    config.motionEvents = Numbered<SSimEvent>(Get(root, "motionEvents"), Event);
    ParseComms(Get(root, "comms"), config);
    for (const json& zone : Get(root, "timeZones"))
        config.timeZones.emplace_back(zone.at(0).get<std::string>(), zone.at(1).get<int32_t>());
    config.captureDuration = Value(root, "captureDuration", config.captureDuration);
    ParseSystemInfo(Get(root, "systemInfo"), config);
    config.replyFrames = Value(root, "replyFrames", 1u);
    // The command codes are read in base 16, so "7A" and "0x7A" both mean 122. Replies keep the
    // order in which the description lists them.
    for (const auto& [key, value] : Get(root, "rawReplies").items())
        for (const json& reply : value)
            config.rawReplies[static_cast<uint8_t>(std::stoul(key, nullptr, 16))].push_back(
                HexBytes(reply.get<std::string>()));
    if (config.replyFrames < 1)
        throw std::runtime_error("replyFrames must be 1 or more");
}

CDateTime UnitClockBase(const SUnitConfig& config)
{
    // Tests whether a zone was given, not its value, so a zone of 0 still follows universal time.
    // The division is in floating point because dates count in days: 330 minutes is about 0.229 of
    // a day.
    if (config.zoneMinutes)
        return CDateTime::GetCurrentUniversalTime() + *config.zoneMinutes / 1440.0;
    return CDateTime::GetCurrentTime();
}

int UnitUtcOffsetMinutes(const SUnitConfig& config)
{
    if (config.utcOffsetMinutes)
        return *config.utcOffsetMinutes;
    // Rounded because the difference is a fraction of a day and the two clock reads happen one
    // after the other. An hour may come out as 59.9999 minutes, which a plain cast would cut to
    // 59.
    return static_cast<int>(std::lround((CDateTime::GetCurrentTime() - CDateTime::GetCurrentUniversalTime()) * 1440.0));
}

CDateTime UnitLocalTime(const SUnitConfig& config)
{
    // A stopped clock wins outright; neither the zone nor the clock offset is applied to it.
    if (config.clock.IsValid())
        return config.clock;
    // The offset is in seconds and a day has 86400, so 3600 moves the clock ahead by 1/24 of a day
    // and a negative value moves it back.
    return UnitClockBase(config) + static_cast<double>(config.clockOffsetSeconds.value_or(0)) / 86400.0;
}
