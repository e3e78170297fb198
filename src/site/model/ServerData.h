#pragma once

#include "platform/DateTime.h"
#include "platform/DateTimeSpan.h"
#include "platform/ManualResetEvent.h"
#include "protocol/CommsRecords.h"
#include "protocol/InputOutputRecords.h"
#include "protocol/KVUtils.h"
#include "protocol/NestedTable.h"
#include "protocol/SystemInfo.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CAccessControlData;
class CAlarmRecordData;
class CIndividualAccContData;
class CIndividualRegData;
class CMotionData;
class CRecordPoliceData;
class CRegisterData;
class CTimeData;
class CAutoDeviceData;
class CAutoPortData;
class CCommandProcessor;
class CHistoryRecordData;
class CTimedRecordingData;
class CTriggerData;
class IUnitComms;

// One unit of the connected site: its command-port clients, the settings
// cache of its configuration and its data records, loaded on a thread of its
// own. Cards, channels and cameras are 1-based; cameras run 1 to 6 within a
// card and channel.
class CServerData : public CKVUtils {
public:
    using CDateList = std::vector<CDateTime>;
    // type, major, minor, build, extra value
    using COSVersion = std::array<int, 5>;

    static constexpr int kCamerasPerChannel = 6;

    CServerData();
    ~CServerData() override;
    CServerData(const CServerData&) = delete;
    CServerData& operator=(const CServerData&) = delete;

