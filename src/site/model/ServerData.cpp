/*
 * Manages one unit's command clients and the records read through them. Connect builds a client
 * and stores it only once it is connected; a load then fills the records, either on the calling
 * thread or on a thread of its own while the caller keeps pumping messages. One atomic flag admits
 * a single load at a time. Reset drops the records and, unless the object is being destroyed,
 * makes empty ones bound to the current client. Replaced command clients are retired, not
 * destroyed, so that pointers to them held elsewhere do not dangle at once.
 */
#include "site/model/ServerData.h"

#include "platform/AppLog.h"
#include "platform/MessagePump.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandProcessor.h"
#include "protocol/UnitDirectory.h"
#include "site/records/AccessControlData.h"
#include "site/records/AlarmRecordData.h"
#include "site/automation/AutoDeviceData.h"
#include "site/automation/AutoPortData.h"
#include "site/records/HistoryRecordData.h"
#include "site/common/MakeOrNull.h"
#include "site/records/MotionData.h"
#include "site/records/RecordPoliceData.h"
#include "site/records/RegisterData.h"
#include "site/model/SiteClock.h"
#include "site/model/TimeData.h"
#include "site/records/TimedRecordingData.h"
#include "site/records/TriggerData.h"
#include "site/comms/UnitComms.h"

#include <algorithm>
#include <system_error>

namespace {

// A ping above this many milliseconds is tried again, up to three pings in all.
constexpr uint32_t kFastPing = 20;
// Counts the first ping too, so at most two follow it.
constexpr int kPings = 3;
// How often the starter of a load looks whether the load thread has ended.
constexpr uint32_t kLoadPollMs = 5;
// The registers whose transactions a refresh brings up to date.
constexpr int kRefreshedRegisters = 24;

// Numbers count from 1 as units and cameras do: 1 is index 0, while 0, negative numbers and
// numbers past the end give null.
template <typename Record>
Record* Entry(const std::vector<std::unique_ptr<Record>>& list, int number)
{
    if (number < 1 || static_cast<size_t>(number) > list.size())
        return nullptr;
    return list[static_cast<size_t>(number) - 1].get();
}

} // namespace

CServerData::CServerData()
{
    Reset(false);
}

CServerData::~CServerData()
{
    // A load thread works on this object until it ends.
    if (m_loadThread.joinable())
        m_loadThread.join();
    // Records go before the clients, because the register and access control records were given a
    // raw pointer to the command client.
    Reset(true);
    m_settingsProcessor.reset();
    m_processor.reset();
    m_retiredProcessors.clear();
}

// Takes ownership and keeps the client in a list that the destructor empties; null is ignored.
void CServerData::Retire(std::unique_ptr<CCommandProcessor> processor)
{
    if (processor)
        m_retiredProcessors.push_back(std::move(processor));
}

// ---- connection --------------------------------------------------------------

bool CServerData::SetComms(IUnitComms* comms)
{
    if (!comms)
        return false;
    m_comms = comms;
    return true;
}

// Returns the answer of the last ping made. Times of 35 and 15 ms stop after two pings; 35, 28 and
// 25 ms use up all three.
bool CServerData::PingUntilFast(CCommandProcessor& processor)
{
    bool answered = processor.Ping();
    for (int pings = 1; pings < kPings && processor.LastPingTime() > kFastPing; ++pings)
        answered = processor.Ping();
    return answered;
}

