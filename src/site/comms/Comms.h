#pragma once

#include "platform/ManualResetEvent.h"
#include "site/comms/UnitComms.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CBuildFile;
class CCommandProcessor;
class CCriticalSection;
class CFtpConnection;
class CHttpConnection;
class CHttpFile;
class CInternetFile;
class CInternetSession;
class CSiteListData;
class ICommsClock;
class ICommsStatus;
class IDialler;

// The connection manager: brings up the link to a site before its units
// connect (dial-up, the relay service, or the units' own addresses), keeps
// the relay-service client while a relay site is connected, and offers FTP
// transfers and cgi requests to units over per-unit connections. Every
// operation returns a success flag and never throws.
class CComms : public IUnitComms {
public:
    // The site list is the main frame's, not owned. The dial-up link goes
    // through NetworkManager unless SetDialler installs another dialler.
    explicit CComms(CSiteListData* siteList, const std::string& agent = "KelmView");
    // Hangs up a dial-up link still up and restores automatic dialling.
    ~CComms() override;
    CComms(const CComms&) = delete;
    CComms& operator=(const CComms&) = delete;

    void SetDialler(std::unique_ptr<IDialler> dialler);
    void SetClock(std::shared_ptr<ICommsClock> clock);
    // The command-line options "/Connection:" (the phone-book entry) and
    // "/ReconnectTime:" (seconds between automatic reconnections).
    void SetCommandLineOptions(const std::string& connection, const std::string& reconnectTime);
    // Whether this manager made a connect (false at first; it lives as long
    // as the program's frame): the reconnect delay applies only after the
    // first.
    bool ConnectMadeThisRun() const { return m_connectMade; }
    void SetConnectMadeThisRun(bool made) { m_connectMade = made; }

    // ---- the link ----------------------------------------------------------
    // True when the link is up, the site has a unit and no disconnect came
    // in meanwhile. status may be null.
    bool Connect(int siteIndex, bool& notDialUp, int& unitCount, ICommsStatus* status, bool automatic, bool reconnect);
    // True when a site was current. Cancels a connect in progress.
    bool Disconnect();
    void SaveAutodial();
    void RestoreAutodial();
    bool DisableAutodial();
    bool DialUp();
    bool ConnectPellorin();

    int GetCurrentSite() const { return m_currentSite; }
    bool IsConnectIdle() const { return m_connectIdle.IsSet(); }
    // The relay-service client while a relay site is connected, else null.
    CCommandProcessor* GetRelayClient() const override;
    // Null when libcurl could not be set up.
    CInternetSession* GetSession() const { return m_session.get(); }

    // ---- FTP and cgi requests by unit index ---------------------------------
    // Nothing in the program opens per-unit connections yet; whatever comes
    // to open them hands them over here. Connect and Disconnect drop them.
    void AttachFTPConnection(int unitIndex, std::unique_ptr<CFtpConnection> connection);
    void AttachHTTPConnection(int unitIndex, std::unique_ptr<CHttpConnection> connection);

    bool GetFTPFile(int unitIndex, const std::string& path, CBuildFile* buffer, int sizeHint, CCriticalSection* sync,
                    const CManualResetEvent* run, bool changeFolder, bool* timedOut);
    bool PutFTPFile(int unitIndex, const std::string& path, const uint8_t* data, int length, bool changeFolder,
                    bool* timedOut);
    bool OpenFTPFile(int unitIndex, const std::string& path, CBuildFile* buffer, int sizeHint, CCriticalSection* sync,
                     const CManualResetEvent* run);
    bool ReadFTPFile(int unitIndex, const std::string& path, CBuildFile* buffer, int sizeHint, CCriticalSection* sync,
                     const CManualResetEvent* run);
    bool CloseFTPFile(int unitIndex);

