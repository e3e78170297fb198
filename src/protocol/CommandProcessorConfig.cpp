// Communication settings, time zones and the unit's description of itself.
#include "protocol/CommandProcessor.h"
#include "protocol/FieldReader.h"
#include "protocol/ReplyFrame.h"
#include "protocol/FieldWriter.h"

namespace {

// Builds and reads the frames for the communication settings, the time zones and the system
// description. Each getter gives Exchange a parser and a callback that empties the outputs, and
// the parser walks the reply with one CFieldReader, so the order of its reads is the layout of the
// frame. Setters write their fields into a byte vector with CFieldWriter and pass no parser.
// GetSystemInfo first asks for the command's version, because that decides the layout, and after a
// good reply hands the camera counts to SetCameraLayout.
constexpr size_t kMaxInitString = 999;
constexpr int32_t kMaxEntries = 9999; // a BCD4 count

// Gives entry i of a settings list, or a zero, false or empty value where the list is shorter than
// the count beside it. With a count of 3 and two addresses, entry 2 is written as 0 and the
// request keeps its layout. A negative i becomes a huge size_t and takes the default as well.
template <typename T>
T Entry(const std::vector<T>& list, int32_t i)
{
    return static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)] : T{};
}

// A list of the system description: a BCD2 count, then per entry a BCD2
// name length and name, a BCD2 sub-entry count and one BCD2 value per
// sub-entry. Entry c goes to index c of the lists and table row c.
bool ReadSystemList(CFieldReader& reader, int32_t& count, std::vector<std::string>& names,
                    std::vector<uint32_t>& subCounts, CNumberTable2& values)
{
    if (!reader.ReadBcd(2, count))
        return false;
    // Index 0 is a placeholder: entries are numbered from 1, so after a full read each list has
    // count + 1 elements.
    names.assign(1, std::string());
    subCounts.assign(1, 0);
    for (int c = 1; c <= count; ++c) {
        size_t length = 0;
        std::string name;
        uint32_t subCount = 0;
        // The name's length must be known before the name can be read; || keeps this order and
        // stops at the first field that fails.
        if (!reader.ReadBcd(2, length) || !reader.ReadBytes(length, name) || !reader.ReadBcd(2, subCount))
            return false;
        names.push_back(std::move(name));
        subCounts.push_back(subCount);
        for (int k = 1; k <= static_cast<int>(subCount); ++k) {
            uint32_t value = 0;
            if (!reader.ReadBcd(2, value))
                return false;
            // Two entries with 2 and 1 sub-entries fill (1,1), (1,2) and (2,1). The table is not
            // emptied here, so the caller clears it first, as ParseSystemInfoReply does.
            SetTableValue2(values, c, k, value, 0);
        }
    }
    return true;
}

// Sets the date only when all three parts were read; otherwise the caller's date stays as it was.
bool ReadPackageDate(CFieldReader& reader, CDateTime& date)
{
    int year = 0, month = 0, day = 0;
    if (!reader.ReadBcd(4, year) || !reader.ReadBcd(2, month) || !reader.ReadBcd(2, day))
        return false;
    date.SetDate(year, month, day);
    return true;
}

} // namespace

