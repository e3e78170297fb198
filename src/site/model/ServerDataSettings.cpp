// The settings cache of a unit: what the load read, handed out by the
// getters, and the setters that send a value to the unit and keep it once
// the unit has taken it.
#include "site/model/ServerData.h"

#include "protocol/CommandProcessor.h"
#include "site/comms/UnitComms.h"
#include "site/model/UnitTimeZone.h"

#include <cstdio>

namespace {

// What the brightness, contrast, saturation and hue getters return for a camera outside the ranges
// of the unit.
constexpr int kDefaultCameraValue = 128;
// What GetQuality returns for a card or channel outside the unit's counts.
constexpr int kDefaultQuality = 45;

// The number of entries of [i][j] of a table, 0 when absent.
int EntryCount(const CNumberTable3& table, int i, int j)
{
    // These tables hold number i at index i - 1, unlike the channel counts and the input lists,
    // which use the number itself as the index. Either level may have an empty slot, so both are
    // tested before they are followed.
    if (i < 1 || j < 1 || static_cast<size_t>(i) > table.size() || !table[static_cast<size_t>(i) - 1])
        return 0;
    const CNumberTable2& middle = *table[static_cast<size_t>(i) - 1];
    if (static_cast<size_t>(j) > middle.size() || !middle[static_cast<size_t>(j) - 1])
        return 0;
    return static_cast<int>(middle[static_cast<size_t>(j) - 1]->size());
}

int ValueOr(const CNumberTable2& table, int i, int j)
{
    // The result of the lookup is ignored, so this 0 is what the caller gets when the lookup
    // writes nothing. A caller cannot tell a missing entry from a stored 0.
    int value = 0;
    GetTableValue2(table, i, j, value);
    return value;
}

// The tables own their inner levels through unique_ptr and cannot be copied by assignment. This
// builds new inner lists, so changing the copy leaves the cache untouched.
CStringTable3 CopyTable(const CStringTable3& table)
{
    CStringTable3 copy;
    for (const std::unique_ptr<CStringTable2>& middle : table) {
        // An empty slot is copied as an empty slot, because the position is the card or channel
        // number and skipping one would shift those behind it.
        copy.emplace_back();
        if (!middle)
            continue;
        copy.back() = std::make_unique<CStringTable2>();
        for (const std::unique_ptr<CStringList>& list : *middle)
            copy.back()->push_back(list ? std::make_unique<CStringList>(*list) : nullptr);
    }
    return copy;
}

} // namespace

// Puts the cache back to the state of a new object. The numbers repeat the initial values in the
// class, so a default changed in one place must be changed in the other too.
void CServerData::ResetCache()
{
    for (CNumberTable3* table : {&m_brightness, &m_contrast, &m_saturation, &m_hue})
        table->clear();
    for (CNumberTable2* table : {&m_quality, &m_cameraCount, &m_videoMode, &m_hardwareFieldDrop, &m_softwareFieldDrop,
                                 &m_captureRate, &m_captureTiming})
        table->clear();
    for (CStringTable3* table : {&m_captions, &m_names, &m_imageFiles})
        table->clear();
    m_transmitSize = 0;
    m_gateway = 0;
    m_timeZoneName.clear();
    m_ethernet.Clear();
    m_modems.Clear();
    m_videoOutCycling = true;
    m_videoOutDwell = 3;
    m_videoOutCamera = 1;
    // A fresh record brings back the defaults given in the struct, such as viewer port 5100 and
    // COM port 1.
    m_dialBack = SDialBack();
    m_timeZoneOffset = CDateTimeSpan(0, 10, 0, 0);
    m_captureFileDuration = 15;
    m_clockOffset = CDateTimeSpan();
    m_clockKnown = false;
    m_systemInfo.Clear();
    // Has to follow the Clear above, which works on the same record. LoadSystemInfo carries this 6
    // over for units that send no register count.
    m_systemInfo.registerCount = 6;
    m_zoneIds.clear();
    m_zoneBiases.clear();
    DeleteInputOutputLists(m_inputs);
    DeleteInputOutputLists(m_outputs);
}