    // ---- connection ----------------------------------------------------
    bool SetComms(IUnitComms* comms);
    // The site's flag that stops the clients' waits (null: none); given to
    // every client the unit makes from now on.
    void SetCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }
    // The most bytes one live image may bring to the clients the unit makes
    // from now on (0: the client's default), the "LiveImageLimit" setting
    // that the site reads once for all its units.
    void SetLiveImageLimit(int bytes) { m_liveImageLimit = bytes; }
    // The same for one file download and the "DownloadLimit" setting.
    void SetDownloadLimit(int bytes) { m_downloadLimit = bytes; }
    bool Connect(int unitIndex, bool checkPing, bool quiet, int timeoutMultiplier);
    bool OpenSettingsProcessor();
    void Disconnect();
    CCommandProcessor* GetCommandProcessor() const { return m_processor.get(); }
    int GetUnitIndex() const { return m_unitIndex; }
    // Why the last connect or load of the unit failed, for the operator;
    // empty when it did not fail.
    const std::string& GetProblem() const { return m_problem; }
    bool LogOnRefused() const { return m_logOnRefused; }

    // ---- loading ---------------------------------------------------------
    // Runs the load on a thread of its own and pumps messages until it ends;
    // false at once when a load of this unit runs already.
    bool Load();
    // The same load on the calling thread, which waits for it: what a thread
    // of the site's batch runs.
    bool LoadOnThisThread();
    bool Refresh(int maximumAgeSeconds);
    void Reset(bool destroying);
    bool IsLoading() const { return m_loading.load(); }
    const CDateTime& GetLastLoad() const { return m_lastLoad; }

    // ---- unit commands -------------------------------------------------------
    bool CommitToFlash();
    bool ReloadData();
    bool ResetServer();

    // ---- records ---------------------------------------------------------------
    // The first history date list, null when there is none.
    const CDateList* GetHistoryDates() const;
    CHistoryRecordData* GetHistoryRecordData() const { return m_historyRecording.get(); }
    CAlarmRecordData* GetAlarmRecordData() const { return m_alarmRecording.get(); }
    bool GetTimedRecordingData(CTimedRecordingData* copy) const;
    bool GetTriggerData(CTriggerData* copy) const;
    bool SaveHistoryRecording();
    bool SaveAlarmRecording();
    CMotionData* GetMotionData(int camera) const;
    CTimeData* GetAlarmTimeData(int input) const;
    CRecordPoliceData* FindPoliceData(int card, int channel, int camera) const;
    std::shared_ptr<CIndividualRegData> GetRegister(int n) const;
    bool IsRegisterEnabled(int n) const;
    std::shared_ptr<CIndividualAccContData> GetAccessController(int n) const;
    bool IsAccessControllerEnabled(int n) const;
    CAutoPortData* GetAutoPortData() const { return m_autoPorts.get(); }
    CAutoDeviceData* GetAutoDeviceData() const { return m_autoDevices.get(); }
    bool HasAutomation() const { return m_hasAutomation; }
    // Hands the unit its automation lists and marks it as having automation;
    // the unit owns them until it is reset.
    void InstallAutomation(std::unique_ptr<CAutoPortData> ports, std::unique_ptr<CAutoDeviceData> devices);

    // ---- counts -------------------------------------------------------------------
    int GetCardCount() const { return m_systemInfo.cardCount; }
    int GetChannelCount(int card) const;
    int GetMaxCameraCount(int card, int channel) const;
    int GetCameraCount(int card, int channel) const;

    // ---- image settings --------------------------------------------------------
    int GetBrightness(int card, int channel, int camera) const;
    int GetContrast(int card, int channel, int camera) const;
    int GetSaturation(int card, int channel, int camera) const;
    int GetHue(int card, int channel, int camera) const;
    bool SetBrightness(int card, int channel, int camera, int value);
    bool SetContrast(int card, int channel, int camera, int value);
    bool SetSaturation(int card, int channel, int camera, int value);
    bool SetHue(int card, int channel, int camera, int value);
    int GetQuality(int card, int channel) const;
    bool SetQuality(int card, int channel, int quality);
    int GetVideoMode(int card, int channel) const;
    bool SetVideoMode(int card, int channel, int mode);
    int GetHardwareFieldDrop(int card, int channel) const;
    int GetSoftwareFieldDrop(int card, int channel) const;
    bool SetFieldDrops(int card, int channel, int hardware, int software);
    int GetTransmitSize() const { return m_transmitSize; }
    bool SetTransmitSize(int level);
    bool SetCameraCount(int card, int channel, int count);
    bool GetCaptureSettings(int card, int channel, int& rate, bool& timingInSeconds, int& fileDuration) const;
    bool SetCaptureSettings(int card, int channel, int rate, bool timingInSeconds, int fileDuration);
    bool SendCommand(const std::string& cgiObject);

    // ---- names ----------------------------------------------------------------------
    bool GetCameraName(int card, int channel, int camera, std::string& text) const;
    bool GetCameraNameByNumber(int number, std::string& text) const;
    bool GetCameraCaption(int card, int channel, int camera, std::string& text) const;
    bool GetCameraImageFile(int card, int channel, int camera, std::string& text) const;
    bool SetCameraName(int card, int channel, int camera, const std::string& text, bool send);
    bool SetCameraCaption(int card, int channel, int camera, const std::string& text, bool send);

    // ---- configuration -------------------------------------------------------------
    bool GetTimeZone(std::string& name) const;
    bool SetTimeZone(const std::string& name);
    bool GetTimeZoneList(std::vector<std::string>& texts, std::vector<std::string>& ids) const;
    bool GetEthernetInfo(SEthernetInfo* info) const;
    bool SetEthernetInfo(const SEthernetInfo* info, bool send);
    uint32_t GetGatewayAddress() const { return m_gateway; }
    bool SetGatewayAddress(uint32_t address, bool send);
    bool GetModemInfo(SModemInfo* info) const;
    bool SetModemInfo(const SModemInfo* info, bool send);
    bool GetVideoOutSettings(bool& cycling, int& dwell, int& camera) const;
    bool GetDialBackSettings(std::string& customer, std::string& site, bool& useModem, std::string& phone,
                             int& viewerAddress, int& viewerPort, int& retries, std::string& userName,
                             std::string& password, int& setUpDelay, int& comPort) const;

    // ---- clock and system ---------------------------------------------------------
    // Local time minus universal time of the unit.
    CDateTimeSpan GetTimeZoneOffset() const { return m_timeZoneOffset; }
    // PC time minus the unit's time; false, with a zero span, while unknown.
    bool GetClockOffset(CDateTimeSpan& offset) const;
    bool RefreshClockOffset();
    const SSystemInfo& GetSystemInfo() const { return m_systemInfo; }
    void GetSystemVersion(int& major, int& minor, int& build, CDateTime& packageDate, CDateTime& updateTime) const;
    void GetOSVersion(COSVersion& version) const;
    bool ReloadSystemInfo();

    // ---- inputs -----------------------------------------------------------------------
    int GetInputCount(int card) const;
    bool IsInputEnabled(int card, int input) const;
    bool GetInputName(int card, int input, std::string& text) const;

