/*
 * Fills the unit's transaction data from its JSON description and finds entries in it by number.
 * ParseTransactionData walks the sections of the root object, while small helpers check the shape
 * of an entry, read its times and numbers and leave defaults in place for optional keys. A bad
 * entry throws and ends the parse, with the entries before it already stored. The Find methods
 * hand out pointers into the filled vectors, so such a pointer holds only until its vector is
 * changed in size.
 */
#include "TransactionData.h"

#include "UnitDescription.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

using nlohmann::json;

namespace {

// Makes an optional list easy to loop over: a missing key gives an empty array and so no rounds.
// That array is static because a reference to it is returned. A key that is there with another
// type, null included, throws instead of passing for an empty list.
const json& Array(const json& object, const char* key)
{
    static const json empty = json::array();
    const auto it = object.find(key);
    if (it == object.end())
        return empty;
    if (!it->is_array())
        throw std::runtime_error(std::string("\"") + key + "\" must be an array");
    return *it;
}

// The type is tested first, so CheckKeys is only ever handed an object from here. The text in
// where opens the error message and should read as its subject.
void CheckObject(const json& object, const std::vector<const char*>& allowed, const std::string& where)
{
    if (!object.is_object())
        throw std::runtime_error(where + " must be an object");
    CheckKeys(object, allowed, where);
}

// Two colons are required before ParseSimTime is tried, so "2024-05-01" and "2024-05-01 10:00" are
// both refused. The parser's own error is dropped on purpose: both failures then end in the one
// message below, which names the key and the text.
CDateTime Time(const json& object, const char* key)
{
    const std::string text = object.at(key).get<std::string>();
    // A date alone is no transaction time.
    if (std::count(text.begin(), text.end(), ':') == 2) {
        try {
            return ParseSimTime(text);
        } catch (const std::runtime_error&) {
        }
    }
    throw std::runtime_error(std::string("\"") + key + "\" needs a time \"YYYY-MM-DD HH:MM:SS\", not \"" + text + "\"");
}

STransaction ParseTransaction(const json& entry)
{
    CheckObject(entry, {"start", "end", "value", "text"}, "a transaction");
    STransaction transaction;
    transaction.start = Time(entry, "start");
    // Without an end the transaction starts and ends at the same moment.
    transaction.end = entry.contains("end") ? Time(entry, "end") : transaction.start;
    transaction.value = entry.value("value", 0u);
    transaction.text = entry.value("text", std::string());
    return transaction;
}

std::vector<STransaction> ParseTransactions(const json& owner)
{
    std::vector<STransaction> list;
    for (const json& entry : Array(owner, "transactions"))
        list.push_back(ParseTransaction(entry));
    return list;
}

// Each read falls back on the member's own value, so an absent key keeps the default that
// SRegisterSettings sets. A new setting has to be named in the key list as well as read below.
SRegisterSettings ParseRegisterSettings(const json& entry)
{
    CheckObject(entry,
                {"enabled", "comPort", "baudRate", "serialSetting", "name", "camera", "printerType", "startMarker",
                 "endMarker", "minimumDuration", "maximumDuration", "preStore", "outputTrigger",
                 "outputTriggerDuration"},
                "register settings");
    SRegisterSettings s;
    s.enabled = entry.value("enabled", s.enabled);
    s.comPort = entry.value("comPort", s.comPort);
    s.baudRate = entry.value("baudRate", s.baudRate);
    s.serialSetting = entry.value("serialSetting", s.serialSetting);
    s.name = entry.value("name", s.name);
    s.camera = entry.value("camera", s.camera);
    s.printerType = entry.value("printerType", s.printerType);
    s.startMarker = entry.value("startMarker", s.startMarker);
    s.endMarker = entry.value("endMarker", s.endMarker);
    s.minimumDuration = entry.value("minimumDuration", s.minimumDuration);
    s.maximumDuration = entry.value("maximumDuration", s.maximumDuration);
    s.preStore = entry.value("preStore", s.preStore);
    s.outputTrigger = entry.value("outputTrigger", s.outputTrigger);
    s.outputTriggerDuration = entry.value("outputTriggerDuration", s.outputTriggerDuration);
    return s;
}

// Follows the pattern of ParseRegisterSettings: the defaults come from the fresh structure, and
// the key list and the reads must stay in step.
SAccessControlSettings ParseControllerSettings(const json& entry)
{
    CheckObject(entry,
                {"enabled", "camera", "name", "readerType", "comPort", "speed", "setting", "preStore", "postStore",
                 "showNumber"},
                "access controller settings");
    SAccessControlSettings s;
    s.enabled = entry.value("enabled", s.enabled);
    s.camera = entry.value("camera", s.camera);
    s.name = entry.value("name", s.name);
    s.readerType = entry.value("readerType", s.readerType);
    s.comPort = entry.value("comPort", s.comPort);
    s.speed = entry.value("speed", s.speed);
    s.setting = entry.value("setting", s.setting);
    s.preStore = entry.value("preStore", s.preStore);
    s.postStore = entry.value("postStore", s.postStore);
    s.showNumber = entry.value("showNumber", s.showNumber);
    return s;
}

// Reads a required number. Zero is refused because the numbers count from 1 and 0 is what the
// structures hold before one is set.
unsigned Number(const json& entry, const char* key)
{
    const unsigned number = entry.at(key).get<unsigned>();
    if (number == 0)
        throw std::runtime_error(std::string("\"") + key + "\" counts from 1");
    return number;
}

} // namespace