// ---- counts and ranges -------------------------------------------------------------

int CServerData::GetChannelCount(int card) const
{
    const std::vector<uint32_t>& channels = m_systemInfo.channelCounts;
    // The card is the index itself and slot 0 is passed over, so a vector of three entries answers
    // for cards 1 and 2.
    if (card < 1 || static_cast<size_t>(card) >= channels.size())
        return 0;
    return static_cast<int>(channels[static_cast<size_t>(card)]);
}

int CServerData::GetMaxCameraCount(int card, int channel) const
{
    // Counts the brightness entries the load stored, not the cameras the unit reports. A channel
    // that reports two cameras but got six brightness values gives 6 here and 2 from
    // GetCameraCount.
    return EntryCount(m_brightness, card, channel);
}

int CServerData::GetCameraCount(int card, int channel) const
{
    return ValueOr(m_cameraCount, card, channel);
}

bool CServerData::InRange(int card, int channel) const
{
    // Both limits come from the system information, so nothing is in range until that has been
    // loaded.
    return card >= 1 && card <= GetCardCount() && channel >= 1 && channel <= GetChannelCount(card);
}

bool CServerData::InRange(int card, int channel, int camera) const
{
    // The camera limit follows the size of the brightness table, so whatever adds an entry there
    // also widens what the setters accept.
    return InRange(card, channel) && camera >= 1 && camera <= GetMaxCameraCount(card, channel);
}

// The pointer stays owned by the unit and is null when neither client exists, so callers test it.
// The camera values and the quality go this way, while the other image setters use the main client
// directly.
CCommandProcessor* CServerData::SettingsClient() const
{
    return m_settingsProcessor ? m_settingsProcessor.get() : m_processor.get();
}

// ---- image settings ------------------------------------------------------------------------

namespace {
int CameraValue(const CNumberTable3& table, bool inRange, int card, int channel, int camera)
{
    // The default stands when the camera is out of range, as the table is then not looked at, and
    // also when the lookup writes no value.
    int value = kDefaultCameraValue;
    if (inRange)
        GetTableValue3(table, card, channel, camera, value);
    return value;
}
} // namespace

int CServerData::GetBrightness(int card, int channel, int camera) const
{
    return CameraValue(m_brightness, InRange(card, channel, camera), card, channel, camera);
}

int CServerData::GetContrast(int card, int channel, int camera) const
{
    return CameraValue(m_contrast, InRange(card, channel, camera), card, channel, camera);
}

int CServerData::GetSaturation(int card, int channel, int camera) const
{
    return CameraValue(m_saturation, InRange(card, channel, camera), card, channel, camera);
}

int CServerData::GetHue(int card, int channel, int camera) const
{
    return CameraValue(m_hue, InRange(card, channel, camera), card, channel, camera);
}

// Sends first and caches second, so a value the unit refused does not show up in the getters. The
// selector and the table must belong to the same setting, or the value sent would be cached under
// another one.
bool CServerData::SetCameraValue(CNumberTable3& table, uint32_t selector, int card, int channel, int camera, int value,
                                 bool cgiFallback)
{
    CCommandProcessor* client = SettingsClient();
    const bool inRange = InRange(card, channel, camera);
    bool sent = false;
    if (inRange && client) {
        sent = client->SetCameraImageSetting(card, channel, camera, selector, value);
    } else if (cgiFallback) {
        // The fixed text takes 31 characters and an int at most 11, so with the closing zero 43 of
        // the 64 bytes can be used.
        char object[64];
        // The request carries the value but no card, channel or camera.
        std::snprintf(object, sizeof object, "/cgi-bin/modreg.cgi?brightness=%d", value);
        sent = SendCommand(object);
    }
    // Only a camera of the unit's ranges is kept: another entry would widen them.
    if (sent && inRange)
        SetTableValue3(table, card, channel, camera, static_cast<uint32_t>(value), 0);
    // True means that the value was sent. After the CGI route for a camera out of range, nothing
    // was cached and the getter still returns its default.
    return sent;
}

