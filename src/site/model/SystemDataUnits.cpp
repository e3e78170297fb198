// The per-unit operations of the site model: each checks the unit index and
// answers its value for a bad one, else what the unit object answers.
#include "site/model/SystemData.h"

#include "site/automation/AutoDeviceData.h"
#include "site/automation/AutoPortData.h"
#include "site/records/IndividualAccContData.h"
#include "site/records/IndividualRegData.h"

namespace {

// Runs call on the unit and converts its answer to Result, or returns bad when unit is null. The
// call ends before this function returns, so the lambdas below may capture their method's
// parameters by reference. Callers name Result explicitly: that lets a plain nullptr stand for a
// typed pointer or a shared_ptr, where deduction from the argument would give the type of nullptr
// itself.
template <typename Result, typename Call>
Result OnUnit(CServerData* unit, Result bad, Call call)
{
    // The conditional evaluates one branch alone, so call does not run and unit is not
    // dereferenced when there is no unit.
    return unit ? static_cast<Result>(call(*unit)) : bad;
}

} // namespace

// A missing unit counts as having no cards, so a loop from 0 to the count does nothing for it and
// needs no check of its own.
int CSystemData::GetCardCount(int unit) const
{
    return OnUnit<int>(Unit(unit), 0, [](CServerData& server) { return server.GetCardCount(); });
}

// Only the unit index is decided at this level. Card, channel and camera numbers go on as given,
// here and in the methods below, and the unit object decides what to answer for them.
int CSystemData::GetChannelCount(int unit, int card) const
{
    return OnUnit<int>(Unit(unit), 0, [&](CServerData& server) { return server.GetChannelCount(card); });
}

int CSystemData::GetMaxCameraCount(int unit, int card, int channel) const
{
    return OnUnit<int>(Unit(unit), 0, [&](CServerData& server) { return server.GetMaxCameraCount(card, channel); });
}

// The failure value is -1 here, unlike the 0 of GetMaxCameraCount, so a missing unit differs from
// a channel with 0 cameras. Code that sums these counts must test for -1 first: 4 cameras and one
// missing unit would add up to 3.
int CSystemData::GetCameraCount(int unit, int card, int channel) const
{
    return OnUnit<int>(Unit(unit), -1, [&](CServerData& server) { return server.GetCameraCount(card, channel); });
}

// False covers both a missing unit and a unit that answered false. The other setters that go
// through OnUnit do the same, so a caller that needs the cause must find it out separately.
bool CSystemData::SetCameraCount(int unit, int card, int channel, int count)
{
    return OnUnit<bool>(Unit(unit), false,
                        [&](CServerData& server) { return server.SetCameraCount(card, channel, count); });
}

// Quality is addressed by card and channel without a camera, as is the video mode; brightness,
// contrast, saturation and hue take a camera as well.
int CSystemData::GetQuality(int unit, int card, int channel) const
{
    return OnUnit<int>(Unit(unit), -1, [&](CServerData& server) { return server.GetQuality(card, channel); });
}

bool CSystemData::SetQuality(int unit, int card, int channel, int quality)
{
    return OnUnit<bool>(Unit(unit), false,
                        [&](CServerData& server) { return server.SetQuality(card, channel, quality); });
}

int CSystemData::GetVideoMode(int unit, int card, int channel) const
{
    return OnUnit<int>(Unit(unit), -1, [&](CServerData& server) { return server.GetVideoMode(card, channel); });
}

bool CSystemData::SetVideoMode(int unit, int card, int channel, int mode)
{
    return OnUnit<bool>(Unit(unit), false,
                        [&](CServerData& server) { return server.SetVideoMode(card, channel, mode); });
}

// Test the result for -1 before handing it to SetBrightness, for instance when settings are copied
// between units: the value of a missing source would otherwise be passed on as a brightness. The
// same holds for contrast, saturation and hue.
int CSystemData::GetBrightness(int unit, int card, int channel, int camera) const
{
    return OnUnit<int>(Unit(unit), -1,
                       [&](CServerData& server) { return server.GetBrightness(card, channel, camera); });
}

bool CSystemData::SetBrightness(int unit, int card, int channel, int camera, int value)
{
    return OnUnit<bool>(Unit(unit), false,
                        [&](CServerData& server) { return server.SetBrightness(card, channel, camera, value); });
}

int CSystemData::GetContrast(int unit, int card, int channel, int camera) const
{
    return OnUnit<int>(Unit(unit), -1, [&](CServerData& server) { return server.GetContrast(card, channel, camera); });
}

