// The load thread of a unit and the steps that fill the settings cache and
// the records, in the order the load runs them.
#include "site/model/ServerData.h"

#include "protocol/CommandCodes.h"
#include "protocol/CommandProcessor.h"
#include "protocol/ImageSettings.h"
#include "protocol/UnitDirectory.h"
#include "protocol/UserWarning.h"
#include "site/records/AccessControlData.h"
#include "site/records/AlarmRecordData.h"
#include "site/records/HistoryRecordData.h"
#include "site/common/MakeOrNull.h"
#include "site/records/MotionData.h"
#include "site/records/RecordPoliceData.h"
#include "site/records/RegisterData.h"
#include "site/model/SiteClock.h"
#include "site/model/TimeData.h"
#include "site/records/TriggerData.h"
#include "site/model/UnitTimeZone.h"

#include <algorithm>

namespace {

constexpr char kVersionMessage[] =
    "Please update the KelmView software before attempting to connect to this site.\r\n\r\nThe remote Command "
    "Processor is newer than this software can communicate with.";
// A unit that lacks commands this program needs gets no advice to update
// this program, which would not help.
constexpr char kOldUnitMessage[] =
    "Please update the unit's software before attempting to connect to this site.\r\n\r\nThe remote Command "
    "Processor is older than this software can communicate with.";
// Each exchange makes its own kCommandAttempts attempts (the protocol's);
// a channel whose settings do not come after this many exchanges fails the
// step instead of holding the load thread for ever.
constexpr int kChannelSettingsTries = 3;
// Access controllers are loaded by this fixed count, whatever the unit reports.
constexpr int kAccessControllers = 6;
// A camera code holds the card in two decimal digits and the channel in one;
// a unit that answers for more is not walked further.
constexpr int kMostCards = 99;
constexpr int kMostChannels = 9;

} // namespace

// Runs the steps on whichever thread claimed the unit and turns their outcome into m_loadResult,
// m_problem and m_lastLoad. The first step that returns false ends the load, so later records stay
// unread. A step that can do without its data has to return true, as LoadUnitTime does.
void CServerData::LoadData()
{
    using Step = bool (CServerData::*)();
    // The text of what is placed between "its" and "did not come", so a new entry must read well
    // in that sentence.
    struct SStep {
        Step step;
        const char* what; // what the step loads, for the reason of a failure
    };
    // The order carries dependencies. System information gives the card, channel and register
    // counts that later steps loop over. Camera settings give the camera counts that
    // LoadPoliceData walks, and LoadAlarmRecording loads the triggers whose input count sizes the
    // lists of LoadAlarmTimeData.
    static constexpr SStep kSteps[] = {
        {&CServerData::LoadSystemInfo, "system information"},
        {&CServerData::LoadCameraSettings, "camera settings"},
        {&CServerData::LoadHistoryDates, "history dates"},
        {&CServerData::LoadPoliceData, "police event days"},
        {&CServerData::LoadAlarmRecording, "alarm recording"},
        {&CServerData::LoadAlarmTimeData, "alarm days"},
        {&CServerData::LoadNames, "camera names"},
        {&CServerData::LoadConfiguration, "network configuration"},
        {&CServerData::LoadHistoryRecording, "history recording"},
        {&CServerData::LoadUnitTime, "clock"},
        {&CServerData::LoadRegisters, "registers"},
        {&CServerData::LoadMotionData, "motion days"},
        {&CServerData::LoadAccessControl, "access control"},
        {&CServerData::LoadInputsOutputs, "inputs and outputs"},
    };
    Reset(false);
    // A unit without a client keeps the reason its connect gave.
    if (m_processor)
        m_problem.clear();
    bool result = false;
    // Without a client the check is skipped and the steps decide. None of the reasons below is
    // then written, since each needs a client or a text taken from one, so the reason of the
    // failed connect survives.
    const CCommandProcessor::ECompatibility compatibility =
        m_processor ? m_processor->CheckCompatibility() : CCommandProcessor::ECompatibility::Compatible;
    if (compatibility != CCommandProcessor::ECompatibility::Compatible) {
        const bool newer = compatibility == CCommandProcessor::ECompatibility::UnitTooNew;
        m_problem = newer ? "Its software is newer than this program can communicate with."
                          : "Its software is too old for this program.";
        if (!m_quiet)
            ShowWarning(std::string(newer ? kVersionMessage : kOldUnitMessage) + "\r\n\r\n" +
                        IUnitDirectory::DescribeUnit(m_unitIndex) + ".");
    } else {
        result = true;
        // The reason an exchange gave in a step that went on all the same (a
        // reply without end, whose stop may have cost the link): once the
        // link is gone, the cause of a later step's failure.
        std::string earlier;
        // A cancelled load ends at its next step.
        for (const SStep& step : kSteps) {
            // A cancelled load reports failure but writes no reason, so the operator sees no
            // problem text for it.
            if (m_cancel && m_cancel->load()) {
                result = false;
                break;
            }
            const bool loaded = (this->*step.step)();
            // Copied straight after the step, before the exchanges of the next step can put
            // another reason in its place.
            const std::string problem = m_processor ? m_processor->LastExchangeProblem() : std::string();
            if (loaded) {
                // The first such reason is kept and later ones are dropped, because the earliest
                // is closest to the cause of a lost link.
                if (earlier.empty())
                    earlier = problem;
                continue;
            }
            // The reasons go from cause to symptom. If the history dates succeeded but left a
            // reason, and the police days then fail on a dead link, the text names the history
            // reason. On a live link the failing step's own reason is used, and the general
            // sentence comes last.
            result = false;
            if (!earlier.empty() && !m_processor->IsConnected())
                m_problem = "The unit " + earlier;
            else if (!problem.empty())
                m_problem = "The unit " + problem;
            else if (m_processor)
                m_problem = std::string("Its configuration could not be loaded: its ") + step.what + " did not come.";
            break;
        }
        // A failed or cancelled load gets no new time stamp here.
        if (result)
            m_lastLoad = SiteClockNow();
    }
    // The result is written before the event is set, so a thread that wakes on m_busy finds it
    // complete.
    m_loadResult = result;
    m_busy.Set();
    // The last touch of the object: its owner may delete it from now on.
    m_loading = false;
}

