#pragma once

#include "platform/DateTime.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The program's settings, one fixed group of values per operation, kept in
// the settings store (CRegistryStore). Every operation opens its key itself,
// creating it when missing, so a CRegistry object holds no state and is meant
// to live on the stack.
//
// Readers first set their outputs to the defaults and replace each by the
// value read. Writers return true only when the store could be opened and the
// changed store was written to disk.
class CRegistry {
public:
    CRegistry() = default;
    ~CRegistry() = default;

    // Recent
    bool WriteLastDirectory(const std::string& folder);
    bool ReadLastDirectory(std::string& folder);
    // The File menu's recent files, most recent first: "File1" to "File16"
    // of the key "Recent File List". Writing replaces the whole key, so
    // nothing beyond the list stays in it.
    static constexpr size_t kRecentFileCount = 16;
    bool ReadRecentFiles(std::vector<std::string>& files);
    bool WriteRecentFiles(const std::vector<std::string>& files);
    bool WriteSaveHistorySettings(const std::string& folder, int fileDuration, int displayXth, bool useAltName,
                                  const std::string& altName, bool useAltCaption, const std::string& altCaption);
    bool ReadSaveHistorySettings(std::string& folder, int& fileDuration, int& displayXth, bool& useAltName,
                                 std::string& altName, bool& useAltCaption, std::string& altCaption);
    bool WriteSaveHistorySession(int session, int sessionNumber, const std::string& sessionText, int incident,
                                 int incidentNumber, const std::string& incidentText);
    bool ReadSaveHistorySession(int& session, int& sessionNumber, std::string& sessionText, int& incident,
                                int& incidentNumber, std::string& incidentText);
    bool WriteAVIFileName(const std::string& fileName);
    bool ReadAVIFileName(std::string& fileName);
    bool WriteAVIMWFDirectory(const std::string& folder);
    bool ReadAVIMWFDirectory(std::string& folder);
    bool WriteAVISettings(const std::string& text, bool useText, bool timeAveraging, int additionalLines);
    // additionalLines keeps the caller's value when none is stored.
    bool ReadAVISettings(std::string& text, bool& useText, bool& timeAveraging, int& additionalLines);
    bool WriteAVIMaxFileSize(int megabytes);
    bool ReadAVIMaxFileSize(int& megabytes);
    bool WriteFlipVideo(bool flip);
    bool ReadFlipVideo(bool& flip);
    bool WriteInterlace(bool interlace);
    bool ReadInterlace(bool& interlace);

    // Preferences
    bool ReadSiteListFile(std::string& path);
    bool ReadSiteListFiles(std::vector<std::string>& paths);
    bool WriteSiteListFiles(const std::vector<std::string>& paths);
    bool WriteSaveHistTimes(int secondsBefore, int secondsAfter);
    bool ReadSaveHistTimes(int& secondsBefore, int& secondsAfter);
    bool WriteHistorySizes(int localMegabytes, int downloadMegabytes);
    bool ReadHistorySizes(int& localMegabytes, int& downloadMegabytes);
    bool WriteMinimumTextSize(int size);
    bool ReadMinimumTextSize(int& size);
    bool WriteMinimumTextWindowWidth(int width);
    bool ReadMinimumTextWindowWidth(int& width);
    // The most bytes one live image may bring (0: the program's default).
    bool ReadLiveImageLimit(int& bytes);
    // The most bytes one file download may bring, whatever its unit
    // announces (0: the program's default).
    bool ReadDownloadLimit(int& bytes);
    bool WriteCheckPing(bool check);
    bool ReadCheckPing(bool& check);
    bool WriteSortCameras(bool sort);
    bool ReadSortCameras(bool& sort);
    bool WriteSoftwareUpdateDir(const std::string& folder);
    bool ReadSoftwareUpdateDir(std::string& folder);
    // The log-on a unit gets when its site names no user or password:
    // "Default User Name" and "Default Password" (scrambled) under Preferences,
    // "username" and "quibbler" when missing. True when both were read.
    bool WriteLogOnDefaults(const std::string& userName, const std::string& password);
    bool ReadLogOnDefaults(std::string& userName, std::string& password);
    // Where units called through the relay service connect back to: this
    // client's address as the units see it, and the port it listens on.
    bool WriteCallBack(uint32_t address, uint32_t port);
    bool ReadCallBack(uint32_t& address, uint32_t& port);

    // The FTP accounts the connection manager logs on with again after a
    // unit's FTP connection dropped: "FTP User Name 1"/"FTP Password 1"
    // (file transfers, default user "tolvo") and "FTP User Name 2"/
    // "FTP Password 2" (chunked downloads, default user "merkl") under
    // Preferences, passwords scrambled and empty by default. Account is 1 or
    // 2; true when both values were read.
    bool WriteFallbackFTPAccount(int account, const std::string& userName, const std::string& password);
    bool ReadFallbackFTPAccount(int account, std::string& userName, std::string& password);

    // Preferences\HC: the hidden cameras of a site, found by customer and site
    // name without regard to case.
    bool ReadHiddenCameras(const std::string& customer, const std::string& site, std::vector<uint32_t>& cameras);
    bool WriteHiddenCameras(const std::string& customer, const std::string& site, const std::vector<uint32_t>& cameras);

    // Sites\<customer>\<site>\MultiCam\View<panes>. With both names null the
    // current site of the installed source is used ("Cust" and "Site" when
    // it has none).
    bool WriteMultiCamView(const std::string* customer, const std::string* site, int panes,
                           const std::vector<uint32_t>& cameras);
    bool ReadMultiCamView(const std::string* customer, const std::string* site, int panes,
                          std::vector<uint32_t>& cameras);
    // The customer and site names of the current site, false when there is
    // none; the main frame installs it over its site list at start-up.
    using CurrentSiteSource = std::function<bool(std::string& customer, std::string& site)>;
    static void InstallCurrentSiteSource(CurrentSiteSource source);

    // AutoTest
    bool WriteAutoTest(bool getImages, const CDateTime& time, bool setTime);
    bool ReadAutoTest(bool& getImages, CDateTime& time, bool& setTime);

    // Pellorin: the relay-service servers and the relay log-on.
    bool WritePellorinServers(const std::string& userName, const std::string& password,
                              const std::vector<uint32_t>& addresses, const std::vector<uint32_t>& ports,
                              const std::vector<bool>& enabled);
    bool ReadPellorinServers(std::string& userName, std::string& password, std::vector<uint32_t>& addresses,
                             std::vector<uint32_t>& ports, std::vector<bool>& enabled);

    // The system's Internet settings. Linux has no counterpart; they live in
    // the store under "System Internet Settings", so the logic that saves,
    // switches off and restores them works and changes nothing outside.
    // A missing "EnableAutodial" reads as 0 (automatic dialling off).
    bool ReadAutodial(uint32_t& localMachine, uint32_t& defaultUser);
    bool WriteAutodial(uint32_t localMachine, uint32_t defaultUser);
    // Reports "GlobalUserOffline" (unchanged when missing), then writes 0.
    bool SwitchOffGlobalOffline(uint32_t& globalUserOffline);
};

// Makes the command socket take its default log-on from the settings store
// (CRegistry::ReadLogOnDefaults). The application calls it at start-up.
void InstallRegistryLogOnDefaults();