bool CSystemData::SetContrast(int unit, int card, int channel, int camera, int value)
{
    return OnUnit<bool>(Unit(unit), false,
                        [&](CServerData& server) { return server.SetContrast(card, channel, camera, value); });
}

int CSystemData::GetSaturation(int unit, int card, int channel, int camera) const
{
    return OnUnit<int>(Unit(unit), -1,
                       [&](CServerData& server) { return server.GetSaturation(card, channel, camera); });
}

bool CSystemData::SetSaturation(int unit, int card, int channel, int camera, int value)
{
    return OnUnit<bool>(Unit(unit), false,
                        [&](CServerData& server) { return server.SetSaturation(card, channel, camera, value); });
}

int CSystemData::GetHue(int unit, int card, int channel, int camera) const
{
    return OnUnit<int>(Unit(unit), -1, [&](CServerData& server) { return server.GetHue(card, channel, camera); });
}

bool CSystemData::SetHue(int unit, int card, int channel, int camera, int value)
{
    return OnUnit<bool>(Unit(unit), false,
                        [&](CServerData& server) { return server.SetHue(card, channel, camera, value); });
}

int CSystemData::GetHardwareFieldDrop(int unit, int card, int channel) const
{
    return OnUnit<int>(Unit(unit), -1, [&](CServerData& server) { return server.GetHardwareFieldDrop(card, channel); });
}

int CSystemData::GetSoftwareFieldDrop(int unit, int card, int channel) const
{
    return OnUnit<int>(Unit(unit), -1, [&](CServerData& server) { return server.GetSoftwareFieldDrop(card, channel); });
}

// Both values go to the unit in one call, though they are read by two getters. To change one
// alone, read the other first and pass it back unchanged.
bool CSystemData::SetFieldDrops(int unit, int card, int channel, int hardware, int software)
{
    return OnUnit<bool>(Unit(unit), false,
                        [&](CServerData& server) { return server.SetFieldDrops(card, channel, hardware, software); });
}

// The unit gets references to the caller's own variables. Without a unit nothing is written and
// they keep what they held, so use them only after a true result.
bool CSystemData::GetCaptureSettings(int unit, int card, int channel, int& rate, bool& timingInSeconds,
                                     int& fileDuration) const
{
    return OnUnit<bool>(Unit(unit), false, [&](CServerData& server) {
        return server.GetCaptureSettings(card, channel, rate, timingInSeconds, fileDuration);
    });
}

// The three settings travel together: a caller that changes one passes the other two again, as
// GetCaptureSettings gave them.
bool CSystemData::SetCaptureSettings(int unit, int card, int channel, int rate, bool timingInSeconds, int fileDuration)
{
    return OnUnit<bool>(Unit(unit), false, [&](CServerData& server) {
        return server.SetCaptureSettings(card, channel, rate, timingInSeconds, fileDuration);
    });
}

bool CSystemData::OpenSettingsProcessor(int unit)
{
    return OnUnit<bool>(Unit(unit), false, [](CServerData& server) { return server.OpenSettingsProcessor(); });
}

// Without a unit text is not cleared, so a reused string still holds the earlier file; go by the
// result.
bool CSystemData::GetCameraImageFile(int unit, int card, int channel, int camera, std::string& text) const
{
    return OnUnit<bool>(Unit(unit), false,
                        [&](CServerData& server) { return server.GetCameraImageFile(card, channel, camera, text); });
}

// The send flag is handed on unread, here and in the other setters that have one; this level sends
// nothing itself.
bool CSystemData::SetCameraName(int unit, int card, int channel, int camera, const std::string& text, bool send)
{
    return OnUnit<bool>(Unit(unit), false,
                        [&](CServerData& server) { return server.SetCameraName(card, channel, camera, text, send); });
}

bool CSystemData::SetCameraCaption(int unit, int card, int channel, int camera, const std::string& text, bool send)
{
    return OnUnit<bool>(Unit(unit), false, [&](CServerData& server) {
        return server.SetCameraCaption(card, channel, camera, text, send);
    });
}

// Neither list is cleared here, so with a missing unit reused vectors keep their old entries. Go
// by the result, not by whether the lists are empty.
bool CSystemData::GetTimeZoneList(int unit, std::vector<std::string>& texts, std::vector<std::string>& ids) const
{
    return OnUnit<bool>(Unit(unit), false, [&](CServerData& server) { return server.GetTimeZoneList(texts, ids); });
}

