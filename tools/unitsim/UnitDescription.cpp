/*
 * Reads the JSON description of a simulated unit into a CUnitDescription. The constructor sets up
 * the default command versions, Load reads a file and passes its text to Parse, and Parse lays the
 * description's values over the defaults. The checks and helpers report a bad value by throwing,
 * and Parse turns that into false with an error text. Members are assigned as they are read, so
 * after a failure the object may be partly changed. Parse ends by giving the same root to
 * ParseTransactionData and ParseUnitConfig, which fill the transactions and config members.
 */
#include "UnitDescription.h"

#include <arpa/inet.h>
#include <cctype>
#include <stdexcept>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

using nlohmann::json;

// The constructor gives each of these version 1 and then raises some of them from its own table.
// The order of the codes carries no meaning there.
const std::vector<uint8_t> kConnectTimeCodes = {
    0x01, 0x02, 0x03, 0x04, 0x0A, 0x0B, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x30, 0x31, 0x32, 0x33, 0x34,
    0x40, 0x41, 0x42, 0x43, 0x48, 0x49, 0x4A, 0x4B, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x5A, 0x56, 0x57,
    0x58, 0x59, 0x60, 0x61, 0x68, 0x6F, 0x69, 0x67, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x78, 0x79, 0x7A, 0x7B,
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x88, 0x89, 0x90, 0x91, 0x92, 0x38, 0x39, 0x3A, 0x3B,
};

namespace {

// A command code written as "7A", "0x7A" or "0X7a".
bool ParseCode(const std::string& text, uint8_t& code)
{
    std::string digits = text;
    // The prefix is stripped only when something follows it; a bare "0x" stays whole and fails on
    // the 'x'.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    // Two digits at most keep the value within 255, so the cast to a byte loses nothing.
    if (digits.empty() || digits.size() > 2)
        return false;
    unsigned value = 0;
    for (char c : digits) {
        const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                  : -1;
        if (d < 0)
            return false;
        // For "7A" the value goes from 7 to 7 * 16 + 10 = 122.
        value = value * 16 + static_cast<unsigned>(d);
    }
    // Written only on success; a caller's code is left alone when the text is bad.
    code = static_cast<uint8_t>(value);
    return true;
}

// Refuses an odd number of digits or a character that is not a hex digit. Each digit goes through
// ParseCode alone, so "4F" gives 4 << 4 | 15 = 79, and a "0x" prefix is not accepted here. An
// empty text succeeds with no bytes.
bool HexToBytes(const std::string& hex, Bytes& out)
{
    if (hex.size() % 2 != 0)
        return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        uint8_t high = 0;
        uint8_t low = 0;
        if (!ParseCode(hex.substr(i, 1), high) || !ParseCode(hex.substr(i + 1, 1), low))
            return false;
        out.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return true;
}

// The member, or an empty value of the expected kind, kept alive for loops.
const json& Member(const json& object, const char* key, bool array)
{
    static const json emptyObject = json::object();
    static const json emptyArray = json::array();
    const auto it = object.find(key);
    if (it == object.end())
        return array ? emptyArray : emptyObject;
    if (array ? !it->is_array() : !it->is_object())
        throw std::runtime_error(std::string("\"") + key + "\" must be " + (array ? "an array" : "an object"));
    return *it;
}

SRelayUnit ParseRelayUnit(const json& entry)
{
    CheckKeys(entry, {"number", "address", "port", "viaRelay", "user", "password", "callBackDelayMs"}, "a relay unit");
    SRelayUnit unit;
    // The number is the one required key; at throws without it, while the others have defaults.
    unit.number = entry.at("number").get<unsigned>();
    unit.address = entry.value("address", std::string("127.0.0.2"));
    unit.port = entry.value("port", 5200u);
    unit.viaRelay = entry.value("viaRelay", false);
    unit.user = entry.value("user", unit.user);
    unit.password = entry.value("password", unit.password);
    unit.callBackDelayMs = entry.value("callBackDelayMs", 0u);
    in_addr parsed{};
    // inet_pton serves purely as a check, so a host name is refused. The parsed form is dropped
    // and the address stays a text.
    if (unit.number == 0 || inet_pton(AF_INET, unit.address.c_str(), &parsed) != 1)
        throw std::runtime_error("a relay unit needs a number from 1 and an IPv4 address");
    return unit;
}

} // namespace