bool CServerData::LoadSystemInfo()
{
    // The lines below use m_processor without a test, so this check also has to turn away a unit
    // that has no client.
    if (!Supports(0x88))
        return false;
    // Filled apart from the member, so a failed exchange leaves the previous system information in
    // place.
    SSystemInfo info;
    if (!m_processor->GetSystemInfo(info))
        return false;
    // Units before version 3 send no counts; the register count keeps its default.
    if (m_processor->GetCommandVersion(0x88) < 3)
        info.registerCount = m_systemInfo.registerCount;
    // The register count must be carried over before this move, which replaces the whole record.
    m_systemInfo = std::move(info);
    return true;
}

// Finds the cards and channels by asking until the unit says there are no more, without using the
// reported counts. For one card with two channels it asks for 1/1, 1/2 and 1/3, is told there is
// no such channel, asks for 2/1, is told there is no such card, and ends with success.
bool CServerData::LoadCameraSettings()
{
    if (!m_processor)
        return false;
    int card = 1;
    int channel = 1;
    while (card <= kMostCards) {
        bool noSuchCard = false;
        bool noSuchChannel = false;
        if (!LoadChannelSettings(card, channel, noSuchCard, noSuchChannel))
            return false;
        if (noSuchCard)
            return true;
        // Channel 9 moves on to the next card without asking for a tenth, which a camera code
        // could not hold.
        if (noSuchChannel || channel == kMostChannels) {
            ++card;
            channel = 1;
        } else {
            ++channel;
        }
    }
    return true;
}

// False means that no answer came. A missing card or channel is an answer: it returns true with a
// flag set, and no table is touched.
bool CServerData::LoadChannelSettings(int card, int channel, bool& noSuchCard, bool& noSuchChannel)
{
    SImageSettings settings;
    // The slot starts with the current size, so a reply that leaves it alone changes nothing when
    // it is copied back below.
    settings.value[kTransmitSize] = m_transmitSize;
    bool answered = false;
    for (int attempt = 0; attempt < kChannelSettingsTries && !answered && !m_processor->IsCancelled(); ++attempt)
        answered = m_processor->GetImageSettings(card, channel, settings, noSuchCard, noSuchChannel);
    if (!answered)
        return false;
    // One value serves the whole unit, so the last channel that answers decides it, even when that
    // answer is that the channel does not exist.
    m_transmitSize = settings.value[kTransmitSize];
    if (noSuchCard || noSuchChannel)
        return true;
    auto value = [&](int setting) { return static_cast<uint32_t>(settings.value[static_cast<size_t>(setting)]); };
    SetTableValue2(m_videoMode, card, channel, value(kVideoMode), 0);
    SetTableValue2(m_hardwareFieldDrop, card, channel, value(kHardwareFieldDrop), 0);
    SetTableValue2(m_softwareFieldDrop, card, channel, value(kSoftwareFieldDrop), 0);
    SetTableValue2(m_captureTiming, card, channel, value(kCaptureTiming), 0);
    SetTableValue2(m_captureRate, card, channel, value(kCaptureRate), 0);

    std::vector<uint32_t> cameras;
    cameras.reserve(kCamerasPerChannel);
    for (int camera = 1; camera <= kCamerasPerChannel; ++camera)
        cameras.push_back(static_cast<uint32_t>(camera));
    std::vector<uint32_t> brightness, contrast, saturation, hue, fifth;
    const bool perCamera =
        m_processor->GetCameraImageSettings(card, channel, cameras, brightness, contrast, saturation, hue, fifth);
    // Stored whether or not the values of the single cameras came, since the count belongs to the
    // first exchange.
    SetTableValue2(m_cameraCount, card, channel, value(kCameraCount), 0);
    // A channel without values for its cameras is still loaded. It gets no brightness entries
    // here, and GetMaxCameraCount counts those entries to set the camera range.
    if (!perCamera)
        return true;
    // A list shorter than the camera list yields 0 for the rest: with four brightness values,
    // cameras 5 and 6 get 0.
    auto at = [](const std::vector<uint32_t>& list, size_t i) { return i < list.size() ? list[i] : 0u; };
    for (size_t i = 0; i < cameras.size(); ++i) {
        const int camera = static_cast<int>(cameras[i]);
        // The numbers are read from the list after the exchange, so they are checked again. An
        // entry beyond 6 would widen the camera range that InRange accepts.
        if (camera < 1 || camera > kCamerasPerChannel)
            continue;
        SetTableValue3(m_brightness, card, channel, camera, at(brightness, i), 0);
        SetTableValue3(m_contrast, card, channel, camera, at(contrast, i), 0);
        SetTableValue3(m_saturation, card, channel, camera, at(saturation, i), 0);
        SetTableValue3(m_hue, card, channel, camera, at(hue, i), 0);
    }
    SetTableValue2(m_quality, card, channel, value(kImageQuality), 0);
    return true;
}