private:
    struct SDialBack {
        std::string customer;
        std::string site;
        bool useModem = false;
        std::string phone;
        int viewerAddress = 0;
        int viewerPort = 5100;
        int retries = 0;
        std::string userName;
        std::string password;
        int setUpDelay = 0;
        int comPort = 1;
    };

    // The load thread's work, and its steps in order.
    void LoadData();
    // Claims the unit for a load: false when one runs already.
    bool ClaimLoad();
    bool Supports(uint32_t code) const;
    bool LoadSystemInfo();
    bool LoadCameraSettings();
    bool LoadChannelSettings(int card, int channel, bool& noSuchCard, bool& noSuchChannel);
    bool LoadHistoryDates();
    bool LoadPoliceData();
    bool LoadAlarmRecording();
    bool LoadAlarmTimeData();
    bool LoadNames();
    bool LoadConfiguration();
    bool LoadHistoryRecording();
    bool LoadUnitTime();
    bool LoadRegisters();
    bool LoadMotionData();
    bool LoadAccessControl();
    bool LoadInputsOutputs();

    void ResetCache();
    // Keeps a client that the unit no longer uses alive with the unit
    // object: the register and controller records may still hold it.
    void Retire(std::unique_ptr<CCommandProcessor> processor);
    // Pings up to three times while the last ping took above 20 ms.
    static bool PingUntilFast(CCommandProcessor& processor);
    bool InRange(int card, int channel) const;
    bool InRange(int card, int channel, int camera) const;
    // The settings client when it exists, else the main client.
    CCommandProcessor* SettingsClient() const;
    bool SetCameraValue(CNumberTable3& table, uint32_t selector, int card, int channel, int camera, int value,
                        bool cgiFallback);
    bool SetCameraText(CStringTable3& table, int card, int channel, int camera, const std::string& text, bool send);
    bool SendComms(const SEthernetInfo& ethernet, uint32_t gateway, const SModemInfo& modems);

    // connection
    IUnitComms* m_comms = nullptr;
    const std::atomic<bool>* m_cancel = nullptr;
    std::unique_ptr<CCommandProcessor> m_processor;
    std::unique_ptr<CCommandProcessor> m_settingsProcessor;
    std::vector<std::unique_ptr<CCommandProcessor>> m_retiredProcessors;
    CManualResetEvent m_busy{true};
    // Set from the start of a load until its thread is done with the object.
    std::atomic<bool> m_loading{false};
    std::jthread m_loadThread; // of the running or last load
    bool m_loadResult = false;

    // settings cache
    CNumberTable3 m_brightness;
    CNumberTable3 m_contrast;
    CNumberTable3 m_saturation;
    CNumberTable3 m_hue;
    CNumberTable2 m_quality;
    int m_transmitSize = 0;
    CNumberTable2 m_cameraCount;
    CNumberTable2 m_videoMode;
    CStringTable3 m_captions;
    CStringTable3 m_names;
    CStringTable3 m_imageFiles;
    CNumberTable2 m_hardwareFieldDrop;
    CNumberTable2 m_softwareFieldDrop;
    uint32_t m_gateway = 0;
    bool m_videoOutCycling = true;
    int m_videoOutDwell = 3;
    int m_videoOutCamera = 1;
    SDialBack m_dialBack;
    CDateTimeSpan m_timeZoneOffset{0, 10, 0, 0};
    CNumberTable2 m_captureRate;
    CNumberTable2 m_captureTiming;
    int m_captureFileDuration = 15;
    CDateTimeSpan m_clockOffset;
    bool m_clockKnown = false;
    std::string m_timeZoneName;
    SEthernetInfo m_ethernet;
    SModemInfo m_modems;
    SSystemInfo m_systemInfo;
    std::vector<std::string> m_zoneIds;
    std::vector<int32_t> m_zoneBiases;
    CInputLists m_inputs;
    COutputLists m_outputs;

    // records
    std::vector<std::unique_ptr<CDateList>> m_historyDates;
    std::vector<std::unique_ptr<CTimeData>> m_alarmTimeData;
    int m_unitIndex = -1;
    std::unique_ptr<CTimedRecordingData> m_timedRecording;
    std::unique_ptr<CTriggerData> m_triggers;
    std::unique_ptr<CHistoryRecordData> m_historyRecording;
    std::unique_ptr<CAlarmRecordData> m_alarmRecording;
    std::unique_ptr<CRegisterData> m_registers;
    bool m_hasAutomation = false;
    std::unique_ptr<CAutoPortData> m_autoPorts;
    std::unique_ptr<CAutoDeviceData> m_autoDevices;
    CDateTime m_lastLoad;
    std::vector<std::unique_ptr<CMotionData>> m_motionData;
    std::vector<std::unique_ptr<CRecordPoliceData>> m_policeData;
    std::unique_ptr<CAccessControlData> m_accessControl;
    int m_timeoutMultiplier = 1;
    int m_liveImageLimit = 0;
    int m_downloadLimit = 0;
    bool m_quiet = false;
    std::string m_problem;
    bool m_logOnRefused = false;
};
