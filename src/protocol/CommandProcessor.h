#pragma once

#include "platform/CriticalSection.h"
#include "platform/SingleLock.h"
#include "platform/DateTime.h"
#include "protocol/AccessControlSettings.h"
#include "protocol/CallableRef.h"
#include "protocol/CommandAttempts.h"
#include "protocol/CommsRecords.h"
#include "protocol/ImageSettings.h"
#include "protocol/InputOutputRecords.h"
#include "protocol/KVUtils.h"
#include "protocol/NestedTable.h"
#include "protocol/RecordingRecords.h"
#include "protocol/RegisterSettings.h"
#include "protocol/StreamBound.h"
#include "protocol/SystemInfo.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CBuildFile;
class CCommandSocket;
class CManualResetEvent;
class CReplyBound;

// The client of one command port: a unit's, or the relay service's. Every
// operation returns a success flag, fills caller-owned containers and never
// throws. One command lock serialises all exchanges across threads.
class CCommandProcessor : public CKVUtils {
public:
    CCommandProcessor();
    ~CCommandProcessor() override;
    CCommandProcessor(const CCommandProcessor&) = delete;
    CCommandProcessor& operator=(const CCommandProcessor&) = delete;

    // ---- connection ----------------------------------------------------
    void SetServerIndex(int index) { m_serverIndex = index; }
    int GetServerIndex() const { return m_serverIndex; }
    void SetTimeoutMultiplier(int multiplier) { m_multiplier = multiplier < 1 ? 1 : multiplier; }
    int GetTimeoutMultiplier() const { return m_multiplier; }
    // Every socket of the client waits only while the flag (the caller's,
    // null: none) is clear; a connect stops its attempts once it is set.
    void SetCancelFlag(const std::atomic<bool>* cancel);
    bool IsCancelled() const { return m_cancel && m_cancel->load(); }

    bool Connect(bool checkPing, bool resetMode, bool autoTestMode, CCommandProcessor* relayProcessor);
    bool Disconnect();
    bool ConnectRelay(const std::string& userName, const std::string& password, uint32_t address, uint16_t port);
    bool IsConnected() const;
    // Why the last Connect failed, for the operator; empty after a success.
    const std::string& LastConnectError() const { return m_connectError; }
    // Why the last exchange failed, naming the unit: "Unit 1 (...) did not
    // end its reply to command 0x78 ...", a size that is no decimal number,
    // a reply that could not be read, no answer in time, frames of another
    // command, a closed link; empty after a success, and when the unit
    // answered with a failure status of its own. Each exchange empties it as
    // it starts; the ping leaves it. Read it on the thread that ran the
    // command.
    std::string LastExchangeError() const;
    // The same without the unit's name ("did not end its reply ..."), for
    // a list that names each unit itself.
    const std::string& LastExchangeProblem() const { return m_exchangeProblem; }
    // The last Connect failed because the unit refused the site's user name
    // or password: advice differs from that for a unit that did not answer.
    bool LogOnRefused() const { return m_logOnRefused; }

    // Relay-service processor only: the site's account at the relay service.
    void SetRelayAccount(const std::string& customer, const std::string& site);
    const std::string& RelayCustomer() const { return m_relayCustomer; }
    const std::string& RelaySite() const { return m_relaySite; }

    // ---- command lock ----------------------------------------------------
    bool AcquireLock(uint32_t timeoutMs, const char* name = nullptr);
    void ReleaseLock();
    void MarkBusy() { m_busy = true; }
    void ClearBusy() { m_busy = false; }
    bool IsBusy() const { return m_busy; }
    // Sockets on this platform are not bound to threads; the call keeps its
    // place in the protocol as a serialised step between commands.
    void AttachToCurrentThread(bool lockAlreadyHeld);
    bool FinishCommand();
    bool HoldsLock() const;
    int ReceiveReply(uint8_t* buffer, int capacity, uint32_t timeoutMs, int expectedCode);

    // ---- ping, abort, versions, log-off (0x01 to 0x04) -------------------
    enum class PingOutcome { answered, busy, noAnswer };
    bool Ping();
    bool PingTimed(bool checkPing, uint32_t& elapsedMs);
    // As PingTimed, telling a skipped ping (another command runs) from a
    // ping the unit did not answer.
    PingOutcome TryPing(bool checkPing, uint32_t& elapsedMs);
    uint32_t LastPingTime() const { return m_lastPingTime; }
    bool SendAbort();
    bool QueryCommandVersions(const std::vector<uint32_t>& codes, std::vector<uint32_t>& versions);
    int GetCommandVersion(uint32_t code);
    bool IsCommandVersionSupported(uint32_t code, int highestVersion, bool optional);
    bool IsCompatible();
    // Which way the first unsupported row of the compatibility table points:
    // the unit lacks a command (older than this program needs) or speaks a
    // version above the highest this program knows (newer).
    enum class ECompatibility { Compatible, UnitTooOld, UnitTooNew };
    ECompatibility CheckCompatibility();
    bool LogOff();

