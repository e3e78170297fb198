#pragma once

#include "platform/CriticalSection.h"
#include "platform/SingleLock.h"
#include "protocol/KVUtils.h"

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