// The missing unit is decided before info is used, so nothing is written through the pointer in
// that case and the caller's structure stays as it was.
bool CSystemData::GetEthernetInfo(int unit, SEthernetInfo* info) const
{
    return OnUnit<bool>(Unit(unit), false, [&](CServerData& server) { return server.GetEthernetInfo(info); });
}

bool CSystemData::SetEthernetInfo(int unit, const SEthernetInfo* info, bool send)
{
    return OnUnit<bool>(Unit(unit), false, [&](CServerData& server) { return server.SetEthernetInfo(info, send); });
}

// A missing unit gives 0, which is also the answer of a unit whose address is 0; the result alone
// does not tell the two apart.
uint32_t CSystemData::GetGatewayAddress(int unit) const
{
    return OnUnit<uint32_t>(Unit(unit), 0u, [](CServerData& server) { return server.GetGatewayAddress(); });
}

bool CSystemData::SetGatewayAddress(int unit, uint32_t address, bool send)
{
    return OnUnit<bool>(Unit(unit), false,
                        [&](CServerData& server) { return server.SetGatewayAddress(address, send); });
}

bool CSystemData::GetModemInfo(int unit, SModemInfo* info) const
{
    return OnUnit<bool>(Unit(unit), false, [&](CServerData& server) { return server.GetModemInfo(info); });
}

bool CSystemData::SetModemInfo(int unit, const SModemInfo* info, bool send)
{
    return OnUnit<bool>(Unit(unit), false, [&](CServerData& server) { return server.SetModemInfo(info, send); });
}

// Several neighbouring parameters share a type, so a swapped pair such as viewerPort and retries
// would still compile. Keep the order the same here, in the forwarding call and at the callers.
// Without a unit all of the variables keep their old contents.
bool CSystemData::GetDialBackSettings(int unit, std::string& customer, std::string& site, bool& useModem,
                                      std::string& phone, int& viewerAddress, int& viewerPort, int& retries,
                                      std::string& userName, std::string& password, int& setUpDelay, int& comPort) const
{
    return OnUnit<bool>(Unit(unit), false, [&](CServerData& server) {
        return server.GetDialBackSettings(customer, site, useModem, phone, viewerAddress, viewerPort, retries, userName,
                                          password, setUpDelay, comPort);
    });
}

bool CSystemData::GetClockOffset(int unit, CDateTimeSpan& offset) const
{
    return OnUnit<bool>(Unit(unit), false, [&](CServerData& server) { return server.GetClockOffset(offset); });
}

// There is no success flag, unlike GetClockOffset: a missing unit gives a default-constructed
// span, which looks the same as a unit that answers such a span.
CDateTimeSpan CSystemData::GetTimeZoneOffset(int unit) const
{
    return OnUnit<CDateTimeSpan>(Unit(unit), CDateTimeSpan(),
                                 [](CServerData& server) { return server.GetTimeZoneOffset(); });
}

bool CSystemData::RefreshClockOffset(int unit)
{
    return OnUnit<bool>(Unit(unit), false, [](CServerData& server) { return server.RefreshClockOffset(); });
}

// Null without a unit, so test the result before use. It is a plain pointer and has no share in
// the object's lifetime; holding it does not keep the object alive.
CCommandProcessor* CSystemData::GetCommandProcessor(int unit)
{
    return OnUnit<CCommandProcessor*>(Unit(unit), static_cast<CCommandProcessor*>(nullptr),
                                      [](CServerData& server) { return server.GetCommandProcessor(); });
}

// The unit is reached through a const pointer here, so only its const methods can be called,
// whereas OnUnit hands the lambda a mutable reference even from a const method of the model.
// Without a unit the text is empty.
std::string CSystemData::GetUnitProblem(int unit) const
{
    const CServerData* server = Unit(unit);
    return server ? server->GetProblem() : std::string();
}

// A missing unit gives false too, so false does not prove that a log-on succeeded.
bool CSystemData::UnitRefusedLogOn(int unit) const
{
    const CServerData* server = Unit(unit);
    return server && server->LogOnRefused();
}

CHistoryRecordData* CSystemData::GetHistoryRecordData(int unit) const
{
    return OnUnit<CHistoryRecordData*>(Unit(unit), static_cast<CHistoryRecordData*>(nullptr),
                                       [](CServerData& server) { return server.GetHistoryRecordData(); });
}

CAlarmRecordData* CSystemData::GetAlarmRecordData(int unit) const
{
    return OnUnit<CAlarmRecordData*>(Unit(unit), static_cast<CAlarmRecordData*>(nullptr),
                                     [](CServerData& server) { return server.GetAlarmRecordData(); });
}