    // ---- files and unit control (0x05 to 0x0B, 0x40 to 0x43) -------------
    bool GetFileSize(const std::string& path, uint64_t& size);
    bool GetFile(const std::string& path, CBuildFile& buffer, const CManualResetEvent* runEvent, bool live,
                 bool* linkLost);
    // A file stream is bounded by the size the unit announced for it (GetFile
    // asks with 0x40, the history thread passes the history list's) and by
    // the download limit, a live image stream by the live image limit: a
    // unit that sends more fails the stream, which is aborted, and the
    // buffer is freed. The buffer grows as the blocks arrive, never ahead of
    // them from the announcement. An announcement beyond what a buffer holds
    // (INT_MAX) is refused before anything is sent. The whole stream is held
    // to a rate (CStreamBound), and an empty block before the last, a block
    // out of its order, a silence past the read time-out and a closed link
    // end it. LastStreamError then says why, naming the unit, the file and
    // the command.
    bool StartGetFile(const std::string& path, CBuildFile& buffer, uint64_t announced, bool live);
    bool ReceiveFileBlock(CBuildFile& buffer, bool& done, bool cancel, bool live);
    // Waits up to the time, pumping messages, until a stream's next block
    // may be taken; true when bytes wait. At once while no stream runs.
    bool WaitForFileBlock(uint32_t timeoutMs);
    // How long a stream may go without a block before it fails: its read
    // time-out, grown with the link's multiplier.
    uint32_t StreamReadTimeout() const;
    // Why the last download failed, naming the unit; empty after a success.
    const std::string& LastStreamError() const { return m_streamError; }
    // No live image comes near this; the "LiveImageLimit" setting may raise it.
    static constexpr unsigned kDefaultLiveImageLimit = 16u << 20;
    void SetLiveImageLimit(unsigned bytes) { m_liveImageLimit = bytes > 0 ? bytes : kDefaultLiveImageLimit; }
    // The most bytes one file download (0x41) may bring, whatever the unit
    // announces: the "DownloadLimit" setting, or by default twice the history
    // pass this client asks for ("DownloadHistorySize"), at least
    // kDefaultDownloadLimit. Never above INT_MAX, what a buffer holds.
    unsigned DownloadLimit() const;
    static constexpr unsigned kDefaultDownloadLimit = 256u << 20;
    // 0: the default.
    void SetDownloadLimit(unsigned bytes) { m_downloadLimit = bytes; }
    bool StartSendFile(const std::string& localFile, const std::string& remotePath, std::ifstream& file);
    bool SendFileBlock(std::ifstream& file, bool& done, bool cancel);
    // Position in the file of the next block an upload sends.
    uint64_t UploadPosition() const { return m_uploadPosition; }
    bool CommitToFlash();
    bool ReloadData();
    bool ResetSystem(int argument);
    bool GetBatteryLevel(double& volts);
    bool SetUpdateMode(int flag);
    bool StartApplyUpdate(const std::string& path);
    bool GetApplyUpdateStatus(int& state, uint64_t& position, uint64_t& total, bool& done, bool cancel);

    // ---- relay service (0x20, 0x21) --------------------------------------
    bool GetPellorinSystem(const std::string& customer, const std::string& site, std::vector<uint32_t>& addresses,
                           std::vector<uint32_t>& ports, std::vector<uint8_t>& relayFlags);
    bool PellorinConnectOut(bool on, const std::string& customer, const std::string& site, int unitNumber,
                            uint32_t callBackAddress, uint16_t callBackPort);