// Succeeds only if the last modem record ends exactly where the reply ends. On failure the outputs
// may be partly filled. The interface and modem lists are appended to, so they must be empty on
// entry to agree with their counts.
bool CCommandProcessor::ParseCommsConfigReply(const uint8_t* reply, int length, std::string& timeZone,
                                              SEthernetInfo& ethernet, uint32_t& gateway, SModemInfo& modems)
{
    CFieldReader reader = FrameReader(reply, length);
    if (!reader.Seek(2) || !reader.ReadCountedText(timeZone) || !reader.ReadBcd(4, ethernet.count))
        return false;
    for (int32_t i = 0; i < ethernet.count; ++i) {
        bool enabled = false;
        uint32_t address = 0, mask = 0;
        if (!reader.ReadBcdFlag(2, enabled) || !reader.ReadHex(8, address) || !reader.ReadHex(8, mask))
            return false;
        // An interface joins the lists only after all its fields were read, so the three lists
        // stay equally long even when a reply breaks off.
        ethernet.enabled.push_back(enabled);
        ethernet.addresses.push_back(address);
        ethernet.netMasks.push_back(mask);
    }
    if (!reader.ReadHex(8, gateway) || !reader.ReadBcd(4, modems.count))
        return false;
    for (int32_t i = 0; i < modems.count; ++i) {
        bool enabled = false, ringback = false;
        uint32_t port = 0, speed = 0, rings = 0, local = 0, remote = 0, ringbackTime = 0;
        std::string init;
        if (!reader.ReadBcdFlag(2, enabled) || !reader.ReadBcd(4, port) || !reader.ReadBcd(8, speed) ||
            !reader.ReadCountedText(init) || !reader.ReadBcd(2, rings) || !reader.ReadHex(8, local) ||
            !reader.ReadHex(8, remote) || !reader.ReadBcdFlag(2, ringback) || !reader.ReadBcd(4, ringbackTime))
            return false;
        // As with the interfaces, a modem is stored whole or not at all, which keeps index i the
        // same modem in all nine lists.
        modems.enabled.push_back(enabled);
        modems.commsPorts.push_back(port);
        modems.portSpeeds.push_back(speed);
        modems.initStrings.push_back(std::move(init));
        modems.answerRings.push_back(rings);
        modems.localAddresses.push_back(local);
        modems.remoteAddresses.push_back(remote);
        modems.ringbackEnabled.push_back(ringback);
        modems.ringbackTimes.push_back(ringbackTime);
    }
    return reader.Remaining() == 0;
}

bool CCommandProcessor::GetCommsConfig(std::string& timeZone, SEthernetInfo& ethernet, uint32_t& gateway,
                                       SModemInfo& modems)
{
    return Exchange(
        {0x80}, 16384, 5000,
        [&](const uint8_t* reply, int length) {
            return ParseCommsConfigReply(reply, length, timeZone, ethernet, gateway, modems);
        },
        false,
        [&] {
            // The parser overwrites the counts but appends to the lists; without this, a second
            // parse would leave the lists longer than their counts.
            timeZone.clear();
            ethernet.Clear();
            gateway = 0;
            modems.Clear();
        });
}

// Writes interfaces, gateway and modems in the order in which ParseCommsConfigReply reads them,
// but without the time zone, which SetTimeZone sends by itself. Returns false before anything is
// sent if a count does not fit its four digits or the request grows past kMaxRequest. A negative
// count is written as 0.
bool CCommandProcessor::SetCommsConfig(const SEthernetInfo& ethernet, uint32_t gateway, const SModemInfo& modems)
{
    if (ethernet.count > kMaxEntries || modems.count > kMaxEntries)
        return false;
    std::vector<uint8_t> request = {0x81};
    CFieldWriter writer(request);
    const int32_t interfaces = std::max(ethernet.count, 0);
    writer.WriteBcd(4, static_cast<uint64_t>(interfaces));
    for (int32_t i = 0; i < interfaces; ++i) {
        writer.WriteBcd(2, Entry(ethernet.enabled, i) ? 1 : 0);
        writer.WriteHex(8, Entry(ethernet.addresses, i));
        writer.WriteHex(8, Entry(ethernet.netMasks, i));
    }
    writer.WriteHex(8, gateway);
    const int32_t count = std::max(modems.count, 0);
    writer.WriteBcd(4, static_cast<uint64_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        writer.WriteBcd(2, Entry(modems.enabled, i) ? 1 : 0);
        writer.WriteBcd(4, Entry(modems.commsPorts, i));
        writer.WriteBcd(8, Entry(modems.portSpeeds, i));
        writer.WriteCountedText(Entry(modems.initStrings, i).substr(0, kMaxInitString));
        writer.WriteBcd(2, Entry(modems.answerRings, i));
        writer.WriteHex(8, Entry(modems.localAddresses, i));
        writer.WriteHex(8, Entry(modems.remoteAddresses, i));
        writer.WriteBcd(2, Entry(modems.ringbackEnabled, i) ? 1 : 0);
        writer.WriteBcd(4, Entry(modems.ringbackTimes, i));
    }
    // Init strings vary in length, so the size is known only once every entry has been written.
    if (request.size() > kMaxRequest)
        return false;
    return Exchange(request, 16384, 5000, {});
}

