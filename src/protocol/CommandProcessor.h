#pragma once

#include "platform/CriticalSection.h"
#include "platform/SingleLock.h"
#include "platform/DateTime.h"
#include "protocol/AccessControlSettings.h"
#include "protocol/KVUtils.h"
#include "protocol/RegisterSettings.h"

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

    bool Connect(bool checkPing, bool resetMode, bool autoTestMode, CCommandProcessor* relayProcessor);
    bool Disconnect();
    bool ConnectRelay(const std::string& userName, const std::string& password, uint32_t address, uint16_t port);
    bool IsConnected() const;
    // Why the last Connect failed, for the operator; empty after a success.
    const std::string& LastConnectError() const { return m_connectError; }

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
    bool LogOff();

    // ---- files and unit control (0x05 to 0x0B, 0x40 to 0x43) -------------
    bool GetFileSize(const std::string& path, uint64_t& size);
    bool GetFile(const std::string& path, CBuildFile& buffer, const CManualResetEvent* runEvent, bool live,
                 bool* linkLost);
    bool StartGetFile(const std::string& path, CBuildFile& buffer, unsigned reserve, bool live);
    bool ReceiveFileBlock(CBuildFile& buffer, bool& done, bool cancel, bool live);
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
    bool StartRegisterSearch(int reg, const CDateTime& from, const CDateTime& to,
                             const std::vector<std::string>& words, const std::vector<uint32_t>& links,
                             bool caseFlag);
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
    static std::vector<uint8_t> TransSearchRequest(uint8_t code, int number, const CDateTime& from,
                                                   const CDateTime& to, const std::vector<std::string>& words,
                                                   const std::vector<uint32_t>& links, bool caseFlag, int version);
    static std::vector<uint8_t> RegisterSettingsRequest(int reg, const SRegisterSettings& settings);

    // ---- police events (0x90 to 0x92) --------------------------------------
    // A camera is named by card, channel and camera number. The events of a
    // day are four parallel lists in start order, eight trigger codes each.
    bool GetPoliceDays(int card, int channel, int camera, std::vector<CDateTime>& dates,
                       std::vector<uint32_t>& counts);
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
    bool GetAccessControlTransData(int controller, const CDateTime& start, std::unique_ptr<char[]>& buffer,
                                   int& size);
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

    // The 66 codes asked for at connect time, in the order they are asked.
    static const std::vector<uint32_t>& ConnectTimeCodes();

protected:
    // What an exchange hands each reply frame whose code matches and whose
    // status is a success: true when the frame was read whole and sound.
    using ReplyReader = std::function<bool(const uint8_t* reply, int length)>;

    // The exchange every command follows: take the lock, up to 3 attempts of
    // flush, send and receive, release the lock. With multiFrame, replies of
    // status 8 are read on until one of status 0. reset empties the
    // caller's containers before each attempt and after a failure.
    bool Exchange(const std::vector<uint8_t>& request, int capacity, uint32_t timeoutMs, const ReplyReader& read,
                  bool multiFrame = false, const std::function<void()>& reset = {});
    // One attempt's send and receive, for commands whose exchange differs;
    // the caller holds the lock.
    bool SendRequest(const std::vector<uint8_t>& request);
    int Receive(std::vector<uint8_t>& reply, int capacity, uint32_t timeoutMs);

    // Serialises commands: taken by Exchange and the caller-driven starts.
    class CLockedCommand;

private:
    void DropSocket();
    bool FinishStream(bool ok);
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
                            const ReplyReader& read, const std::function<void()>& reset);
    // Sends each frame and waits for its acknowledgement; false at the first
    // failure. The caller holds the lock.
    bool SendAcknowledgedFrames(const std::vector<std::vector<uint8_t>>& frames, int capacity, uint32_t timeoutMs);

    std::unique_ptr<CCommandSocket> m_socket;
    int m_serverIndex = -1;
    int m_multiplier = 1;
    bool m_resetMode = false;

    CCriticalSection m_section;
    CSingleLock m_lock{m_section};
    std::atomic<bool> m_busy{false};
    std::atomic<std::thread::id> m_lockHolder{};

    std::atomic<uint32_t> m_lastPingTime{1000};
    bool m_imageSettingsFlag1 = false;
    bool m_imageSettingsFlag2 = false;

    std::mutex m_versionMutex;
    std::vector<uint32_t> m_versionCodes;
    std::vector<uint32_t> m_versions;

    bool m_streamActive = false;
    uint32_t m_streamTick = 0;
    bool m_streamStarted = false; // a first block has come
    uint32_t m_streamBlock = 0;   // number of the last block taken
    std::vector<uint8_t> m_streamReply;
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