bool CSystemData::SaveHistoryRecording(int unit)
{
    return OnUnit<bool>(Unit(unit), false, [](CServerData& server) { return server.SaveHistoryRecording(); });
}

bool CSystemData::SaveAlarmRecording(int unit)
{
    return OnUnit<bool>(Unit(unit), false, [](CServerData& server) { return server.SaveAlarmRecording(); });
}

// The caller supplies the object and the unit gets its address, in contrast to
// GetHistoryRecordData and GetAlarmRecordData, which return a pointer obtained from the unit.
// Without a unit the caller's object is left alone.
bool CSystemData::GetTimedRecordingData(int unit, CTimedRecordingData* copy) const
{
    return OnUnit<bool>(Unit(unit), false, [&](CServerData& server) { return server.GetTimedRecordingData(copy); });
}

bool CSystemData::GetTriggerData(int unit, CTriggerData* copy) const
{
    return OnUnit<bool>(Unit(unit), false, [&](CServerData& server) { return server.GetTriggerData(copy); });
}

CAutoPortData* CSystemData::GetAutoPortData(int unit) const
{
    return OnUnit<CAutoPortData*>(Unit(unit), static_cast<CAutoPortData*>(nullptr),
                                  [](CServerData& server) { return server.GetAutoPortData(); });
}

CAutoDeviceData* CSystemData::GetAutoDeviceData(int unit) const
{
    return OnUnit<CAutoDeviceData*>(Unit(unit), static_cast<CAutoDeviceData*>(nullptr),
                                    [](CServerData& server) { return server.GetAutoDeviceData(); });
}

// Takes ownership of both objects in every case. For a missing unit they are not handed back: they
// are destroyed with the parameters, and the caller's pointers are already empty, so a retry needs
// new objects.
bool CSystemData::InstallAutomation(int unit, std::unique_ptr<CAutoPortData> ports,
                                    std::unique_ptr<CAutoDeviceData> devices)
{
    CServerData* server = Unit(unit);
    if (!server)
        return false;
    server->InstallAutomation(std::move(ports), std::move(devices));
    // Nothing the unit did is looked at, so true says only that there was a unit to take the
    // objects.
    return true;
}

bool CSystemData::HasAutomation(int unit) const
{
    return OnUnit<bool>(Unit(unit), false, [](CServerData& server) { return server.HasAutomation(); });
}

bool CSystemData::ReloadSystemInfo(int unit)
{
    return OnUnit<bool>(Unit(unit), false, [](CServerData& server) { return server.ReloadSystemInfo(); });
}

// As with the cards, 0 for a missing unit makes a loop over its inputs end at once.
int CSystemData::GetInputCount(int unit, int card) const
{
    return OnUnit<int>(Unit(unit), 0, [&](CServerData& server) { return server.GetInputCount(card); });
}

// False means either a disabled input or no unit.
bool CSystemData::IsInputEnabled(int unit, int card, int input) const
{
    return OnUnit<bool>(Unit(unit), false, [&](CServerData& server) { return server.IsInputEnabled(card, input); });
}

bool CSystemData::GetInputName(int unit, int card, int input, std::string& text) const
{
    return OnUnit<bool>(Unit(unit), false, [&](CServerData& server) { return server.GetInputName(card, input, text); });
}

// The camera number alone selects the data, without the card and channel that FindPoliceData needs
// beside it.
CMotionData* CSystemData::GetMotionData(int unit, int camera) const
{
    return OnUnit<CMotionData*>(Unit(unit), nullptr, [&](CServerData& server) { return server.GetMotionData(camera); });
}

CTimeData* CSystemData::GetAlarmTimeData(int unit, int input) const
{
    return OnUnit<CTimeData*>(Unit(unit), nullptr, [&](CServerData& server) { return server.GetAlarmTimeData(input); });
}

CRecordPoliceData* CSystemData::FindPoliceData(int unit, int card, int channel, int camera) const
{
    return OnUnit<CRecordPoliceData*>(
        Unit(unit), nullptr, [&](CServerData& server) { return server.FindPoliceData(card, channel, camera); });
}

// The caller gets a shared_ptr of its own, which keeps the object alive for as long as it is held,
// unlike the plain pointers other getters return. It is empty without a unit. GetAccessController
// works the same way.
std::shared_ptr<CIndividualRegData> CSystemData::GetRegister(int unit, int n) const
{
    return OnUnit<std::shared_ptr<CIndividualRegData>>(Unit(unit), nullptr,
                                                       [&](CServerData& server) { return server.GetRegister(n); });
}