// Gives the first register with the number, or null when there is none. The parser does not
// compare numbers between entries, so of two registers with the same number the one listed first
// answers.
SRegisterUnit* STransactionData::FindRegister(unsigned number)
{
    for (SRegisterUnit& entry : registers)
        if (entry.number == number)
            return &entry;
    return nullptr;
}

SAccessController* STransactionData::FindController(unsigned number)
{
    for (SAccessController& entry : controllers)
        if (entry.number == number)
            return &entry;
    return nullptr;
}

// Only the three numbers together name a camera; the same camera number may occur again on another
// card or channel.
SPoliceCamera* STransactionData::FindCamera(unsigned card, unsigned channel, unsigned camera)
{
    for (SPoliceCamera& entry : police)
        if (entry.card == card && entry.channel == channel && entry.camera == camera)
            return &entry;
    return nullptr;
}

// Appends to the lists already in data and overwrites only those options that are present, so it
// is meant to run once on a fresh structure.
void ParseTransactionData(const json& root, STransactionData& data)
{
    if (const auto it = root.find("transactionOptions"); it != root.end()) {
        CheckObject(*it, {"recordsPerFrame", "searchSteps", "searchStepMs"}, "transactionOptions");
        data.recordsPerFrame = it->value("recordsPerFrame", data.recordsPerFrame);
        data.searchSteps = it->value("searchSteps", data.searchSteps);
        data.searchStepMs = it->value("searchStepMs", data.searchStepMs);
        // A frame must hold at least one record. The other two options may be 0: with no
        // searchSteps a search sends no progress frames, and Search raises a pause of 0 to 1 ms.
        if (data.recordsPerFrame == 0)
            throw std::runtime_error("recordsPerFrame must be above 0");
    }
    for (const json& entry : Array(root, "registers")) {
        CheckObject(entry, {"number", "settings", "transactions"}, "a register");
        SRegisterUnit unit;
        unit.number = Number(entry, "number");
        if (entry.contains("settings"))
            unit.settings = ParseRegisterSettings(entry.at("settings"));
        unit.transactions = ParseTransactions(entry);
        data.registers.push_back(std::move(unit));
    }
    for (const json& entry : Array(root, "police")) {
        CheckObject(entry, {"card", "channel", "camera", "events"}, "a police camera");
        SPoliceCamera camera;
        camera.card = Number(entry, "card");
        camera.channel = Number(entry, "channel");
        camera.camera = Number(entry, "camera");
        for (const json& item : Array(entry, "events")) {
            CheckObject(item, {"start", "end", "triggers", "downloaded"}, "a police event");
            SPoliceEvent event;
            event.start = Time(item, "start");
            event.end = item.contains("end") ? Time(item, "end") : event.start;
            event.triggers = item.value("triggers", std::vector<uint32_t>());
            // Tested before the resize, which would otherwise cut off a ninth trigger without a
            // word.
            if (event.triggers.size() > 8)
                throw std::runtime_error("a police event has at most 8 triggers");
            // Pads with zeros to the fixed eight: 5, 7 becomes 5, 7, 0, 0, 0, 0, 0, 0.
            event.triggers.resize(8, 0);
            // An event without this key is marked by an invalid time, so code that uses the field
            // has to look at its status first.
            if (item.contains("downloaded"))
                event.downloaded = Time(item, "downloaded");
            else
                event.downloaded.SetStatus(CDateTime::invalid);
            camera.events.push_back(std::move(event));
        }
        data.police.push_back(std::move(camera));
    }
    for (const json& entry : Array(root, "accessControllers")) {
        CheckObject(entry, {"number", "settings", "cards", "transactions"}, "an access controller");
        SAccessController controller;
        controller.number = Number(entry, "number");
        if (entry.contains("settings"))
            controller.settings = ParseControllerSettings(entry.at("settings"));
        for (const json& card : Array(entry, "cards")) {
            CheckObject(card, {"number", "description"}, "a card");
            // The card number is required and must be a JSON text, which keeps leading zeros; the
            // description may be left out.
            controller.cards.push_back(
                {card.at("number").get<std::string>(), card.value("description", std::string())});
        }
        controller.transactions = ParseTransactions(entry);
        data.controllers.push_back(std::move(controller));
    }
}