    // ---- registers (0x30 to 0x36) ----------------------------------------
    // Days, day transactions, new transactions and receipt texts; 0x31,
    // 0x32 and 0x34 run through the shared operations, which access control
    // calls with its own codes. List readers merge their results into the
    // caller's lists by start only after the last frame.
    bool GetRegisterDays(int reg, std::vector<CDateTime>& dates, std::vector<uint32_t>& counts);
    bool GetTimesForDay(int number, uint8_t code, const CDateTime& day, std::vector<CDateTime>& starts,
                        std::vector<CDateTime>& ends, std::vector<uint32_t>& values);
    bool GetRegisterTimesForDay(int reg, const CDateTime& day, std::vector<CDateTime>& starts,
                                std::vector<CDateTime>& ends, std::vector<uint32_t>& values);
    bool GetRegisterNewTransList(int reg, const CDateTime& since, std::vector<CDateTime>& starts,
                                 std::vector<CDateTime>& ends, std::vector<uint32_t>& values);
    // With a null buffer and size 0 a buffer of the text's length plus one
    // is made; otherwise the text must fit the given size. On success size
    // is the text's length and the text is followed by a zero byte.
    bool GetTransData(int number, uint8_t code, const CDateTime& start, std::unique_ptr<char[]>& buffer, int& size);
    bool GetRegisterTransData(int reg, const CDateTime& start, std::unique_ptr<char[]>& buffer, int& size);
    // Caller-driven: whenever it got the command lock it returns holding it,
    // also when it fails; the caller reads the replies with ReceiveReply and
    // always ends with FinishCommand.
    bool StartTransSearch(int number, uint8_t code, const CDateTime& from, const CDateTime& to,
                          const std::vector<std::string>& words, const std::vector<uint32_t>& links, bool caseFlag);
    bool StartRegisterSearch(int reg, const CDateTime& from, const CDateTime& to, const std::vector<std::string>& words,
                             const std::vector<uint32_t>& links, bool caseFlag);
    bool GetRegisterValues(int reg, SRegisterSettings& settings);
    bool SetRegisterValues(int reg, const SRegisterSettings& settings);

    // Readers of one reply frame (code and status first), each bounds-checked.
    // Reads the 17-byte transaction record at bytes into the three lists at
    // its start-ordered place: 17, or 0 when fewer bytes are left.
    static int ParseTransRecord(const uint8_t* bytes, size_t count, std::vector<CDateTime>& starts,
                                std::vector<CDateTime>& ends, std::vector<uint32_t>& values);
    // A BCD4 count at countOffset and day-count records behind it, read
    // until the count or the first record that does not fit.
    static bool ReadDayCountFrame(const uint8_t* frame, size_t length, size_t countOffset,
                                  std::vector<CDateTime>& dates, std::vector<uint32_t>& counts);
    // A BCD4 count at byte 3 and transaction records from byte 5.
    static bool ReadTransFrame(const uint8_t* frame, size_t length, std::vector<CDateTime>& starts,
                               std::vector<CDateTime>& ends, std::vector<uint32_t>& values);
    // A BCD4 length at byte 3 and the text from byte 5; false when the frame
    // holds fewer bytes than the length states.
    static bool ReadTransText(const uint8_t* frame, size_t length, std::string& text);
    // The register number, which must be reg, and the settings the version
    // carries; fields read before a short end stay in settings.
    static bool ReadRegisterSettings(const uint8_t* frame, size_t length, int reg, int version,
                                     SRegisterSettings& settings);
    static std::vector<uint8_t> TransSearchRequest(uint8_t code, int number, const CDateTime& from, const CDateTime& to,
                                                   const std::vector<std::string>& words,
                                                   const std::vector<uint32_t>& links, bool caseFlag, int version);
    static std::vector<uint8_t> RegisterSettingsRequest(int reg, const SRegisterSettings& settings);

    // ---- police events (0x90 to 0x92) --------------------------------------
    // A camera is named by card, channel and camera number. The events of a
    // day are four parallel lists in start order, eight trigger codes each.
    bool GetPoliceDays(int card, int channel, int camera, std::vector<CDateTime>& dates, std::vector<uint32_t>& counts);
    bool GetPoliceEvents(int card, int channel, int camera, const CDateTime& day, std::vector<CDateTime>& starts,
                         std::vector<CDateTime>& ends, std::vector<std::vector<uint32_t>>& triggerCodes,
                         std::vector<CDateTime>& lastDownloaded);
    bool SetPoliceEventDownloaded(int card, int channel, int camera, const CDateTime& start,
                                  const CDateTime& downloaded);

    // A BCD4 count at byte 5 and 29-byte event records from byte 7, read
    // until the count or the first record that does not fit.
    static bool ReadPoliceEventsFrame(const uint8_t* frame, size_t length, std::vector<CDateTime>& starts,
                                      std::vector<CDateTime>& ends, std::vector<std::vector<uint32_t>>& triggerCodes,
                                      std::vector<CDateTime>& lastDownloaded);