// The one camera setter that may fall back to the CGI request. The other three return false when
// the camera is out of range or there is no client.
bool CServerData::SetBrightness(int card, int channel, int camera, int value)
{
    return SetCameraValue(m_brightness, 0x01, card, channel, camera, value, true);
}

bool CServerData::SetContrast(int card, int channel, int camera, int value)
{
    return SetCameraValue(m_contrast, 0x02, card, channel, camera, value, false);
}

bool CServerData::SetSaturation(int card, int channel, int camera, int value)
{
    return SetCameraValue(m_saturation, 0x04, card, channel, camera, value, false);
}

bool CServerData::SetHue(int card, int channel, int camera, int value)
{
    return SetCameraValue(m_hue, 0x08, card, channel, camera, value, false);
}

int CServerData::GetQuality(int card, int channel) const
{
    return InRange(card, channel) ? ValueOr(m_quality, card, channel) : kDefaultQuality;
}

bool CServerData::SetQuality(int card, int channel, int quality)
{
    CCommandProcessor* client = SettingsClient();
    // The tests run from left to right, so a channel out of range or a missing client ends the
    // call before anything is sent.
    if (!InRange(card, channel) || !client || !client->SetImageSetting(card, channel, 0x10, quality))
        return false;
    SetTableValue2(m_quality, card, channel, static_cast<uint32_t>(quality), 0);
    return true;
}

int CServerData::GetVideoMode(int card, int channel) const
{
    // There is no range check and no special default here, so an unknown channel reads as 0.
    return ValueOr(m_videoMode, card, channel);
}

bool CServerData::SetVideoMode(int card, int channel, int mode)
{
    // Only numbers below 1 are refused here. The channel is not compared with the counts of the
    // unit, so the unit's answer decides.
    if (!m_processor || card < 1 || channel < 1 || !m_processor->SetImageSetting(card, channel, 0x200, mode))
        return false;
    SetTableValue2(m_videoMode, card, channel, static_cast<uint32_t>(mode), 0);
    return true;
}

int CServerData::GetHardwareFieldDrop(int card, int channel) const
{
    return ValueOr(m_hardwareFieldDrop, card, channel);
}

int CServerData::GetSoftwareFieldDrop(int card, int channel) const
{
    return ValueOr(m_softwareFieldDrop, card, channel);
}

// The two drops travel in separate exchanges and are cached one by one. If the unit takes the
// hardware value and refuses the software value, the call returns false with the new hardware drop
// and the old software drop in the cache, which matches the unit.
bool CServerData::SetFieldDrops(int card, int channel, int hardware, int software)
{
    if (!m_processor || !m_processor->SetImageSetting(card, channel, 0x80, hardware))
        return false;
    SetTableValue2(m_hardwareFieldDrop, card, channel, static_cast<uint32_t>(hardware), 0);
    if (!m_processor->SetImageSetting(card, channel, 0x100, software))
        return false;
    SetTableValue2(m_softwareFieldDrop, card, channel, static_cast<uint32_t>(software), 0);
    return true;
}

bool CServerData::SetTransmitSize(int level)
{
    // The size is one value for the whole unit, so it is sent under card 1 and channel 1.
    if (!m_processor || !m_processor->SetImageSetting(1, 1, 0x20, level))
        return false;
    m_transmitSize = level;
    return true;
}

bool CServerData::SetCameraCount(int card, int channel, int count)
{
    if (!m_processor || !m_processor->SetImageSetting(card, channel, 0x40, count))
        return false;
    // Changes what GetCameraCount returns. The range check for cameras does not move with it,
    // since that counts brightness entries.
    SetTableValue2(m_cameraCount, card, channel, static_cast<uint32_t>(count), 0);
    return true;
}