// Catches misspelt keys, which would otherwise be passed over and leave a default in force. It
// throws at the first unknown key, and where completes the message.
void CheckKeys(const json& object, const std::vector<const char*>& allowed, const std::string& where)
{
    for (const auto& [key, value] : object.items()) {
        bool known = false;
        for (const char* name : allowed)
            known = known || key == name;
        if (!known)
            throw std::runtime_error("unknown key \"" + key + "\" in " + where);
    }
}

CUnitDescription::CUnitDescription()
{
    for (uint8_t code : kConnectTimeCodes)
        versions[code] = 1;
    // What a current unit answers beyond them: commit, reload, the software
    // commands, the register search, alarm recording and the I/O settings,
    // and the later forms of the image settings, live files and system
    // information. Without them the client refuses the unit at connect time.
    const std::pair<uint8_t, unsigned> current[] = {{0x05, 1}, {0x06, 1}, {0x08, 1}, {0x09, 1}, {0x35, 1},
                                                    {0x86, 1}, {0x87, 1}, {0x88, 5}, {0x10, 2}, {0x11, 2},
                                                    {0x12, 2}, {0x13, 2}, {0x41, 2}, {0x5B, 1}};
    // Runs after the loop over kConnectTimeCodes because some codes are in both lists and the
    // later value must win: 0x88 starts at 1 and ends at 5.
    for (const auto& [code, version] : current)
        versions[code] = version;
}

bool CUnitDescription::Load(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    // An empty file adds nothing to the text, and Parse then reports it as invalid JSON.
    text << in.rdbuf();
    return Parse(text.str(), error);
}