    // ---- access control (0x67 to 0x6F) -------------------------------------
    bool GetAccessControlValues(int controller, SAccessControlSettings& settings);
    bool SetAccessControlValues(int controller, const SAccessControlSettings& settings);
    // The lists change only when a whole list of frames 1 to n arrived.
    bool GetAccessControlCards(int controller, std::vector<std::string>& numbers,
                               std::vector<std::string>& descriptions);
    bool SetAccessControlCards(int controller, const std::vector<std::string>& numbers,
                               const std::vector<std::string>& descriptions);
    bool GetAccessControlDays(int controller, std::vector<CDateTime>& dates, std::vector<uint32_t>& counts);
    bool GetAccessControlTimesForDay(int controller, const CDateTime& day, std::vector<CDateTime>& starts,
                                     std::vector<CDateTime>& ends, std::vector<uint32_t>& values);
    bool GetAccessControlNewTransList(int controller, const CDateTime& since, std::vector<CDateTime>& starts,
                                      std::vector<CDateTime>& ends, std::vector<uint32_t>& values);
    bool GetAccessControlTransData(int controller, const CDateTime& start, std::unique_ptr<char[]>& buffer, int& size);
    bool StartAccessControlSearch(int controller, const CDateTime& from, const CDateTime& to,
                                  const std::vector<std::string>& words, const std::vector<uint32_t>& links,
                                  bool caseFlag);

    // Two skipped bytes after the status, then the settings the version
    // carries; false when the frame ends early.
    static bool ReadAccessControlSettings(const uint8_t* frame, size_t length, int version,
                                          SAccessControlSettings& settings);
    static std::vector<uint8_t> AccessControlSettingsRequest(int controller, const SAccessControlSettings& settings,
                                                             int version);
    // One 0x69 frame: a frame numbered 1 empties the lists first, then its
    // cards are appended; false, changing nothing, when the frame ends early.
    static bool ReadCardFrame(const uint8_t* frame, size_t length, uint32_t& frameNumber,
                              std::vector<std::string>& numbers, std::vector<std::string>& descriptions);
    // The 0x67 frames of a card list; false, with no frames, when a card
    // does not fit a frame on its own.
    static bool BuildCardFrames(int controller, const std::vector<std::string>& numbers,
                                const std::vector<std::string>& descriptions,
                                std::vector<std::vector<uint8_t>>& frames);

    // ---- inputs, outputs and triggers (0x50 to 0x5B) ------------------------
    // Per card number (index 0 stays empty), the active inputs or outputs.
    bool GetInputStates(CNumberTable2& lists);
    bool GetOutputStates(CNumberTable2& lists);
    bool SetOutputStates(int card, int n, const std::vector<uint32_t>& on, const std::vector<uint32_t>& off);
    // A null run event counts as set. inputs: in, the inputs watched; out,
    // the inputs that triggered.
    bool WaitForTrigger(uint32_t waitMs, const CManualResetEvent* runEvent, int n, std::vector<uint32_t>& inputs);
    bool GetInputHistory(int card, int input, const CDateTime& since, int milliseconds,
                         std::vector<SInputHistory>& records);
    bool GetIOConfig(int card, uint32_t& first, uint32_t& second, CInputList& inputs, COutputList& outputs);
    bool SupportsTriggerRecords();
    bool GetTriggerRecords(std::vector<SAlarmTrigger>& triggers);

    static bool ParseIOStatesReply(const uint8_t* reply, int length, CNumberTable2& lists);
    static bool ParseTriggeredInputsReply(const uint8_t* reply, int length, std::vector<uint32_t>& inputs);
    static bool ParseInputHistoryReply(const uint8_t* reply, int length, std::vector<SInputHistory>& records);
    static bool ParseIOConfigReply(const uint8_t* reply, int length, uint32_t& first, uint32_t& second,
                                   CInputList& inputs, COutputList& outputs);
    static bool ParseTriggerRecordsReply(const uint8_t* reply, int length, std::vector<SAlarmTrigger>& triggers);
    // One alarm-trigger record, inserted in order: the bytes it took, 0 when
    // it does not fit. A record with an empty list is passed over.
    static int ParseTriggerRecord(const uint8_t* bytes, int count, std::vector<SAlarmTrigger>& triggers);

    // ---- unit time and drives (0x48 to 0x4A, 0x38) ------------------------
    bool GetUnitTime(bool local, CDateTime& time);
    bool SetUnitTime(const CDateTime& time);
    bool GetDriveInfo(std::vector<uint32_t>& drives, std::vector<uint64_t>& sizes, std::vector<uint64_t>& freeSpaces,
                      std::vector<uint64_t>& fourthValues, std::vector<uint64_t>& freeFileEntries);