bool CServerData::Connect(int unitIndex, bool checkPing, bool quiet, int timeoutMultiplier)
{
    m_unitIndex = unitIndex;
    m_timeoutMultiplier = timeoutMultiplier < 1 ? 1 : timeoutMultiplier;
    m_quiet = quiet;
    m_problem.clear();
    m_logOnRefused = false;
    // The old client is retired before the new attempt, so a failed connect leaves the unit
    // without a client instead of with the previous one.
    Retire(std::move(m_processor));
    std::unique_ptr<CCommandProcessor> processor = MakeOrNull<CCommandProcessor>();
    if (!processor) {
        m_problem = "There was no memory for its connection.";
        return false;
    }
    processor->SetServerIndex(unitIndex);
    processor->SetTimeoutMultiplier(m_timeoutMultiplier);
    processor->SetCancelFlag(m_cancel);
    // Negative limits are raised to 0 first, since -1 cast to unsigned would become a huge limit.
    processor->SetLiveImageLimit(static_cast<unsigned>(std::max(m_liveImageLimit, 0)));
    processor->SetDownloadLimit(static_cast<unsigned>(std::max(m_downloadLimit, 0)));
    // Null, as without a connection manager, means that no relay client is passed on.
    CCommandProcessor* relay = m_comms ? m_comms->GetRelayClient() : nullptr;
    if (!processor->Connect(checkPing, false, quiet, relay)) {
        // The reasons must be copied now: the client that holds them is local and is destroyed on
        // return.
        m_problem = processor->LastConnectError();
        m_logOnRefused = processor->LogOnRefused();
        WriteAppLog(IUnitDirectory::DescribeUnit(unitIndex), "the connect failed: " + m_problem);
        return false;
    }
    m_processor = std::move(processor);
    // The client is already stored, so an unanswered ping returns false with m_processor still
    // set.
    return PingUntilFast(*m_processor);
}

bool CServerData::OpenSettingsProcessor()
{
    // An earlier settings client is attached to this thread and destroyed first, so
    // m_settingsProcessor is set below only if the new connect succeeds.
    if (m_settingsProcessor) {
        m_settingsProcessor->AttachToCurrentThread(false);
        m_settingsProcessor.reset();
    }
    std::unique_ptr<CCommandProcessor> processor = MakeOrNull<CCommandProcessor>();
    if (processor) {
        processor->SetServerIndex(m_unitIndex);
        processor->SetTimeoutMultiplier(m_timeoutMultiplier);
        if (processor->Connect(false, false, false, nullptr)) {
            m_settingsProcessor = std::move(processor);
            // The ping result is not used: a slow or silent ping does not undo the settings
            // connection.
            PingUntilFast(*m_settingsProcessor);
        }
    }
    if (!m_settingsProcessor)
        return false;
    // Asked once so that the unit has the camera settings ready; the answer
    // is not kept.
    std::vector<uint32_t> cameras = {1, 2, 3, 4, 5, 6};
    std::vector<uint32_t> brightness, contrast, saturation, hue, fifth;
    m_settingsProcessor->GetCameraImageSettings(1, 1, cameras, brightness, contrast, saturation, hue, fifth);
    return true;
}

void CServerData::Disconnect()
{
    if (m_processor) {
        m_processor->AttachToCurrentThread(true);
        m_processor->Disconnect();
        // The command client is retired because the records may still point to it; the settings
        // client below is destroyed directly.
        Retire(std::move(m_processor));
    }
    if (m_settingsProcessor) {
        m_settingsProcessor->AttachToCurrentThread(false);
        m_settingsProcessor.reset();
    }
}

// ---- loading -----------------------------------------------------------------------

bool CServerData::ClaimLoad()
{
    // The check and the claim are one step, so two callers cannot both
    // start a load of this unit.
    bool idle = false;
    if (!m_loading.compare_exchange_strong(idle, true))
        return false;
    // Preset to failure, so a load that ends without setting a result reports false.
    m_loadResult = false;
    // Reset before the load starts, so that a signal given during the load is not wiped out.
    m_busy.Reset();
    return true;
}

// Blocks the caller for the whole load and pumps no messages. False also means that another load
// was running.
bool CServerData::LoadOnThisThread()
{
    if (!ClaimLoad())
        return false;
    LoadData();
    return m_loadResult;
}