bool CSystemData::IsRegisterEnabled(int unit, int n) const
{
    return OnUnit<bool>(Unit(unit), false, [&](CServerData& server) { return server.IsRegisterEnabled(n); });
}

std::shared_ptr<CIndividualAccContData> CSystemData::GetAccessController(int unit, int n) const
{
    return OnUnit<std::shared_ptr<CIndividualAccContData>>(
        Unit(unit), nullptr, [&](CServerData& server) { return server.GetAccessController(n); });
}

bool CSystemData::IsAccessControllerEnabled(int unit, int n) const
{
    return OnUnit<bool>(Unit(unit), false, [&](CServerData& server) { return server.IsAccessControllerEnabled(n); });
}

// The system information members, read directly.
int CSystemData::GetSystemType(int unit) const
{
    return OnUnit<int>(Unit(unit), 0, [](CServerData& server) { return server.GetSystemInfo().systemType; });
}

// A missing unit gives 0, the same as a unit whose field holds 0, here and in the other numeric
// members read this way.
int CSystemData::GetSubSystemType(int unit) const
{
    return OnUnit<int>(Unit(unit), 0, [](CServerData& server) { return server.GetSystemInfo().subSystemType; });
}

// Not const, unlike the getters around it, so it cannot be called through a const CSystemData.
int CSystemData::GetSystemMode(int unit)
{
    return OnUnit<int>(Unit(unit), 0, [](CServerData& server) { return server.GetSystemInfo().mode; });
}

int CSystemData::GetRegisterCount(int unit) const
{
    return OnUnit<int>(Unit(unit), 0, [](CServerData& server) { return server.GetSystemInfo().registerCount; });
}

int CSystemData::GetAccessControllerCount(int unit) const
{
    return OnUnit<int>(Unit(unit), 0, [](CServerData& server) { return server.GetSystemInfo().accessControllerCount; });
}

// Only an osType of 2 gives true. Any other type and a missing unit both give false, so false does
// not show that another system was reported.
bool CSystemData::IsWindowsCE(int unit) const
{
    return OnUnit<bool>(Unit(unit), false, [](CServerData& server) { return server.GetSystemInfo().osType == 2; });
}

// Nothing tells the caller that the unit was missing: the five variables then keep their values,
// so set them to something recognisable before the call.
void CSystemData::GetSystemVersion(int unit, int& major, int& minor, int& build, CDateTime& packageDate,
                                   CDateTime& updateTime) const
{
    if (CServerData* server = Unit(unit))
        server->GetSystemVersion(major, minor, build, packageDate, updateTime);
}

// Like GetSystemVersion, this leaves version unchanged and gives no sign when there is no unit.
void CSystemData::GetOSVersion(int unit, CServerData::COSVersion& version) const
{
    if (CServerData* server = Unit(unit))
        server->GetOSVersion(version);
}

// The second argument has no influence: each value gives the same list for a unit. The result is
// null without a unit, so test it before walking the dates.
const CServerData::CDateList* CSystemData::GetHistoryDates(int unit, int /*unused*/) const
{
    CServerData* server = Unit(unit);
    return server ? server->GetHistoryDates() : nullptr;
}

bool CSystemData::GetTimeZone(int unit, std::string& name) const
{
    // Cleared before the lookup, so a missing unit leaves an empty name and not the zone of a unit
    // asked earlier with the same string.
    name.clear();
    CServerData* server = Unit(unit);
    return server && server->GetTimeZone(name);
}

// Sets the zone of one unit, or of all units when the index is -1. Only -1 has this meaning; other
// negative indexes go through Unit like an ordinary one.
bool CSystemData::SetTimeZone(int unit, const std::string& name)
{
    if (unit != -1) {
        CServerData* server = Unit(unit);
        return server && server->SetTimeZone(name);
    }
    bool any = false;
    // A refusal does not end the loop, so each remaining unit still gets the new zone; empty
    // entries are skipped. With three entries where the first refuses, the second is empty and the
    // third accepts, the answer is true. It is false only when no unit accepted, which includes a
    // site without units.
    for (const std::unique_ptr<CServerData>& server : m_units)
        if (server && server->SetTimeZone(name))
            any = true;
    return any;
}

void CSystemData::GetVideoOutSettings(int unit, bool& cycling, int& dwell, int& camera) const
{
    // The method has no result, so the defaults are set first: without a unit the caller reads
    // false, 0 and 0 instead of leftovers.
    cycling = false;
    dwell = 0;
    camera = 0;
    if (CServerData* server = Unit(unit))
        server->GetVideoOutSettings(cycling, dwell, camera);
}