    static bool ParseUnitTimeReply(const uint8_t* reply, int length, CDateTime& time);
    static bool ParseDriveInfoReply(const uint8_t* reply, int length, std::vector<uint32_t>& drives,
                                    std::vector<uint64_t>& sizes, std::vector<uint64_t>& freeSpaces,
                                    std::vector<uint64_t>& fourthValues, std::vector<uint64_t>& freeFileEntries);

    // ---- history days and images (0x78, 0x7A, 0x7B) -----------------------
    // What the unit reports of the file it prepared.
    struct SHistoryFile {
        SHistoryFile() { Clear(); }
        // No file, no restart time (invalid, milliseconds -1), no texts.
        void Clear();

        std::string fileName;
        uint32_t imageCount = 0;
        uint64_t fileSize = 0;
        CDateTime restartTime;
        int restartMilliseconds = -1;
        CStringTable2 texts; // [group][index]
    };
    // Shows a progress text while the unit gathers images.
    using ProgressText = std::function<void(const std::string& text)>;

    bool SupportsHistoryDays();
    bool GetHistoryDays(int card, int channel, int camera, std::vector<CDateTime>& days);
    // The "DownloadHistorySize" preference in MB, sent to units that take it.
    void SetDownloadHistorySize(uint32_t megabytes) { m_downloadHistorySize = megabytes; }
    // progressFormat holds one %d (images found) and one %s (the start time).
    bool GetHistoryImageList(int card, int channel, int camera, const CDateTime& start, int startMilliseconds,
                             const CDateTime& end, int endMilliseconds, uint32_t number, SHistoryFile& file,
                             const CManualResetEvent* runEvent = nullptr, const ProgressText& progress = {},
                             const std::string& progressFormat = {});
    bool GetHistoryImage(int card, int channel, int camera, const CDateTime& time, int milliseconds, SHistoryFile& file,
                         const CManualResetEvent* runEvent = nullptr, const ProgressText& progress = {},
                         const std::string& progressFormat = {});

    static bool ParseHistoryDaysReply(const uint8_t* reply, int length, std::vector<CDateTime>& days);
    // One 0x7A or 0x7B frame of status 0, 8 or 21 into file. A frame refused
    // for what it claims, not for its length, says why in problem.
    static bool ParseHistoryFileFrame(const uint8_t* reply, int length, int version, SHistoryFile& file,
                                      std::string* problem = nullptr);
    // The format with its %d and %s filled in, every other character as it is.
    static std::string FillProgressFormat(const std::string& format, uint32_t count, const std::string& time);

    // ---- image settings and camera names (0x10 to 0x15) -------------------
    // settings: in, what stays where the unit sends nothing; out, the values.
    bool GetImageSettings(int card, int channel, SImageSettings& settings, bool& noSuchCard, bool& noSuchChannel);
    bool SetImageSetting(int card, int channel, uint32_t selector, int value);
    bool GetCameraImageSettings(int card, int channel, std::vector<uint32_t>& cameras,
                                std::vector<uint32_t>& brightness, std::vector<uint32_t>& contrast,
                                std::vector<uint32_t>& saturation, std::vector<uint32_t>& hue,
                                std::vector<uint32_t>& fifth);
    bool SetCameraImageSetting(int card, int channel, int camera, uint32_t selector, int value);
    // Replaces the names of the card (every card for 0) only on success.
    bool GetCameraNames(int card, int channel, int camera, CStringTable3& names, CStringTable3& captions,
                        CStringTable3& files);
    bool SetCameraNames(bool flag, int card, int channel, int camera, const CStringTable3& names,
                        const CStringTable3& captions);
    // The 0x15 request for the tables; false when a number or text cannot
    // be carried or the request would not fit the unit's buffer.
    static bool CameraNamesRequest(bool flag, int card, int channel, int camera, const CStringTable3& names,
                                   const CStringTable3& captions, std::vector<uint8_t>& request);
    // Per-camera settings answered; cleared when the unit keeps none.
    bool HasCameraSettings() const { return m_cameraSettingsFlag; }
    // The unit reports a video mode.
    bool HasVideoMode() const { return m_videoModeFlag; }
    // The unit's cards, channels and cameras ([card][channel] camera counts)
    // that bound the numbers in camera-name replies; taken from the system
    // information, or set by the owner for a processor that does not ask it.
    void SetCameraLayout(const CNumberTable2& cameraCounts);

    struct SCameraNameRecord {
        int card = 0;
        int channel = 0;
        int camera = 0;
        std::string name;
        std::string caption;
        std::string file;
    };
    static constexpr int kMaxCameraIndex = 99;
    // The unit takes a request in a buffer of this size.
    static constexpr size_t kMaxRequest = 16384;