bool CServerData::GetCaptureSettings(int card, int channel, int& rate, bool& timingInSeconds, int& fileDuration) const
{
    // Rate and timing belong to the channel, while the file duration is one value for the unit. An
    // unknown channel gives rate 0 and timing false, and the call still returns true.
    rate = ValueOr(m_captureRate, card, channel);
    timingInSeconds = ValueOr(m_captureTiming, card, channel) != 0;
    fileDuration = m_captureFileDuration;
    return true;
}

bool CServerData::SetCaptureSettings(int card, int channel, int rate, bool timingInSeconds, int fileDuration)
{
    if (!InRange(card, channel))
        return false;
    // The file duration goes to the unit with the history-recording schedule.
    m_captureFileDuration = fileDuration;
    // The duration above is already stored at this point and stays when an exchange below fails.
    // The rate is cached before the timing is sent, so a refused timing leaves the new rate in
    // place.
    if (!m_processor || !m_processor->SetImageSetting(card, channel, 0x1000, rate))
        return false;
    SetTableValue2(m_captureRate, card, channel, static_cast<uint32_t>(rate), 0);
    if (!m_processor->SetImageSetting(card, channel, 0x800, timingInSeconds ? 1 : 0))
        return false;
    SetTableValue2(m_captureTiming, card, channel, timingInSeconds ? 1u : 0u, 0);
    return true;
}

bool CServerData::SendCommand(const std::string& cgiObject)
{
    // Goes through the comms object and the unit index, so it does not depend on either command
    // client.
    return m_comms && m_comms->SendCgiRequest(m_unitIndex, cgiObject);
}

// ---- names --------------------------------------------------------------------------------------

namespace {
bool NameEntry(const CStringTable3& table, bool known, int card, int channel, int camera, std::string& text)
{
    // Cleared first, so a caller that ignores the result gets an empty text and not the name of
    // the camera it asked for before.
    text.clear();
    return known && GetTableString3(table, card, channel, camera, text);
}
} // namespace

bool CServerData::GetCameraName(int card, int channel, int camera, std::string& text) const
{
    return NameEntry(m_names, Supports(0x14), card, channel, camera, text);
}

bool CServerData::GetCameraNameByNumber(int number, std::string& text) const
{
    // The digits are card, channel and camera, with the card taking whatever is left in front:
    // 1234 gives card 12, channel 3 and camera 4, and 111 gives card 1, channel 1 and camera 1.
    return GetCameraName(number / 100, number % 100 / 10, number % 10, text);
}

bool CServerData::GetCameraCaption(int card, int channel, int camera, std::string& text) const
{
    return NameEntry(m_captions, Supports(0x14), card, channel, camera, text);
}

bool CServerData::GetCameraImageFile(int card, int channel, int camera, std::string& text) const
{
    return NameEntry(m_imageFiles, Supports(0x14), card, channel, camera, text);
}

// Works in two ways. Without send it changes the cached table alone, for a later call to deliver.
// With send it delivers the names and captions of the whole unit in one exchange, including
// entries stored earlier without sending.
bool CServerData::SetCameraText(CStringTable3& table, int card, int channel, int camera, const std::string& text,
                                bool send)
{
    const bool inRange = InRange(card, channel, camera);
    if (!send) {
        if (inRange)
            SetTableString3(table, card, channel, camera, text);
        // Nothing can be stored for a camera out of range, so that is a failure here, while the
        // sending path below does not treat it as one.
        return inRange;
    }
    if (!m_processor)
        return false;
    // The tables as they would be, sent whole; kept only once the unit took them.
    CStringTable3 changed = CopyTable(table);
    if (inRange)
        SetTableString3(changed, card, channel, camera, text);
    // The table is recognised by its address, so callers must pass the member itself and not a
    // copy. The exchange takes both tables, and the one not being changed goes along as it is
    // cached.
    const bool names = &table == &m_names;
    if (!m_processor->SetCameraNames(true, 0, 0, 0, names ? changed : m_names, names ? m_captions : changed))
        return false;
    // Until this line the cache is untouched, so a refused exchange leaves the old texts readable.
    table = std::move(changed);
    // Sent: the unit took the tables, also when no camera was named (the
    // configuration page sends what it stored before that way).
    return true;
}