// Messages are handled while it waits, so a handler may call back into this object; a second load
// started that way is refused by ClaimLoad.
bool CServerData::Load()
{
    if (!ClaimLoad())
        return false;
    try {
        if (m_loadThread.joinable())
            m_loadThread.join();
        m_loadThread = std::jthread([this] { LoadData(); });
    } catch (const std::system_error&) {
        // The claim is given back when no thread could be started; otherwise m_loading would stay
        // true and later loads would be refused.
        m_busy.Set();
        m_loading = false;
        return false;
    }
    // The cleared flag ends the wait, not the event, which only shortens the pause between two
    // rounds of message handling.
    while (m_loading.load()) {
        PumpMessages();
        m_busy.Wait(kLoadPollMs);
    }
    // Joined before the result is read, so the load thread has written its last.
    m_loadThread.join();
    return m_loadResult;
}

bool CServerData::Supports(uint32_t code) const
{
    // False without a client, so callers may use m_processor once this has returned true.
    return m_processor && m_processor->GetCommandVersion(code) >= 1;
}

bool CServerData::Refresh(int maximumAgeSeconds)
{
    // Taken before the reading starts, so the age counts from the moment the data was asked for,
    // not from the end of a long refresh.
    const CDateTime now = SiteClockNow();
    // With a maximum age of 60 and a load at 10:00:00, a call at 10:00:45 returns at once and one
    // at 10:01:30 reads again. Zero or less skips this test.
    if (maximumAgeSeconds > 0 && !(m_lastLoad + maximumAgeSeconds * CDateTime::kSecond < now))
        return true;
    m_historyDates.clear();
    // Stops at the first failure and leaves m_lastLoad as it was, so the failed attempt does not
    // make the data look fresh.
    if (!LoadHistoryDates() || !LoadAlarmTimeData() || !LoadMotionData())
        return false;
    bool result = true;
    for (int n = 1; n <= kRefreshedRegisters; ++n) {
        if (!IsRegisterEnabled(n))
            continue;
        std::vector<uint32_t> positions;
        // IsRegisterEnabled has just found the record. A negative count marks the refresh as
        // failed, but the remaining registers are still updated.
        if (GetRegister(n)->UpdateTransactions(positions) < 0)
            result = false;
    }
    if (result)
        m_lastLoad = now;
    return result;
}

void CServerData::InstallAutomation(std::unique_ptr<CAutoPortData> ports, std::unique_ptr<CAutoDeviceData> devices)
{
    m_autoPorts = std::move(ports);
    m_autoDevices = std::move(devices);
    // Set even when either pointer is null; Reset clears it again.
    m_hasAutomation = true;
}

void CServerData::Reset(bool destroying)
{
    ResetCache();
    m_historyDates.clear();
    m_alarmTimeData.clear();
    m_motionData.clear();
    m_policeData.clear();
    if (m_autoPorts) {
        m_autoPorts->Clear();
        m_autoPorts.reset();
    }
    if (m_autoDevices) {
        m_autoDevices->Clear();
        m_autoDevices.reset();
    }
    m_hasAutomation = false;
    m_timedRecording.reset();
    m_historyRecording.reset();
    m_alarmRecording.reset();
    m_triggers.reset();
    // MakeOrNull may leave any of these null, which is why the getters and savers test them before
    // use.
    if (!destroying) {
        m_timedRecording = MakeOrNull<CTimedRecordingData>();
        m_historyRecording = MakeOrNull<CHistoryRecordData>();
        m_alarmRecording = MakeOrNull<CAlarmRecordData>();
        m_triggers = MakeOrNull<CTriggerData>();
    }
    m_registers.reset();
    m_accessControl.reset();
    if (!destroying) {
        m_registers = MakeOrNull<CRegisterData>(m_unitIndex);
        m_accessControl = MakeOrNull<CAccessControlData>(m_unitIndex);
        // The records receive the client current at this moment, possibly null, so they do not
        // follow a client that a later Connect puts in place.
        if (m_comms && m_registers)
            m_registers->SetComms(m_comms, m_processor.get());
        if (m_comms && m_accessControl)
            m_accessControl->SetComms(m_comms, m_processor.get());
    }
    // A date far in the past makes the next Refresh read from the unit for any ordinary maximum
    // age.
    m_lastLoad = CDateTime(1900, 1, 1, 0, 0, 0);
}