    // The request for the cgi object, sent: null when a disconnect cancels a
    // connect, when the unit has no HTTP connection, or when the request
    // failed (error, when given, then holds the error number).
    std::unique_ptr<CHttpFile> SendHTTPRequest(int unitIndex, const std::string& object, int* error = nullptr) override;
    bool CopyFile(int unitIndex, const std::string& from, const std::string& to);
    bool DeleteFile(int unitIndex, const std::string& fileName, const std::string* root);
    bool SendCommand(int unitIndex, const std::string& object);
    bool SendCgiRequest(int unitIndex, const std::string& object) override { return RunCgi(unitIndex, object, true); }

    // The object with its query escaped pair by pair: after the first "?",
    // every character of a name or value that is not a letter or a digit
    // becomes "%" and two upper-case hexadecimal digits; the "=" and "&"
    // between them stay.
    static std::string EscapeQuery(const std::string& object);
    // The path's folder (with its final separator; "/" when it has none)
    // and file name.
    static void SplitPath(const std::string& path, std::string& folder, std::string& name);

private:
    using QueryValues = std::vector<std::pair<std::string, std::string>>;

    void ShowStatus(const std::string& text);
    void CloseConnections();
    // Hangs up the site's dial-up link when this manager dialled it.
    void HangUpSite(int site);
    // Drops the per-unit connections and the relay client and restores
    // automatic dialling; the connect's own teardown and Disconnect's.
    void DropLink();
    // Replaces the relay client under its lock; the old one is deleted
    // outside it.
    void SetRelay(std::unique_ptr<CCommandProcessor> relay);
    // Ends early when a disconnect cancels the connect or the program is
    // asked to stop.
    void WaitReconnectDelay();
    // Whether the connect under way is to give up: a disconnect cancelled
    // it, or the program was asked to stop.
    bool ConnectCancelled() const;
    void OnDialState(int state, int error, const std::string& errorText);
    std::unique_ptr<CHttpFile> SendRequest(int unitIndex, const std::string& object, int* error);
    // Sends the cgi request and reads (unless not wanted) and drops its answer.
    bool RunCgi(int unitIndex, const std::string& object, bool readAnswer);
    CFtpConnection* FtpSlot(int unitIndex) const;
    // Sets the folder; on a dropped link logs on again once with the
    // fallback account (first or second) into the same slot.
    bool ChangeFolder(int unitIndex, const std::string& folder, int account, bool* timedOut);
    // The start of a whole-file transfer: clears the timed-out flag, checks
    // the slot, splits the path and changes folder when asked (first
    // fallback account); false when the transfer cannot go on.
    bool StartTransfer(int unitIndex, const std::string& path, bool changeFolder, bool* timedOut, std::string& name);
    // Reads one piece of up to 4096 bytes and appends it (under sync, when
    // given, locked within 1000 ms): 1 when a piece was taken and the run
    // event, when given, is still set; 0 at the end; -1 on a failure.
    static int ReadPiece(CInternetFile& file, CBuildFile& buffer, CCriticalSection* sync, const CManualResetEvent* run,
                         const std::string& path);

    CSiteListData* m_siteList;
    std::vector<std::unique_ptr<CFtpConnection>> m_ftp;
    std::vector<std::unique_ptr<CHttpConnection>> m_http;
    std::unique_ptr<CInternetSession> m_session;
    std::atomic<int> m_currentSite{-1};
    std::unique_ptr<CInternetFile> m_openFile;
    std::atomic<bool> m_dialHandle{false};
    std::atomic<bool> m_dialFinished{false};
    std::atomic<bool> m_dialConnected{false};
    std::atomic<bool> m_connectMade{false};
    std::mutex m_statusMutex;
    ICommsStatus* m_status = nullptr;
    CManualResetEvent m_connectIdle{true};
    CManualResetEvent m_connectAllowed{true};
    uint32_t m_savedAutodial[2] = {0, 0};
    bool m_autodialSaved = false;
    mutable std::mutex m_relayMutex;
    std::unique_ptr<CCommandProcessor> m_relay; // under m_relayMutex

    std::unique_ptr<IDialler> m_dialler;
    std::shared_ptr<ICommsClock> m_clock;
    std::string m_connectionOption;
    std::string m_reconnectTimeOption;
};
