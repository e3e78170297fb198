#pragma once

#include "platform/DateTimeSpan.h"
#include "site/model/ServerData.h"
#include "site/model/UnitUser.h"
#include "site/model/WorkerPool.h"
#include "site/comms/UnitProcessorProvider.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A camera across the site: the unit index in the top half, then
// card x 100 + channel x 10 + camera.
constexpr uint32_t CameraCode(int unit, int card, int channel, int camera)
{
    return static_cast<uint32_t>(unit) << 16 | static_cast<uint32_t>(card * 100 + channel * 10 + camera);
}

// The connected site: one unit object per unit of the site, the site's
// hidden cameras and the site-wide list of cameras. Every per-unit operation
// takes a zero-based unit index and answers its value for a bad index (below
// 0, not below the number of units, or a unit that could not be made). While
// it lives it is the way from the unit data records to their units.
//
// CreateUnits and LoadAll work on up to CUnitBatch::kMostAtOnce units at a
// time, each unit on a thread of the batch (one after the other for a site
// reached through the relay service, whose call-backs share one port); the
// calling thread pumps its messages and shows the units' warnings in unit
// order. The batches' threads are the site model's own (m_pool), joined
// when it ends. CancelConnect may come from any thread.
//
// A unit user (UnitUser.h: the main view's keep-alive, which pings the units
// from a thread of its own) is stopped, its thread joined, before
// CreateUnits, DeleteUnits, DisconnectAll or the site model's end delete,
// make or disconnect a unit, and goes on once the units stand again.
class CSystemData : public IUnitProcessorProvider {
public:
    CSystemData();
    ~CSystemData() override;
    CSystemData(const CSystemData&) = delete;
    CSystemData& operator=(const CSystemData&) = delete;

    // ---- the whole site ---------------------------------------------------
    bool SetComms(IUnitComms* comms);
    bool CreateUnits(int count, bool checkPing, bool quiet, int timeoutMultiplier);
    void DeleteUnits();
    // The site's unit user, held weakly (one at a time; any thread): false,
    // and nothing kept, while units are being deleted or made, or for a
    // user that is gone. The user must not touch a unit before it is
    // attached, and asks again later.
    bool AttachUnitUser(std::weak_ptr<IUnitUser> user);
    bool LoadAll();
    // Ends every unit's connect and load under way at once, as failed (each
    // wait of their clients ends), and makes the ones still to come fail at
    // once, until AllowConnect. A stop request (ProgramStop.h) during
    // CreateUnits or LoadAll cancels as this does.
    void CancelConnect() { m_cancelled = true; }
    void AllowConnect() { m_cancelled = false; }
    bool RefreshAll(int maximumAgeSeconds);
    void DisconnectAll();
    bool CommitToFlash();
    bool ReloadData();
    bool SetTransmitSize(int level);
    bool ResetServers();
    CDateTimeSpan GetTimeZoneOffset() const;
    bool GetCameraList(std::vector<std::string>& names, std::vector<uint32_t>& codes) const;
    int GetTotalCameraCount() const;
    bool FindCamera(const std::string& name, int& unit, int& card, int& channel, int& camera) const;
    int GetUnitCount() const { return static_cast<int>(m_units.size()); }
    const std::vector<uint32_t>& GetHiddenCameras() const { return m_hiddenCameras; }

    // ---- cameras and image settings ---------------------------------------------
    int GetCardCount(int unit) const;
    int GetChannelCount(int unit, int card) const;
    int GetMaxCameraCount(int unit, int card, int channel) const;
    int GetCameraCount(int unit, int card, int channel) const;
    bool SetCameraCount(int unit, int card, int channel, int count);
    int GetQuality(int unit, int card, int channel) const;
    bool SetQuality(int unit, int card, int channel, int quality);
    int GetVideoMode(int unit, int card, int channel) const;
    bool SetVideoMode(int unit, int card, int channel, int mode);
    int GetBrightness(int unit, int card, int channel, int camera) const;
    bool SetBrightness(int unit, int card, int channel, int camera, int value);
    int GetContrast(int unit, int card, int channel, int camera) const;
    bool SetContrast(int unit, int card, int channel, int camera, int value);
    int GetSaturation(int unit, int card, int channel, int camera) const;
    bool SetSaturation(int unit, int card, int channel, int camera, int value);
    int GetHue(int unit, int card, int channel, int camera) const;
    bool SetHue(int unit, int card, int channel, int camera, int value);
    int GetHardwareFieldDrop(int unit, int card, int channel) const;
    int GetSoftwareFieldDrop(int unit, int card, int channel) const;
    bool SetFieldDrops(int unit, int card, int channel, int hardware, int software);
    bool GetCaptureSettings(int unit, int card, int channel, int& rate, bool& timingInSeconds, int& fileDuration) const;
    bool SetCaptureSettings(int unit, int card, int channel, int rate, bool timingInSeconds, int fileDuration);
    bool OpenSettingsProcessor(int unit);

    // ---- camera names -------------------------------------------------------------
    // On a bad index or a missing name these give "Camera <number>" and false;
    // the caption "%s Camera <camera + 6 x unit>" whose "%s" the viewer fills
    // (FillCameraCaption).
    bool GetCameraName(int unit, int card, int channel, int camera, std::string& text) const;
    bool GetCameraNameByNumber(int unit, int number, std::string& text) const;
    bool GetCameraCaption(int unit, int card, int channel, int camera, std::string& text) const;
    bool GetCameraImageFile(int unit, int card, int channel, int camera, std::string& text) const;
    bool SetCameraName(int unit, int card, int channel, int camera, const std::string& text, bool send);
    bool SetCameraCaption(int unit, int card, int channel, int camera, const std::string& text, bool send);