bool CServerData::SetCameraName(int card, int channel, int camera, const std::string& text, bool send)
{
    return SetCameraText(m_names, card, channel, camera, text, send);
}

bool CServerData::SetCameraCaption(int card, int channel, int camera, const std::string& text, bool send)
{
    return SetCameraText(m_captions, card, channel, camera, text, send);
}

// ---- configuration -----------------------------------------------------------------------------------

bool CServerData::GetTimeZone(std::string& name) const
{
    name = m_timeZoneName;
    return true;
}

bool CServerData::SetTimeZone(const std::string& name)
{
    // The name is cached only after the unit has taken it, so GetTimeZone does not report a zone
    // that was refused.
    if (!m_comms || !m_processor || !m_processor->SetTimeZone(name))
        return false;
    m_timeZoneName = name;
    return true;
}

bool CServerData::GetTimeZoneList(std::vector<std::string>& texts, std::vector<std::string>& ids) const
{
    texts.clear();
    ids.clear();
    std::vector<int32_t> biases;
    for (size_t i = 0; i < m_zoneIds.size(); ++i) {
        // The two lists come from the unit separately, and an id without a bias counts as 0.
        const int32_t bias = i < m_zoneBiases.size() ? m_zoneBiases[i] : 0;
        // The position is worked out from the entries placed so far, so the biases are kept in a
        // third list that grows in step with the other two. Inserting into one list at another
        // position would pair texts with the wrong ids.
        const size_t at = ZoneInsertPosition(biases, ids, bias, m_zoneIds[i]);
        texts.insert(texts.begin() + static_cast<std::ptrdiff_t>(at), FormatZoneText(m_zoneIds[i], bias));
        ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(at), m_zoneIds[i]);
        biases.insert(biases.begin() + static_cast<std::ptrdiff_t>(at), bias);
    }
    return !m_zoneIds.empty();
}

bool CServerData::GetEthernetInfo(SEthernetInfo* info) const
{
    // A null target is refused and nothing is copied.
    if (!info)
        return false;
    *info = m_ethernet;
    return true;
}

bool CServerData::GetModemInfo(SModemInfo* info) const
{
    if (!info)
        return false;
    *info = m_modems;
    return true;
}

bool CServerData::SendComms(const SEthernetInfo& ethernet, uint32_t gateway, const SModemInfo& modems)
{
    // Ethernet, gateway and modem settings travel together in one command. A setter that changes
    // one of them must therefore pass the other two from the cache, or the unit would receive
    // wrong values for them.
    return m_processor && m_processor->SetCommsConfig(ethernet, gateway, modems);
}

bool CServerData::SetEthernetInfo(const SEthernetInfo* info, bool send)
{
    // With send false the record is only cached and goes out with the next setter that sends.
    // Storing the Ethernet settings and the gateway that way and then calling SetModemInfo with
    // send true delivers the three together.
    if (!info || (send && !SendComms(*info, m_gateway, m_modems)))
        return false;
    m_ethernet = *info;
    return true;
}

bool CServerData::SetModemInfo(const SModemInfo* info, bool send)
{
    // The new modem record is passed directly and not through the member, so the cache keeps the
    // old one when the unit refuses.
    if (!info || (send && !SendComms(m_ethernet, m_gateway, *info)))
        return false;
    m_modems = *info;
    return true;
}