bool CCommandProcessor::SetTimeZone(const std::string& name)
{
    // A longer name would be cut by its length field and name another zone.
    if (name.size() > CFieldWriter::kMaxCountedText)
        return false;
    std::vector<uint8_t> request = {0x82};
    CFieldWriter(request).WriteCountedText(name);
    return Exchange(request, 16384, 5000, {});
}

// The reply carries no entry count: pairs of name and bias are read until nothing remains. A reply
// that ends after its first two bytes is therefore a valid, empty list, while a pair that breaks
// off fails the parse.
bool CCommandProcessor::ParseTimeZoneListReply(const uint8_t* reply, int length, std::vector<std::string>& names,
                                               std::vector<int32_t>& biases)
{
    CFieldReader reader = FrameReader(reply, length);
    if (!reader.Seek(2))
        return false;
    while (reader.Remaining() > 0) {
        std::string name;
        uint32_t bias = 0;
        if (!reader.ReadCountedText(name) || !reader.ReadHex(8, bias))
            return false;
        names.push_back(std::move(name));
        // The bias travels as the 32 bits of a signed number: FFFFFFC4 becomes -60.
        biases.push_back(static_cast<int32_t>(bias));
    }
    return true;
}

bool CCommandProcessor::GetTimeZoneList(std::vector<std::string>& names, std::vector<int32_t>& biases)
{
    // Emptied before the version test, so that a unit without this command does not leave the
    // caller with the entries of an earlier call.
    names.clear();
    biases.clear();
    if (GetCommandVersion(0x83) < 1)
        return false;
    return Exchange(
        {0x83}, 16384, 5000,
        [&](const uint8_t* reply, int length) { return ParseTimeZoneListReply(reply, length, names, biases); }, true,
        [&] {
            names.clear();
            biases.clear();
        });
}

// Fields have no tags, only positions, so version must be the one the unit reports for this
// command: a wrong one would shift every field behind the first difference. Fields that the
// version lacks keep the values info.Clear() gave them.
bool CCommandProcessor::ParseSystemInfoReply(const uint8_t* reply, int length, int version, SSystemInfo& info)
{
    CFieldReader reader = FrameReader(reply, length);
    info.Clear();
    if (!reader.Seek(2))
        return false;
    if (version >= 2 && !reader.ReadBcd(4, info.systemType))
        return false;
    // This field needs version 6 but lies between two fields of version 2, so the tests follow the
    // order of the frame and not that of the versions.
    if (version >= 6 && !reader.ReadBcd(4, info.subSystemType))
        return false;
    if (version >= 2 && !reader.ReadBcd(4, info.mode))
        return false;
    if (!ReadSystemList(reader, info.cardCount, info.cardNames, info.channelCounts, info.cameraCounts) ||
        !ReadSystemList(reader, info.secondCount, info.secondNames, info.secondSubCounts, info.secondValues))
        return false;
    if (version >= 3 && (!reader.ReadBcd(4, info.registerCount) || !reader.ReadBcd(4, info.accessControllerCount) ||
                         !reader.ReadBcd(4, info.thirdCount)))
        return false;
    if (version >= 4 &&
        (!reader.ReadBcd(4, info.osType) || !reader.ReadBcd(6, info.osMajor) || !reader.ReadBcd(6, info.osMinor) ||
         !reader.ReadBcd(6, info.osBuild) || !reader.ReadHex(6, info.osExtra)))
        return false;
    if (version >= 5 && (!reader.ReadBcd(4, info.softwareMajor) || !reader.ReadBcd(4, info.softwareMinor) ||
                         !reader.ReadBcd(4, info.softwareBuild) || !ReadPackageDate(reader, info.packageDate) ||
                         !reader.ReadDateTime(info.updateTime)))
        return false;
    // Bytes left over mean that the reply does not have the layout assumed for this version, so it
    // is refused.
    return reader.Remaining() == 0;
}

bool CCommandProcessor::GetSystemInfo(SSystemInfo& info)
{
    const int version = GetCommandVersion(0x88);
    const bool ok = Exchange(
        {0x88}, 16384, 5000,
        [&](const uint8_t* reply, int length) { return ParseSystemInfoReply(reply, length, version, info); }, false,
        [&] { info.Clear(); });
    // The layout is taken only from a reply that parsed to its end; a failed parse may have filled
    // the counts in part.
    if (ok)
        SetCameraLayout(info.cameraCounts);
    return ok;
}