bool CServerData::LoadHistoryDates()
{
    m_historyDates.clear();
    if (!Supports(0x78))
        return false;
    std::unique_ptr<CDateList> days = MakeOrNull<CDateList>();
    if (!days)
        return false;
    // The reference stays good after the move below, because only the ownership moves and the list
    // keeps its place in memory. If the exchange fails, the list remains in m_historyDates.
    CDateList& list = *days;
    m_historyDates.push_back(std::move(days));
    return m_processor->GetHistoryDays(0, 0, 0, list);
}

// One camera whose days load is enough for the step to succeed. With no cameras counted, it
// returns false and ends the load.
bool CServerData::LoadPoliceData()
{
    m_policeData.clear();
    bool any = false;
    for (int card = 1; card <= GetCardCount(); ++card)
        for (int channel = 1; channel <= GetChannelCount(card); ++channel)
            for (int camera = 1; camera <= GetCameraCount(card, channel); ++camera) {
                std::unique_ptr<CRecordPoliceData> record =
                    MakeOrNull<CRecordPoliceData>(m_unitIndex, card, channel, camera);
                if (!record)
                    continue;
                CRecordPoliceData& days = *record;
                // The record is kept even when its days do not load, so FindPoliceData has a
                // record to look for.
                m_policeData.push_back(std::move(record));
                if (days.LoadDays())
                    any = true;
            }
    return any;
}

bool CServerData::LoadAlarmTimeData()
{
    m_alarmTimeData.clear();
    // Without a trigger record there is no input count to go by, and the step passes with no
    // lists.
    if (!m_triggers)
        return true;
    for (int input = 1; input <= m_triggers->GetAlarmInputCount(); ++input) {
        std::unique_ptr<CTimeData> list = MakeOrNull<CTimeData>(m_unitIndex, CTimeData::kAlarmMode);
        // The position in the vector stands for the input, with index 0 for input 1. Going on
        // after a list that could not be made would shift the inputs behind it.
        if (!list)
            break;
        m_alarmTimeData.push_back(std::move(list));
    }
    // The lists behind the first that fails keep no number and no days.
    for (size_t i = 0; i < m_alarmTimeData.size(); ++i)
        if (!m_alarmTimeData[i]->SetNumber(static_cast<int>(i) + 1))
            break;
    return true;
}

bool CServerData::LoadRegisters()
{
    return m_registers && m_registers->LoadAll(static_cast<int>(m_systemInfo.registerCount));
}

// Makes one list per camera number, 1 to 6, whatever the cards and channels. A list that refuses
// its camera stops the numbering but does not fail the load.
bool CServerData::LoadMotionData()
{
    m_motionData.clear();
    for (int camera = 1; camera <= kCamerasPerChannel; ++camera) {
        std::unique_ptr<CMotionData> list = MakeOrNull<CMotionData>(m_unitIndex);
        if (!list)
            break;
        m_motionData.push_back(std::move(list));
    }
    for (size_t i = 0; i < m_motionData.size(); ++i)
        if (!m_motionData[i]->SetCamera(static_cast<int>(i) + 1))
            break;
    return true;
}