    static bool ParseImageSettingsReply(const uint8_t* reply, int length, int version, SImageSettings& settings,
                                        bool& videoMode);
    static bool ParseCameraImageSettingsReply(const uint8_t* reply, int length, int version,
                                              std::vector<uint32_t>& cameras,
                                              std::array<std::vector<uint32_t>, 5>& values);
    static bool ParseCameraNamesReply(const uint8_t* reply, int length, std::vector<SCameraNameRecord>& records);
    // The bytes the record took, 0 when it does not fit.
    static int ParseCameraNameRecord(const uint8_t* bytes, int count, SCameraNameRecord& record);

    // ---- alarm and motion days (0x56, 0x57, 0x60, 0x61) ---------------------
    bool GetAlarmDays(int input, std::vector<CDateTime>& dates, std::vector<uint32_t>& counts);
    bool GetMotionDays(int camera, std::vector<CDateTime>& dates, std::vector<uint32_t>& counts);
    // Merges the day's events into starts and ends, in start order; the
    // lists change only on success.
    bool GetEventTimesForDay(uint8_t code, int number, const CDateTime& day, std::vector<CDateTime>& starts,
                             std::vector<CDateTime>& ends);
    bool GetAlarmTimesForDay(int input, const CDateTime& day, std::vector<CDateTime>& starts,
                             std::vector<CDateTime>& ends);
    bool GetMotionTimesForDay(int camera, const CDateTime& day, std::vector<CDateTime>& starts,
                              std::vector<CDateTime>& ends);

    // Day records (history days): kDayRecordSize, or 0.
    static constexpr size_t kDayRecordSize = 4;
    static int ParseDayRecord(const uint8_t* bytes, int count, std::vector<CDateTime>& dates);
    // Merges received events into the caller's start-ordered lists: after
    // the last earlier start, so equal starts keep their order of arrival.
    static void MergeEventTimes(const std::vector<CDateTime>& newStarts, const std::vector<CDateTime>& newEnds,
                                std::vector<CDateTime>& starts, std::vector<CDateTime>& ends);
    // A day list frame: code, status, a byte, BCD4 count, records.
    static bool ParseDayCountsReply(const uint8_t* reply, int length, std::vector<CDateTime>& dates,
                                    std::vector<uint32_t>& counts);
    static bool ParseEventTimesReply(const uint8_t* reply, int length, std::vector<CDateTime>& starts,
                                     std::vector<CDateTime>& ends);

    // ---- unit configuration records (0x80 to 0x88) -------------------------
    bool GetCommsConfig(std::string& timeZone, SEthernetInfo& ethernet, uint32_t& gateway, SModemInfo& modems);
    bool SetCommsConfig(const SEthernetInfo& ethernet, uint32_t gateway, const SModemInfo& modems);
    bool SetTimeZone(const std::string& name);
    bool GetTimeZoneList(std::vector<std::string>& names, std::vector<int32_t>& biases);
    bool GetHistoryRecording(uint32_t& duration, std::vector<STimedHistoryRecord>& timed,
                             std::vector<STriggeredHistoryRecord>& triggered);
    bool SetHistoryRecording(uint32_t duration, const std::vector<STimedHistoryRecord>& timed,
                             const std::vector<STriggeredHistoryRecord>& triggered);
    bool GetAlarmRecording(std::vector<SAlarmRecord>& records);
    bool SetAlarmRecording(const std::vector<SAlarmRecord>& records);
    bool GetSystemInfo(SSystemInfo& info);

    static bool ParseCommsConfigReply(const uint8_t* reply, int length, std::string& timeZone, SEthernetInfo& ethernet,
                                      uint32_t& gateway, SModemInfo& modems);
    static bool ParseTimeZoneListReply(const uint8_t* reply, int length, std::vector<std::string>& names,
                                       std::vector<int32_t>& biases);
    static bool ParseHistoryRecordingReply(const uint8_t* reply, int length, int version, uint32_t& duration,
                                           std::vector<STimedHistoryRecord>& timed,
                                           std::vector<STriggeredHistoryRecord>& triggered);
    static bool ParseAlarmRecordingReply(const uint8_t* reply, int length, std::vector<SAlarmRecord>& records);
    static bool ParseSystemInfoReply(const uint8_t* reply, int length, int version, SSystemInfo& info);
    // The frames of a schedule write, each with its first-frame flag.
    static std::vector<std::vector<uint8_t>>
    BuildHistoryRecordingFrames(uint32_t duration, int version, const std::vector<STimedHistoryRecord>& timed,
                                const std::vector<STriggeredHistoryRecord>& triggered);
    static std::vector<std::vector<uint8_t>> BuildAlarmRecordingFrames(const std::vector<SAlarmRecord>& records);