// ---- unit commands -------------------------------------------------------------------

// A unit that is not connected cannot have committed or reloaded anything.
bool CServerData::CommitToFlash()
{
    return m_processor && m_processor->CommitToFlash();
}

bool CServerData::ReloadData()
{
    return m_processor && m_processor->ReloadData();
}

bool CServerData::ResetServer()
{
    // The support test comes first because it also proves that m_processor is set.
    return Supports(0x09) && m_processor->ResetSystem(10);
}

// ---- records -----------------------------------------------------------------------------

const CServerData::CDateList* CServerData::GetHistoryDates() const
{
    // Only the first list is handed out, still owned by this object; Refresh and Reset clear it,
    // so the pointer must not be kept across them.
    return m_historyDates.empty() ? nullptr : m_historyDates.front().get();
}

CMotionData* CServerData::GetMotionData(int camera) const
{
    return Entry(m_motionData, camera);
}

CTimeData* CServerData::GetAlarmTimeData(int input) const
{
    return Entry(m_alarmTimeData, input);
}

CRecordPoliceData* CServerData::FindPoliceData(int card, int channel, int camera) const
{
    for (const std::unique_ptr<CRecordPoliceData>& record : m_policeData) {
        // A record with card, channel and camera all 0 matches any request. The first match wins,
        // so such a record hides the more specific ones behind it.
        const bool any = record->Card() == 0 && record->Channel() == 0 && record->Camera() == 0;
        if (any || (record->Card() == card && record->Channel() == channel && record->Camera() == camera))
            return record.get();
    }
    return nullptr;
}

std::shared_ptr<CIndividualRegData> CServerData::GetRegister(int n) const
{
    // Shared ownership lets a caller go on using the record after Reset has dropped the register
    // list.
    return m_registers ? m_registers->GetRegister(n) : nullptr;
}

bool CServerData::IsRegisterEnabled(int n) const
{
    const std::shared_ptr<CIndividualRegData> record = GetRegister(n);
    // A register without a record counts as disabled, which Refresh relies on to skip it.
    if (!record)
        return false;
    SRegisterSettings settings;
    record->GetSettings(settings);
    return settings.enabled;
}

std::shared_ptr<CIndividualAccContData> CServerData::GetAccessController(int n) const
{
    return m_accessControl ? m_accessControl->GetController(n) : nullptr;
}

bool CServerData::IsAccessControllerEnabled(int n) const
{
    const std::shared_ptr<CIndividualAccContData> record = GetAccessController(n);
    // No record means disabled here too, so callers need no null check of their own.
    if (!record)
        return false;
    SAccessControlSettings settings;
    record->GetSettings(settings);
    return settings.enabled;
}

bool CServerData::GetTimedRecordingData(CTimedRecordingData* copy) const
{
    if (!copy || !m_timedRecording)
        return false;
    // The caller gets a copy to edit, so changes to it do not reach the held record.
    copy->CopyFrom(*m_timedRecording);
    return true;
}

bool CServerData::GetTriggerData(CTriggerData* copy) const
{
    // False leaves the caller's object untouched, whether the target or the trigger record is
    // missing.
    if (!copy || !m_triggers)
        return false;
    copy->CopyFrom(*m_triggers);
    return true;
}

bool CServerData::SaveHistoryRecording()
{
    // The order matters: Supports must succeed before m_processor is dereferenced. A negative
    // duration is sent as 0 instead of wrapping to a huge number.
    return m_historyRecording && Supports(0x85) &&
           m_historyRecording->Send(*m_processor, static_cast<uint32_t>(std::max(0, m_captureFileDuration)));
}

bool CServerData::SaveAlarmRecording()
{
    // False covers a missing record, no connection, a unit without the command and a failed send
    // alike.
    return m_alarmRecording && Supports(kSetAlarmRecordingCommand) && m_alarmRecording->Send(*m_processor);
}