bool CServerData::LoadAccessControl()
{
    return m_accessControl && m_accessControl->LoadAll(kAccessControllers);
}

bool CServerData::LoadAlarmRecording()
{
    bool result = false;
    if (m_alarmRecording && Supports(kGetAlarmRecordingCommand))
        result = m_alarmRecording->Load(*m_processor);
    // When the unit has triggers to load, their result alone decides the step, and the result of
    // the alarm recording counts only without them.
    if (m_triggers && Supports(0x59))
        return m_triggers->Load(m_processor.get());
    return result;
}

bool CServerData::LoadNames()
{
    return Supports(0x14) && m_processor->GetCameraNames(0, 0, 0, m_names, m_captions, m_imageFiles);
}

bool CServerData::LoadConfiguration()
{
    if (!Supports(0x80) || !m_processor->GetCommsConfig(m_timeZoneName, m_ethernet, m_gateway, m_modems))
        return false;
    // A unit without the zone list command still passes, and GetTimeZoneList then returns false on
    // the empty list. If the command exists but fails, the step fails although the network
    // settings are already stored.
    if (Supports(0x83))
        return m_processor->GetTimeZoneList(m_zoneIds, m_zoneBiases);
    return true;
}

bool CServerData::LoadHistoryRecording()
{
    if (!m_historyRecording || !Supports(0x84))
        return false;
    // The setter accepts any int, and a negative one would turn into a huge unsigned number: -1
    // would become 4294967295. The value goes in as the current duration and is written back only
    // after a successful load.
    uint32_t duration = static_cast<uint32_t>(std::max(0, m_captureFileDuration));
    if (!m_historyRecording->Load(*m_processor, duration))
        return false;
    m_captureFileDuration = static_cast<int>(duration);
    return true;
}

// Returns true even without a clock, so a unit that does not tell its time can still be loaded.
// The zone offset then keeps its default and m_clockKnown stays false.
bool CServerData::LoadUnitTime()
{
    m_timeZoneOffset = CDateTimeSpan(0, 10, 0, 0);
    m_clockKnown = false;
    CDateTime local;
    CDateTime universal;
    if (!m_processor || !m_processor->GetUnitTime(true, local) || !m_processor->GetUnitTime(false, universal))
        return true;
    m_clockKnown = true;
    // With the PC at 12:00:05 and the unit at 12:00:00 the offset is plus five seconds, so adding
    // it to a unit time gives PC time.
    m_clockOffset = SpanOfDays(SiteClockNow() - local);
    // The two times come from separate exchanges, so their raw difference also contains the moment
    // between them. That is why it is rounded before it is kept.
    m_timeZoneOffset = SpanOfMinutes(RoundZoneOffsetMinutes(local - universal));
    return true;
}

// Reads just the local time and leaves the zone offset alone. Unlike the load step it reports a
// failed read, and it then marks the clock as unknown even if it was known before.
bool CServerData::RefreshClockOffset()
{
    if (!m_processor)
        return false;
    CDateTime local;
    m_clockKnown = m_processor->GetUnitTime(true, local);
    if (!m_clockKnown)
        return false;
    m_clockOffset = SpanOfDays(SiteClockNow() - local);
    return true;
}

// Repeats only the first load step. The tables of the other steps stay as they are, so new card or
// channel counts can differ from what those tables hold.
bool CServerData::ReloadSystemInfo()
{
    return LoadSystemInfo();
}

bool CServerData::LoadInputsOutputs()
{
    DeleteInputOutputLists(m_inputs);
    DeleteInputOutputLists(m_outputs);
    bool result = true;
    for (int card = 1; card <= GetCardCount() && result; ++card) {
        // Both lists are made before either vector grows, so inputs and outputs keep the same
        // length if one cannot be made.
        std::unique_ptr<CInputList> inputs = MakeOrNull<CInputList>();
        std::unique_ptr<COutputList> outputs = MakeOrNull<COutputList>();
        if (!inputs || !outputs)
            return false;
        CInputList& cardInputs = *inputs;
        COutputList& cardOutputs = *outputs;
        // The card number is the index, which leaves slot 0 empty: three cards need four slots.
        m_inputs.resize(static_cast<size_t>(card) + 1);
        m_outputs.resize(static_cast<size_t>(card) + 1);
        m_inputs[static_cast<size_t>(card)] = std::move(inputs);
        m_outputs[static_cast<size_t>(card)] = std::move(outputs);
        uint32_t first = 0;
        uint32_t second = 0;
        // A card that fails ends the loop, but its lists and those of earlier cards stay in the
        // cache. A unit with no cards succeeds.
        result = m_processor && m_processor->GetIOConfig(card, first, second, cardInputs, cardOutputs);
    }
    return result;
}