    // The 66 codes asked for at connect time, in the order they are asked.
    static const std::vector<uint32_t>& ConnectTimeCodes();

protected:
    // What an exchange hands each reply frame whose code matches and whose
    // status is a success: true when the frame was read whole and sound.
    using ReplyReader = CCallableRef<bool(const uint8_t* reply, int length)>;
    // What empties the caller's containers before each attempt.
    using ReplyReset = CCallableRef<void()>;

    // The exchange every command follows: take the lock, up to kCommandAttempts attempts of
    // flush, send and receive, release the lock. With multiFrame, replies of
    // status 8 are read on until one of status 0. reset empties the
    // caller's containers before each attempt and after a failure.
    bool Exchange(const std::vector<uint8_t>& request, int capacity, uint32_t timeoutMs, const ReplyReader& read,
                  bool multiFrame = false, const ReplyReset& reset = {});
    // One attempt's send and receive, for commands whose exchange differs;
    // the caller holds the lock.
    bool SendRequest(const std::vector<uint8_t>& request);
    // The next frame's payload length (as CCommandSocket::ReceiveFrame);
    // reply then holds exactly that payload, nothing after a failure.
    int Receive(std::vector<uint8_t>& reply, int capacity, uint32_t timeoutMs);

    // Serialises commands: taken by Exchange and the caller-driven starts.
    class CLockedCommand;

    // ---- exchanges of the unit command families --------------------------
    // What a frame-by-frame exchange makes of a reply frame.
    enum class FrameVerdict { more, done, retry, stop };
    using FrameJudge = CCallableRef<FrameVerdict(const uint8_t* reply, int length)>;
    // As Exchange, but every frame whose code matches goes to judge, which
    // decides from its status: read on, succeed, fail the attempt, or fail
    // the command at once. With abortOnFailure a failed attempt sends an
    // abort, so the unit stops sending what is left of its reply.
    bool ExchangeFrames(const std::vector<uint8_t>& request, int capacity, uint32_t timeoutMs, const FrameJudge& judge,
                        const ReplyReset& reset = {}, bool abortOnFailure = false);
    // A multi-frame write: every frame acknowledged by [code, 0] before the
    // next. A frame not acknowledged starts the write again from the first
    // frame, whose flag tells the unit to drop what it had taken; kCommandAttempts tries.
    bool WriteFrames(const std::vector<std::vector<uint8_t>>& frames, int capacity, uint32_t timeoutMs);

private:
    // A reply that passed its bound: notes why, naming the unit and the
    // command, and aborts it so that the unit stops sending.
    void StopUnendedReply(uint8_t code, const CReplyBound& bound);
    // The unit as the operator knows it, for the reasons of failures.
    std::string UnitName() const;
    // "0x7A".
    static std::string CommandText(uint8_t code);
    // Empties the exchange's problem; when the link is already closed, says
    // so (the request is not sent) and returns false.
    bool StartExchange(uint8_t code);
    // A failed exchange whose problem was not noted yet: why, from its last
    // attempt's receive (the count as Receive returns it, the frame), so
    // that no failure reaches the caller without a reason.
    void NoteFailedExchange(uint8_t code, int received, const std::vector<uint8_t>& reply, uint32_t timeoutMs);
    void DropSocket();
    // Replaces the socket by a new one with the client's time-out multiplier.
    void NewSocket();
    bool FinishStream(bool ok);
    // Ends a stream the unit broke: notes the problem (after the unit's name,
    // without the full stop) and aborts the stream; a unit that does not
    // take the abort goes on filling the link, so the link is closed then.
    // What came before stays in the buffer. Sets done; false.
    bool StopStream(const std::string& problem, bool& done);
    // "/path (command 0x41)": what a stream's reasons name.
    std::string StreamName() const;
    bool FinishUpload(bool ok, bool abort, std::ifstream& file);
    bool FinishApply(bool ok, bool abort);
    bool GetVersionFromCache(uint32_t code, int& version);