bool CServerData::SetGatewayAddress(uint32_t address, bool send)
{
    // Any address is accepted, zero included, as there is no check before it is sent or stored.
    if (send && !SendComms(m_ethernet, address, m_modems))
        return false;
    m_gateway = address;
    return true;
}

bool CServerData::GetVideoOutSettings(bool& cycling, int& dwell, int& camera) const
{
    cycling = m_videoOutCycling;
    dwell = m_videoOutDwell;
    camera = m_videoOutCamera;
    return true;
}

bool CServerData::GetDialBackSettings(std::string& customer, std::string& site, bool& useModem, std::string& phone,
                                      int& viewerAddress, int& viewerPort, int& retries, std::string& userName,
                                      std::string& password, int& setUpDelay, int& comPort) const
{
    customer = m_dialBack.customer;
    site = m_dialBack.site;
    useModem = m_dialBack.useModem;
    phone = m_dialBack.phone;
    viewerAddress = m_dialBack.viewerAddress;
    viewerPort = m_dialBack.viewerPort;
    retries = m_dialBack.retries;
    userName = m_dialBack.userName;
    password = m_dialBack.password;
    setUpDelay = m_dialBack.setUpDelay;
    comPort = m_dialBack.comPort;
    return true;
}

// ---- clock and system --------------------------------------------------------------------------------------

bool CServerData::GetClockOffset(CDateTimeSpan& offset) const
{
    // A failed RefreshClockOffset leaves the old span in the member, so the flag decides and the
    // stale value is not handed out.
    offset = m_clockKnown ? m_clockOffset : CDateTimeSpan();
    return m_clockKnown;
}

void CServerData::GetSystemVersion(int& major, int& minor, int& build, CDateTime& packageDate,
                                   CDateTime& updateTime) const
{
    major = static_cast<int>(m_systemInfo.softwareMajor);
    minor = static_cast<int>(m_systemInfo.softwareMinor);
    build = static_cast<int>(m_systemInfo.softwareBuild);
    packageDate = m_systemInfo.packageDate;
    updateTime = m_systemInfo.updateTime;
}

void CServerData::GetOSVersion(COSVersion& version) const
{
    version = {static_cast<int>(m_systemInfo.osType), static_cast<int>(m_systemInfo.osMajor),
               static_cast<int>(m_systemInfo.osMinor), static_cast<int>(m_systemInfo.osBuild),
               static_cast<int>(m_systemInfo.osExtra)};
}

// ---- inputs -----------------------------------------------------------------------------------------------------

namespace {
const SInput* FindInput(const CInputLists& lists, int card, int input)
{
    // Card and input numbers are the indexes themselves and slot 0 is refused. A list of nine
    // entries therefore answers for inputs 1 to 8.
    if (card < 1 || static_cast<size_t>(card) >= lists.size() || !lists[static_cast<size_t>(card)])
        return nullptr;
    const CInputList& list = *lists[static_cast<size_t>(card)];
    if (input < 1 || static_cast<size_t>(input) >= list.size())
        return nullptr;
    // The slot may be empty even within the range, so callers have to test for null. The record
    // stays owned by the list and is gone after the next reset or load of the inputs.
    return list[static_cast<size_t>(input)].get();
}
} // namespace

int CServerData::GetInputCount(int card) const
{
    if (card < 1 || static_cast<size_t>(card) >= m_inputs.size() || !m_inputs[static_cast<size_t>(card)])
        return 0;
    return static_cast<int>(m_inputs[static_cast<size_t>(card)]->size());
}

bool CServerData::IsInputEnabled(int card, int input) const
{
    const SInput* record = FindInput(m_inputs, card, input);
    // An input that does not exist reads as disabled.
    return record && record->enabled;
}

bool CServerData::GetInputName(int card, int input, std::string& text) const
{
    text.clear();
    const SInput* record = FindInput(m_inputs, card, input);
    // An unknown input returns false with an empty text, while an input that exists but has no
    // name returns true with one.
    if (!record)
        return false;
    text = record->name;
    return true;
}