    // ---- configuration, clock and time zones -------------------------------------------
    bool GetTimeZone(int unit, std::string& name) const;
    // Unit -1 sets every unit: true when any of them took it.
    bool SetTimeZone(int unit, const std::string& name);
    bool GetTimeZoneList(int unit, std::vector<std::string>& texts, std::vector<std::string>& ids) const;
    bool GetEthernetInfo(int unit, SEthernetInfo* info) const;
    bool SetEthernetInfo(int unit, const SEthernetInfo* info, bool send);
    uint32_t GetGatewayAddress(int unit) const;
    bool SetGatewayAddress(int unit, uint32_t address, bool send);
    bool GetModemInfo(int unit, SModemInfo* info) const;
    bool SetModemInfo(int unit, const SModemInfo* info, bool send);
    void GetVideoOutSettings(int unit, bool& cycling, int& dwell, int& camera) const;
    bool GetDialBackSettings(int unit, std::string& customer, std::string& site, bool& useModem, std::string& phone,
                             int& viewerAddress, int& viewerPort, int& retries, std::string& userName,
                             std::string& password, int& setUpDelay, int& comPort) const;
    bool GetClockOffset(int unit, CDateTimeSpan& offset) const;
    // The unit's own zone (local minus universal time); the site's is unit 0's.
    CDateTimeSpan GetTimeZoneOffset(int unit) const;
    bool RefreshClockOffset(int unit);

    // ---- records, data and clients -------------------------------------------------------
    CCommandProcessor* GetCommandProcessor(int unit) override;
    // Why the unit's last connect or load failed; empty for a bad index.
    std::string GetUnitProblem(int unit) const;
    // The unit's last connect failed on its refusal of the site's log-on.
    bool UnitRefusedLogOn(int unit) const;
    int GetSystemMode(int unit) override;
    const CServerData::CDateList* GetHistoryDates(int unit, int unused) const;
    CHistoryRecordData* GetHistoryRecordData(int unit) const;
    CAlarmRecordData* GetAlarmRecordData(int unit) const;
    bool SaveHistoryRecording(int unit);
    bool SaveAlarmRecording(int unit);
    bool GetTimedRecordingData(int unit, CTimedRecordingData* copy) const;
    bool GetTriggerData(int unit, CTriggerData* copy) const;
    CMotionData* GetMotionData(int unit, int camera) const;
    CTimeData* GetAlarmTimeData(int unit, int input) const;
    CRecordPoliceData* FindPoliceData(int unit, int card, int channel, int camera) const;
    std::shared_ptr<CIndividualRegData> GetRegister(int unit, int n) const;
    bool IsRegisterEnabled(int unit, int n) const;
    std::shared_ptr<CIndividualAccContData> GetAccessController(int unit, int n) const;
    bool IsAccessControllerEnabled(int unit, int n) const;
    CAutoPortData* GetAutoPortData(int unit) const;
    CAutoDeviceData* GetAutoDeviceData(int unit) const;
    bool HasAutomation(int unit) const;
    // False when there is no such unit (the lists are then deleted).
    bool InstallAutomation(int unit, std::unique_ptr<CAutoPortData> ports, std::unique_ptr<CAutoDeviceData> devices);

    // ---- system information and inputs ---------------------------------------------------------
    int GetSystemType(int unit) const;
    int GetSubSystemType(int unit) const;
    int GetRegisterCount(int unit) const;
    int GetAccessControllerCount(int unit) const;
    bool IsWindowsCE(int unit) const;
    void GetSystemVersion(int unit, int& major, int& minor, int& build, CDateTime& packageDate,
                          CDateTime& updateTime) const;
    void GetOSVersion(int unit, CServerData::COSVersion& version) const;
    bool ReloadSystemInfo(int unit);
    int GetInputCount(int unit, int card) const;
    bool IsInputEnabled(int unit, int card, int input) const;
    bool GetInputName(int unit, int card, int input, std::string& text) const;

private:
    // While it lives the unit user is stopped (see the class comment).
    class CUnitsChange;
    // Deletes every unit, the unit user stopped by the caller.
    void DeleteUnitsNow();
    // The unit object, null for a bad index.
    CServerData* Unit(int unit) const;
    // Calls every unit in index order, without stopping at a failure: true
    // when every call returned true.
    template <typename Call>
    bool EveryUnit(Call call);
    bool IsHidden(int card, int channel, int camera) const;
    // Walks every camera of every unit in site order; limited applies the
    // camera limit and leaves hidden cameras out. visit gets the unit, card,
    // channel and camera and returns false to stop the walk.
    template <typename Visit>
    void WalkCameras(bool limited, Visit visit) const;

    // Units that may work side by side.
    int BatchThreads() const;

    IUnitComms* m_comms = nullptr;
    // Last to go, after every unit: the batches' threads.
    CWorkerPool m_pool;
    std::vector<std::unique_ptr<CServerData>> m_units;
    // Read by every client of the site's units on their threads.
    std::atomic<bool> m_cancelled{false};
    std::vector<uint32_t> m_hiddenCameras;
    // Under m_userLock: the unit user and the changes of the units under way.
    std::mutex m_userLock;
    std::weak_ptr<IUnitUser> m_user;
    int m_changing = 0;
};