// Meant for one call on a new object: sites are appended and versions are changed in place, so a
// second call would build on the first.
bool CUnitDescription::Parse(const std::string& text, std::string& error)
{
    try {
        const json root = json::parse(text);
        if (!root.is_object())
            throw std::runtime_error("the unit description must be a JSON object");
        // A new root key has to be added here or to kUnitConfigKeys before a description may use
        // it.
        std::vector<const char*> keys = {"name",
                                         "user",
                                         "password",
                                         "systemType",
                                         "defaultVersions",
                                         "versions",
                                         "files",
                                         "sites",
                                         "blockSize",
                                         "streamStallAfter",
                                         "streamWindow",
                                         "killInStream",
                                         "killAfterBlocks",
                                         "battery",
                                         "installStepMs",
                                         "registers",
                                         "police",
                                         "accessControllers",
                                         "transactionOptions",
                                         "liveQuality",
                                         "jpegQuality"};
        keys.insert(keys.end(), kUnitConfigKeys.begin(), kUnitConfigKeys.end());
        CheckKeys(root, keys, "the unit description");
        // Each member is its own fallback, so an absent key keeps the default. Unlike Value in
        // UnitConfig.cpp, an explicit null is not taken as absent and throws.
        name = root.value("name", name);
        user = root.value("user", user);
        password = root.value("password", password);
        systemType = root.value("systemType", systemType);
        if (systemType != "Linux" && systemType != "WinCE")
            throw std::runtime_error("systemType must be \"Linux\" or \"WinCE\"");
        // Cleared before "versions" is applied, so that a description can name its exact set. With
        // defaultVersions false and {"88": 3}, the unit knows 0x88 alone; with the defaults kept,
        // the same entry just changes 5 to 3.
        if (!root.value("defaultVersions", true))
            versions.clear();
        for (const auto& [key, value] : Member(root, "versions", false).items()) {
            uint8_t code = 0;
            if (!ParseCode(key, code))
                throw std::runtime_error("bad command code \"" + key + "\" in versions");
            // A null removes the command from the table, which is how one default can be taken out
            // while the rest stay.
            if (value.is_null())
                versions.erase(code);
            else
                versions[code] = value.get<unsigned>();
        }
        for (const auto& [path, value] : Member(root, "files", false).items()) {
            Bytes contents;
            if (value.is_string()) {
                const std::string s = value.get<std::string>();
                contents.assign(s.begin(), s.end());
            } else if (value.is_object() && value.contains("localFile")) {
                // A file of this machine, for transfers too big to write here.
                std::ifstream in(value.at("localFile").get<std::string>(), std::ios::binary | std::ios::ate);
                // The stream was opened at its end, so the position is the file's size; -1 marks a
                // file that could not be opened.
                const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
                contents.resize(size > 0 ? static_cast<size_t>(size) : 0);
                in.seekg(0);
                // The size is tested first, so read is not called with -1. An empty file passes,
                // as reading 0 bytes succeeds.
                if (size < 0 || !in.read(reinterpret_cast<char*>(contents.data()), size))
                    throw std::runtime_error("cannot read the local file of \"" + path + "\"");
            } else if (!value.is_object() || !value.contains("hex") ||
                       !HexToBytes(value.at("hex").get<std::string>(), contents)) {
                throw std::runtime_error("file \"" + path + "\" needs a text or {\"hex\": \"...\"}");
            }
            // Shared and const: whoever holds the pointer keeps these bytes unchanged, even if the
            // entry is later replaced by another.
            files[path] = std::make_shared<const Bytes>(std::move(contents));
        }
        liveQuality = root.value("liveQuality", liveQuality);
        jpegQuality = root.value("jpegQuality", jpegQuality);
        // liveQuality is tested only when the key is given, so its default is not held to the
        // range. jpegQuality is tested either way.
        if ((root.contains("liveQuality") && (liveQuality < 1 || liveQuality > 100)) || jpegQuality < 1 ||
            jpegQuality > 100)
            throw std::runtime_error("liveQuality and jpegQuality must be 1 to 100");
        blockSize = root.value("blockSize", blockSize);
        if (blockSize < 1 || blockSize > 8100)
            throw std::runtime_error("blockSize must be 1 to 8100");
        streamStallAfter = root.value("streamStallAfter", streamStallAfter);
        streamWindow = root.value("streamWindow", streamWindow);
        killInStream = root.value("killInStream", killInStream);
        killAfterBlocks = root.value("killAfterBlocks", killAfterBlocks);
        installStepMs = root.value("installStepMs", installStepMs);
        if (streamWindow < 1)
            throw std::runtime_error("streamWindow must be at least 1");
        if (root.contains("battery")) {
            const json& battery = root.at("battery");
            // Either the text "error" or a pair. By the message's units, [3, 1250] is 3 volts and
            // 1250 ten-thousandths, or 3.125 volts.
            if (battery.is_string()) {
                if (battery.get<std::string>() != "error")
                    throw std::runtime_error("battery must be [volts, ten-thousandths] or \"error\"");
                batteryFails = true;
            } else {
                batteryVolts = battery.at(0).get<unsigned>();
                batteryTenThousandths = battery.at(1).get<unsigned>();
            }
        }
        for (const json& entry : Member(root, "sites", true)) {
            CheckKeys(entry, {"customer", "site", "units"}, "a relay site");
            SRelaySite site;
            site.customer = entry.at("customer").get<std::string>();
            site.site = entry.at("site").get<std::string>();
            for (const json& unit : Member(entry, "units", true))
                site.units.push_back(ParseRelayUnit(unit));
            // Added only once its units have all parsed, so a bad unit leaves no half-built site
            // in the list.
            sites.push_back(std::move(site));
        }
        // Both readers get the whole root and throw on bad values like the code above, so they
        // must stay inside the try.
        ParseTransactionData(root, transactions);
        ParseUnitConfig(root, config);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}