    // ---- registers, police events, access control: helpers -------------------
    bool GetNewTransList(int number, uint8_t code, const CDateTime& since, std::vector<CDateTime>& starts,
                         std::vector<CDateTime>& ends, std::vector<uint32_t>& values);
    // Reads frames of transaction records until the last and merges them
    // into the caller's lists; the lists change only then.
    bool ExchangeTransList(const std::vector<uint8_t>& request, std::vector<CDateTime>& starts,
                           std::vector<CDateTime>& ends, std::vector<uint32_t>& values);
    // The exchange, using only the first frame of status 0 or 8; the frames
    // a status of 8 announces are read and dropped, so that none is left to
    // pass for the reply of the next request.
    bool ExchangeFirstFrame(const std::vector<uint8_t>& request, int capacity, uint32_t timeoutMs,
                            const ReplyReader& read, const ReplyReset& reset);
    // Sends each frame and waits for its acknowledgement; false at the first
    // failure. The caller holds the lock.
    bool SendAcknowledgedFrames(const std::vector<std::vector<uint8_t>>& frames, int capacity, uint32_t timeoutMs);

    std::unique_ptr<CCommandSocket> m_socket;
    int m_serverIndex = -1;
    int m_multiplier = 1;
    const std::atomic<bool>* m_cancel = nullptr;
    bool m_resetMode = false;

    CCriticalSection m_section;
    CSingleLock m_lock{m_section};
    std::atomic<bool> m_busy{false};
    std::atomic<std::thread::id> m_lockHolder{};

    std::atomic<uint32_t> m_lastPingTime{1000};
    bool m_cameraSettingsFlag = false;
    bool m_videoModeFlag = false;

    // The versions the unit gave, by command code (one byte); kUnknownVersion
    // where it was not asked yet. Every command of a load looks its version
    // up, so the look-up is one index, not a search.
    static constexpr int32_t kUnknownVersion = -1;
    static constexpr std::array<int32_t, 256> kNoVersions = [] {
        std::array<int32_t, 256> versions{};
        versions.fill(kUnknownVersion);
        return versions;
    }();
    void ForgetVersions();
    std::mutex m_versionMutex;
    std::array<int32_t, 256> m_versions = kNoVersions;
    // The reply of the exchange running (under the command lock), kept from
    // one exchange to the next: a fresh buffer for every reply was an
    // allocation and a release each time.
    std::vector<uint8_t> m_exchangeReply;

    bool m_streamActive = false;
    uint32_t m_streamTick = 0;
    bool m_streamStarted = false;      // a first block has come
    uint32_t m_streamBlock = 0;        // number of the last block taken
    std::vector<uint8_t> m_streamAcks; // the acknowledgements of one step
    unsigned m_streamLimit = 0;        // the most bytes the running stream may bring
    uint64_t m_streamAnnounced = 0;    // what the unit announced for it
    uint8_t m_streamCode = 0;          // 0x41 or 0x42
    std::string m_streamPath;
    CStreamBound m_streamBound;
    std::string m_streamError;
    unsigned m_liveImageLimit = kDefaultLiveImageLimit;
    unsigned m_downloadLimit = 0;
    std::string m_exchangeProblem;
    bool m_uploadActive = false;
    uint32_t m_uploadTick = 0;
    int m_blocksSent = 0;
    int m_blocksAcknowledged = 0;
    int m_window = 5;
    uint64_t m_uploadLength = 0;
    uint64_t m_uploadPosition = 0;
    bool m_applyActive = false;
    uint32_t m_applyTick = 0;
    int m_fileFetchFailures = 0;

    std::string m_relayCustomer;
    std::string m_relaySite;
    CCommandProcessor* m_relayProcessor = nullptr;
    std::string m_connectError;
    bool m_logOnRefused = false;

    // unit command families
    uint32_t m_downloadHistorySize = 25;
    std::mutex m_layoutMutex;
    CNumberTable2 m_cameraLayout;
    bool HistoryFileExchange(const std::vector<uint8_t>& request, int version, SHistoryFile& file,
                             const CManualResetEvent* runEvent, const ProgressText& progress,
                             const std::string& progressFormat, const std::string& progressTime);
    bool GetDays(uint8_t code, int number, std::vector<CDateTime>& dates, std::vector<uint32_t>& counts);
    bool CameraInLayout(int card, int channel, int camera);
};

// Holds the command lock and the busy flag for one command and gives them
// back when it goes out of scope, unless the command keeps them for a
// caller-driven exchange.
class CCommandProcessor::CLockedCommand {
public:
    explicit CLockedCommand(CCommandProcessor& processor);
    ~CLockedCommand();
    CLockedCommand(const CLockedCommand&) = delete;
    CLockedCommand& operator=(const CLockedCommand&) = delete;

    bool Held() const { return m_held; }
    // The lock stays with the processor after this object ends.
    void Keep() { m_kept = true; }

private:
    CCommandProcessor& m_processor;
    bool m_held;
    bool m_kept = false;
};
