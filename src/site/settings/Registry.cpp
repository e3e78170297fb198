/*
 * Loads and saves the program's persistent settings, going through a short-lived CGroup that opens
 * a key, reads or writes its values and commits at Finish. Readers generally put defaults into
 * their outputs first, so that a missing value leaves a usable setting, and tell by their result
 * what was found. Lists are stored as numbered values, and their readers and writers must agree on
 * where the numbering starts and what ends it. Passwords are converted on the way in and out. The
 * only state shared between operations in memory is the source of the current site, guarded by a
 * mutex.
 */
#include "site/settings/Registry.h"

#include "platform/NoCase.h"
#include "platform/RegistryStore.h"
#include "protocol/LogOnDefaults.h"
#include "site/common/IPv4Text.h"
#include "site/settings/StoredPassword.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace {

// Each path lists nested key names, outermost first: {"Preferences", "HC"} is the key HC inside
// Preferences.
const RegistryKeyPath kRecent{"Recent"};
const RegistryKeyPath kRecentFileList{"Recent File List"};
const RegistryKeyPath kPreferences{"Preferences"};
const RegistryKeyPath kHiddenCameras{"Preferences", "HC"};
const RegistryKeyPath kAutoTest{"AutoTest"};
const RegistryKeyPath kPellorin{"Pellorin"};
const RegistryKeyPath kLocalMachineInternet{"System Internet Settings", "Local Machine"};
const RegistryKeyPath kDefaultUserInternet{"System Internet Settings", "Default User"};
const RegistryKeyPath kCurrentUserInternet{"System Internet Settings", "Current User"};

// Used for a server whose port is not stored, or for which the caller of WritePellorinServers
// passed none.
constexpr uint32_t kDefaultRelayPort = 5201;
constexpr uint32_t kDefaultCallBackPort = 5210;
// A damaged store could claim any count; no layout has more panes than this.
constexpr uint32_t kMaxMultiCamPanes = 1024;

// Joins without a separator: "Camera" and 3 give "Camera3". A caller that wants a space puts it at
// the end of the name, as in "FTP Password ".
std::string Numbered(const char* name, uint64_t n)
{
    return name + std::to_string(n);
}

// Guards the source below, which one thread may replace while another builds a multi-camera key
// from it.
std::mutex g_currentSiteMutex;
CRegistry::CurrentSiteSource g_currentSiteSource;

// One key of the store opened for one operation: created when missing, as
// every operation on the program's key does.
class CGroup {
public:
    explicit CGroup(RegistryKeyPath key)
        : m_key(std::move(key))
    {
        // A key that can be neither found nor created leaves m_open false; Text, Number and Flag
        // then fail without asking the store, and Finish returns false.
        m_open = m_store.KeyExists(m_key) || m_store.CreateKey(m_key);
    }

    bool IsOpen() const { return m_open; }
    CRegistryStore& Store() { return m_store; }
    const RegistryKeyPath& Key() const { return m_key; }

    bool Text(const std::string& name, std::string& text)
    {
        // Read into a local first, so that the caller's text keeps its default when the value is
        // missing.
        std::string value;
        if (!m_open || !m_store.ReadText(m_key, name, value))
            return false;
        text = std::move(value);
        return true;
    }
    // Tells a missing value (nullopt) from a stored empty one, a difference that the password
    // writers pass on to StoredFormFor.
    std::optional<std::string> OptionalText(const std::string& name)
    {
        std::string text;
        return Text(name, text) ? std::optional<std::string>(std::move(text)) : std::nullopt;
    }
    bool Number(const std::string& name, uint32_t& number) { return m_open && m_store.ReadNumber(m_key, name, number); }
    bool Number(const std::string& name, int& number)
    {
        // Signed numbers are stored as their 32-bit pattern: -1 is written as 4294967295, and the
        // cast below turns it back into -1.
        uint32_t value = 0;
        if (!Number(name, value))
            return false;
        number = static_cast<int>(value);
        return true;
    }
    bool Flag(const std::string& name, bool& flag)
    {
        uint32_t value = 0;
        if (!Number(name, value))
            return false;
        // Any nonzero number counts as true, although SetFlag writes only 1 or 0.
        flag = value != 0;
        return true;
    }

    // The setters neither check m_open nor report a result; a writer learns from Finish that its
    // key was not open.
    void SetText(const std::string& name, const std::string& text) { m_store.WriteText(m_key, name, text); }
    void SetNumber(const std::string& name, uint32_t number) { m_store.WriteNumber(m_key, name, number); }
    void SetNumber(const std::string& name, int number) { SetNumber(name, static_cast<uint32_t>(number)); }
    void SetFlag(const std::string& name, bool flag) { SetNumber(name, flag ? 1u : 0u); }

    // Writes what the operation changed (a reader's newly created key too);
    // the writers' result.
    bool Finish() { return m_open && m_store.Commit(); }

private:
    CRegistryStore m_store;
    RegistryKeyPath m_key;
    bool m_open = false;
};

// A single text of a key.
bool WriteOneText(const RegistryKeyPath& key, const char* name, const std::string& text)
{
    CGroup group(key);
    group.SetText(name, text);
    return group.Finish();
}

bool ReadOneText(const RegistryKeyPath& key, const char* name, std::string& text)
{
    text.clear();
    CGroup group(key);
    const bool read = group.Text(name, text);
    // The result of Finish is dropped, so the caller learns only whether the value was found, not
    // whether a newly created key could be committed.
    group.Finish();
    return read;
}

// A single number or flag of a key.
template <typename T>
bool WriteOneNumber(const RegistryKeyPath& key, const char* name, T value)
{
    CGroup group(key);
    if constexpr (std::is_same_v<T, bool>)
        group.SetFlag(name, value);
    else
        group.SetNumber(name, value);
    return group.Finish();
}

template <typename T>
bool ReadOneNumber(const RegistryKeyPath& key, const char* name, T& value, T fallback)
{
    // The fallback stays in place when the read fails, so a caller may ignore the result:
    // ReadMinimumTextSize then yields 12.
    value = fallback;
    CGroup group(key);
    bool read;
    // A bool cannot bind to the reference parameter of either Number overload, so it must go
    // through Flag; if constexpr drops the branch that would not compile for T.
    if constexpr (std::is_same_v<T, bool>)
        read = group.Flag(name, value);
    else
        read = group.Number(name, value);
    group.Finish();
    return read;
}

// Both values must be present and equal apart from case, so "North" matches a stored "NORTH",
// while a subkey that lacks either value matches no site.
bool MatchesSite(CGroup& group, const RegistryKeyPath& key, const std::string& customer, const std::string& site)
{
    std::string storedCustomer;
    std::string storedSite;
    return group.Store().ReadText(key, "Customer", storedCustomer) && group.Store().ReadText(key, "Site", storedSite) &&
           EqualNoCase(storedCustomer, customer) && EqualNoCase(storedSite, site);
}

// The HC subkey that holds the site's hidden cameras; false when none does.
bool FindHiddenCamerasKey(CGroup& group, const std::string& customer, const std::string& site, std::string& name)
{
    // Walks the subkeys by position until EnumKey reports no more. The first match wins, and name
    // then holds the subkey that the caller appends to the HC path.
    for (size_t i = 0; group.Store().EnumKey(group.Key(), i, name); ++i) {
        RegistryKeyPath key = group.Key();
        key.push_back(name);
        if (MatchesSite(group, key, customer, site))
            return true;
    }
    // Without this, name could still hold a subkey that belongs to another site.
    name.clear();
    return false;
}

// Builds the path of the view for one number of panes. The installed source is asked only when
// both pointers are null; a single missing name just gets its fallback. Customer "North", no site
// and 4 panes give Sites, North, Site, MultiCam, View4.
RegistryKeyPath MultiCamKey(const std::string* customer, const std::string* site, int panes)
{
    std::string customerName = customer ? *customer : std::string();
    std::string siteName = site ? *site : std::string();
    if (!customer && !site) {
        CRegistry::CurrentSiteSource source;
        {
            // The source is copied under the lock and called after its release, so a slow source
            // does not hold up InstallCurrentSiteSource, and one that calls it does not deadlock.
            std::lock_guard lock(g_currentSiteMutex);
            source = g_currentSiteSource;
        }
        if (source)
            source(customerName, siteName);
    }
    // Empty names are replaced so that the path has no empty part. The cast through uint32_t keeps
    // the number to 32 bits: panes of -1 give View4294967295.
    return {"Sites", customerName.empty() ? "Cust" : customerName, siteName.empty() ? "Site" : siteName, "MultiCam",
            Numbered("View", static_cast<uint64_t>(static_cast<uint32_t>(panes)))};
}

// "EnableAutodial" as its first 4 bytes, low byte first; a shorter value is
// padded with zeros and a missing one reads as 0.
bool ReadAutodialValue(const RegistryKeyPath& key, uint32_t& value)
{
    CGroup group(key);
    if (!group.IsOpen())
        return false;
    uint32_t type = 0;
    std::string data;
    value = 0;
    // The bytes FF 01 give 0x000001FF. The cast through unsigned char matters for bytes of 0x80
    // and above, which a signed char would extend into the higher bytes.
    if (group.Store().ReadValue(key, "EnableAutodial", type, data))
        for (size_t i = 0; i < 4 && i < data.size(); ++i)
            value |= static_cast<uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    group.Finish();
    // True means only that the key was open; a missing value also gets here, with value at 0.
    return true;
}

bool WriteAutodialValue(const RegistryKeyPath& key, uint32_t value)
{
    CGroup group(key);
    // Four bytes are written whatever the number, in the order ReadAutodialValue expects:
    // 0x00000102 becomes 02 01 00 00.
    std::string data(4, '\0');
    for (size_t i = 0; i < 4; ++i)
        data[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    group.Store().WriteValue(key, "EnableAutodial", kRegBinary, data);
    return group.Finish();
}

} // namespace

bool CRegistry::WriteLastDirectory(const std::string& folder)
{
    return WriteOneText(kRecent, "LastDirectory", folder);
}

bool CRegistry::ReadLastDirectory(std::string& folder)
{
    return ReadOneText(kRecent, "LastDirectory", folder);
}

bool CRegistry::ReadRecentFiles(std::vector<std::string>& files)
{
    files.clear();
    CGroup group(kRecentFileList);
    // Missing and empty entries are skipped instead of ending the list. With only File1 and File3
    // stored the result has two files, so a position in it need not match the stored number.
    for (size_t n = 1; n <= kRecentFileCount; ++n)
        if (std::optional<std::string> file = group.OptionalText(Numbered("File", n)); file && !file->empty())
            files.push_back(std::move(*file));
    group.Finish();
    return group.IsOpen();
}

// The key is written anew: entries beyond the list (an older program's, a
// damaged store's) go with it, so that they do not weigh on every session of
// the store.
bool CRegistry::WriteRecentFiles(const std::vector<std::string>& files)
{
    CGroup group(kRecentFileList);
    if (group.IsOpen()) {
        group.Store().DeleteKey(group.Key());
        group.Store().CreateKey(group.Key());
    }
    // The stored numbers start at 1, so files[0] goes to File1. Files beyond kRecentFileCount are
    // dropped, which matches the range that ReadRecentFiles looks at.
    for (size_t n = 1; n <= std::min(files.size(), kRecentFileCount); ++n)
        group.SetText(Numbered("File", n), files[n - 1]);
    return group.Finish();
}

bool CRegistry::WriteSaveHistorySettings(const std::string& folder, int fileDuration, int displayXth, bool useAltName,
                                         const std::string& altName, bool useAltCaption, const std::string& altCaption)
{
    CGroup group(kRecent);
    group.SetText("SaveHistoryDirectory", folder);
    group.SetNumber("SaveHistFileDuration", fileDuration);
    group.SetNumber("SaveHistDisplayXth", displayXth);
    group.SetFlag("SaveHistUseALtName", useAltName);
    group.SetText("SaveHistAltName", altName);
    group.SetFlag("SaveHistUseALtCaption", useAltCaption);
    group.SetText("SaveHistAltCaption", altCaption);
    return group.Finish();
}

bool CRegistry::ReadSaveHistorySettings(std::string& folder, int& fileDuration, int& displayXth, bool& useAltName,
                                        std::string& altName, bool& useAltCaption, std::string& altCaption)
{
    // These defaults stand for whichever values are missing, so the outputs are usable even when
    // the result is false.
    folder.clear();
    fileDuration = 60;
    displayXth = 50;
    useAltName = false;
    altName.clear();
    useAltCaption = false;
    altCaption.clear();
    CGroup group(kRecent);
    bool all = group.Text("SaveHistoryDirectory", folder);
    // The read stands to the left of && so that it runs even after an earlier miss. With all on
    // the left, the first missing value would keep the later ones from being read.
    all = group.Number("SaveHistFileDuration", fileDuration) && all;
    all = group.Number("SaveHistDisplayXth", displayXth) && all;
    all = group.Flag("SaveHistUseAltName", useAltName) && all;
    all = group.Text("SaveHistAltName", altName) && all;
    all = group.Flag("SaveHistUseAltCaption", useAltCaption) && all;
    all = group.Text("SaveHistAltCaption", altCaption) && all;
    group.Finish();
    return all;
}

bool CRegistry::WriteSaveHistorySession(int session, int sessionNumber, const std::string& sessionText, int incident,
                                        int incidentNumber, const std::string& incidentText)
{
    CGroup group(kRecent);
    group.SetNumber("SaveHistSession", session);
    group.SetNumber("SaveHistSessionNumber", sessionNumber);
    group.SetText("SaveHistSessionOther", sessionText);
    group.SetNumber("SaveHistIncident", incident);
    group.SetNumber("SaveHistIncidentNumber", incidentNumber);
    group.SetText("SaveHistIncidentOther", incidentText);
    return group.Finish();
}

bool CRegistry::ReadSaveHistorySession(int& session, int& sessionNumber, std::string& sessionText, int& incident,
                                       int& incidentNumber, std::string& incidentText)
{
    // A missing value reads as 0 or as an empty text; the result is true only when all six are
    // stored.
    session = sessionNumber = incident = incidentNumber = 0;
    sessionText.clear();
    incidentText.clear();
    CGroup group(kRecent);
    bool all = group.Number("SaveHistSession", session);
    all = group.Number("SaveHistSessionNumber", sessionNumber) && all;
    all = group.Text("SaveHistSessionOther", sessionText) && all;
    all = group.Number("SaveHistIncident", incident) && all;
    all = group.Number("SaveHistIncidentNumber", incidentNumber) && all;
    all = group.Text("SaveHistIncidentOther", incidentText) && all;
    group.Finish();
    return all;
}

bool CRegistry::WriteAVIFileName(const std::string& fileName)
{
    return WriteOneText(kRecent, "SaveAVIFileName", fileName);
}

bool CRegistry::ReadAVIFileName(std::string& fileName)
{
    return ReadOneText(kRecent, "SaveAVIFileName", fileName);
}

bool CRegistry::WriteAVIMWFDirectory(const std::string& folder)
{
    return WriteOneText(kRecent, "AVIMWFDirectory", folder);
}

bool CRegistry::ReadAVIMWFDirectory(std::string& folder)
{
    return ReadOneText(kRecent, "AVIMWFDirectory", folder);
}

bool CRegistry::WriteAVISettings(const std::string& text, bool useText, bool timeAveraging, int additionalLines)
{
    CGroup group(kRecent);
    group.SetText("AVIText", text);
    group.SetFlag("UseAVIText", useText);
    group.SetFlag("AVITimeAveraging", timeAveraging);
    group.SetNumber("AVIAdditionalLines", additionalLines);
    return group.Finish();
}

bool CRegistry::ReadAVISettings(std::string& text, bool& useText, bool& timeAveraging, int& additionalLines)
{
    text.clear();
    useText = false;
    timeAveraging = false;
    CGroup group(kRecent);
    bool all = group.Text("AVIText", text);
    all = group.Flag("UseAVIText", useText) && all;
    all = group.Flag("AVITimeAveraging", timeAveraging) && all;
    all = group.Number("AVIAdditionalLines", additionalLines) && all;
    group.Finish();
    return all;
}

bool CRegistry::WriteAVIMaxFileSize(int megabytes)
{
    return WriteOneNumber(kRecent, "AVIMaxFileSize", megabytes);
}

bool CRegistry::ReadAVIMaxFileSize(int& megabytes)
{
    return ReadOneNumber(kRecent, "AVIMaxFileSize", megabytes, 0);
}

bool CRegistry::WriteFlipVideo(bool flip)
{
    return WriteOneNumber(kRecent, "Flip Video", flip);
}

bool CRegistry::ReadFlipVideo(bool& flip)
{
    return ReadOneNumber(kRecent, "Flip Video", flip, false);
}

bool CRegistry::WriteInterlace(bool interlace)
{
    return WriteOneNumber(kRecent, "Interlace", interlace);
}

bool CRegistry::ReadInterlace(bool& interlace)
{
    // Interlace is on when nothing is stored, unlike the other flags read this way, which default
    // to off.
    return ReadOneNumber(kRecent, "Interlace", interlace, true);
}

bool CRegistry::ReadSiteListFile(std::string& path)
{
    // This is the unnumbered value, which is also the first entry of the list in
    // ReadSiteListFiles.
    return ReadOneText(kPreferences, "SiteListFile", path);
}

bool CRegistry::ReadSiteListFiles(std::vector<std::string>& paths)
{
    paths.clear();
    CGroup group(kPreferences);
    std::string path;
    // The first file has no number and the second has 1: SiteListFile, SiteListFile1,
    // SiteListFile2. The first missing name ends the list, so files stored after a gap are not
    // read.
    for (uint64_t i = 0; group.Text(i == 0 ? std::string("SiteListFile") : Numbered("SiteListFile", i), path); ++i)
        paths.push_back(path);
    group.Finish();
    return group.IsOpen();
}

bool CRegistry::WriteSiteListFiles(const std::vector<std::string>& paths)
{
    CGroup group(kPreferences);
    // Runs one step past the list, and that step deletes the next name to mark the end for
    // ReadSiteListFiles. Two paths fill SiteListFile and SiteListFile1 and remove SiteListFile2; a
    // leftover SiteListFile3 is then out of the reader's reach. An empty list removes SiteListFile
    // itself.
    for (size_t i = 0; i <= paths.size(); ++i) {
        const std::string name = i == 0 ? std::string("SiteListFile") : Numbered("SiteListFile", i);
        if (i < paths.size())
            group.SetText(name, paths[i]);
        else
            group.Store().DeleteValue(group.Key(), name);
    }
    return group.Finish();
}

bool CRegistry::WriteSaveHistTimes(int secondsBefore, int secondsAfter)
{
    CGroup group(kPreferences);
    group.SetNumber("SaveHistTimeBefore", secondsBefore);
    group.SetNumber("SaveHistTimeAfter", secondsAfter);
    return group.Finish();
}

bool CRegistry::ReadSaveHistTimes(int& secondsBefore, int& secondsAfter)
{
    secondsBefore = 20;
    secondsAfter = 10;
    CGroup group(kPreferences);
    const bool before = group.Number("SaveHistTimeBefore", secondsBefore);
    const bool after = group.Number("SaveHistTimeAfter", secondsAfter);
    group.Finish();
    // One stored value is enough for true, while the other keeps its default; the save history
    // readers above need every value.
    return before || after;
}

bool CRegistry::WriteHistorySizes(int localMegabytes, int downloadMegabytes)
{
    CGroup group(kPreferences);
    group.SetNumber("LocalHistorySize", localMegabytes);
    group.SetNumber("DownloadHistorySize", downloadMegabytes);
    return group.Finish();
}

bool CRegistry::ReadHistorySizes(int& localMegabytes, int& downloadMegabytes)
{
    // With only a LocalHistorySize of 400 stored, the caller gets 400 and 25, and the result is
    // true.
    localMegabytes = 1000;
    downloadMegabytes = 25;
    CGroup group(kPreferences);
    const bool local = group.Number("LocalHistorySize", localMegabytes);
    const bool download = group.Number("DownloadHistorySize", downloadMegabytes);
    group.Finish();
    return local || download;
}

bool CRegistry::WriteMinimumTextSize(int size)
{
    return WriteOneNumber(kPreferences, "MinimumTextSize", size);
}

bool CRegistry::ReadMinimumTextSize(int& size)
{
    return ReadOneNumber(kPreferences, "MinimumTextSize", size, 12);
}

bool CRegistry::WriteMinimumTextWindowWidth(int width)
{
    return WriteOneNumber(kPreferences, "MinimumTextWindowWidth", width);
}

bool CRegistry::ReadMinimumTextWindowWidth(int& width)
{
    return ReadOneNumber(kPreferences, "MinimumTextWindowWidth", width, 0);
}

bool CRegistry::WriteCheckPing(bool check)
{
    return WriteOneNumber(kPreferences, "Check Ping", check);
}

bool CRegistry::ReadLiveImageLimit(int& bytes)
{
    return ReadOneNumber(kPreferences, "LiveImageLimit", bytes, 0);
}

bool CRegistry::ReadDownloadLimit(int& bytes)
{
    return ReadOneNumber(kPreferences, "DownloadLimit", bytes, 0);
}

bool CRegistry::ReadCheckPing(bool& check)
{
    return ReadOneNumber(kPreferences, "Check Ping", check, false);
}

bool CRegistry::WriteSortCameras(bool sort)
{
    return WriteOneNumber(kPreferences, "Sort Cameras", sort);
}

bool CRegistry::ReadSortCameras(bool& sort)
{
    return ReadOneNumber(kPreferences, "Sort Cameras", sort, false);
}

bool CRegistry::WriteSoftwareUpdateDir(const std::string& folder)
{
    return WriteOneText(kPreferences, "SoftwareUpdateDir", folder);
}

bool CRegistry::ReadSoftwareUpdateDir(std::string& folder)
{
    return ReadOneText(kPreferences, "SoftwareUpdateDir", folder);
}

bool CRegistry::WriteLogOnDefaults(const std::string& userName, const std::string& password)
{
    CGroup group(kPreferences);
    // The stored form must be fetched before it is overwritten below, because StoredFormFor takes
    // it along with the new password.
    const std::optional<std::string> previous = group.OptionalText("Default Password");
    group.SetText("Default User Name", userName);
    group.SetText("Default Password", StoredFormFor(password, previous));
    return group.Finish();
}

bool CRegistry::ReadLogOnDefaults(std::string& userName, std::string& password)
{
    // A default-constructed LogOnDefaults supplies the name and password that stand when the store
    // has none.
    const LogOnDefaults defaults;
    userName = defaults.userName;
    password = defaults.password;
    CGroup group(kPreferences);
    const bool user = group.Text("Default User Name", userName);
    std::string stored;
    const bool pass = group.Text("Default Password", stored);
    // Without this check a missing password would replace the default with whatever an empty
    // stored text converts to.
    if (pass)
        password = UnscrambledPassword(stored);
    group.Finish();
    return user && pass;
}

bool CRegistry::WriteFallbackFTPAccount(int account, const std::string& userName, const std::string& password)
{
    // Checked before the group is opened, so a refused account number neither creates a key nor
    // writes a value.
    if (account != 1 && account != 2)
        return false;
    CGroup group(kPreferences);
    const std::string passwordName = Numbered("FTP Password ", static_cast<uint64_t>(account));
    const std::optional<std::string> previous = group.OptionalText(passwordName);
    group.SetText(Numbered("FTP User Name ", static_cast<uint64_t>(account)), userName);
    group.SetText(passwordName, StoredFormFor(password, previous));
    return group.Finish();
}

bool CRegistry::ReadFallbackFTPAccount(int account, std::string& userName, std::string& password)
{
    // The default name is set before the account is checked: account 3 gets the same name as
    // account 1, an empty password and false.
    userName = account == 2 ? "merkl" : "tolvo";
    password.clear();
    if (account != 1 && account != 2)
        return false;
    CGroup group(kPreferences);
    const bool user = group.Text(Numbered("FTP User Name ", static_cast<uint64_t>(account)), userName);
    std::string stored;
    const bool pass = group.Text(Numbered("FTP Password ", static_cast<uint64_t>(account)), stored);
    if (pass)
        password = UnscrambledPassword(stored);
    group.Finish();
    return user && pass;
}

bool CRegistry::WriteCallBack(uint32_t address, uint32_t port)
{
    CGroup group(kPreferences);
    // The address is kept as text and the port as a number; ReadCallBack turns the text back with
    // ConvertAddressText.
    group.SetText("Call-back Address", FormatIPv4(address));
    group.SetNumber("Call-back Port", port);
    return group.Finish();
}

bool CRegistry::ReadCallBack(uint32_t& address, uint32_t& port)
{
    address = 0;
    port = kDefaultCallBackPort;
    CGroup group(kPreferences);
    std::string text;
    const bool found = group.Text("Call-back Address", text);
    if (found)
        address = ConvertAddressText(text);
    // The port does not affect the result: an address without a port gives true and port 5210,
    // while a port without an address is still read but gives false.
    group.Number("Call-back Port", port);
    group.Finish();
    return found;
}

bool CRegistry::ReadHiddenCameras(const std::string& customer, const std::string& site, std::vector<uint32_t>& cameras)
{
    cameras.clear();
    CGroup group(kHiddenCameras);
    std::string name;
    const bool found = FindHiddenCamerasKey(group, customer, site, name);
    if (found) {
        RegistryKeyPath key = group.Key();
        key.push_back(name);
        uint32_t code = 0;
        // Camera1, Camera2 and so on are read until the first missing number, so the writer has to
        // number them without gaps.
        for (uint64_t i = 1; group.Store().ReadNumber(key, Numbered("Camera", i), code); ++i)
            cameras.push_back(code);
    }
    group.Finish();
    // True with an empty list means that the site has an entry without cameras, as opposed to no
    // entry at all.
    return found;
}

bool CRegistry::WriteHiddenCameras(const std::string& customer, const std::string& site,
                                   const std::vector<uint32_t>& cameras)
{
    CGroup group(kHiddenCameras);
    if (!group.IsOpen())
        return false;
    std::string name;
    RegistryKeyPath key = group.Key();
    if (FindHiddenCamerasKey(group, customer, site, name)) {
        key.push_back(name);
        // The old subkey goes as a whole because the reader stops only at a gap: writing two
        // cameras over five would otherwise still read back five.
        group.Store().DeleteKey(key);
    } else {
        key.push_back("");
        // Looks for the lowest free subkey number by replacing the last part of the path: with 1
        // and 3 taken, the new subkey is 2.
        for (uint64_t n = 1;; ++n) {
            key.back() = std::to_string(n);
            if (!group.Store().KeyExists(key))
                break;
        }
    }
    group.Store().CreateKey(key);
    // Later lookups identify the subkey by these two values, since its number says nothing about
    // the site.
    group.Store().WriteText(key, "Customer", customer);
    group.Store().WriteText(key, "Site", site);
    for (size_t i = 0; i < cameras.size(); ++i)
        group.Store().WriteNumber(key, Numbered("Camera", i + 1), cameras[i]);
    return group.Finish();
}

bool CRegistry::WriteMultiCamView(const std::string* customer, const std::string* site, int panes,
                                  const std::vector<uint32_t>& cameras)
{
    CGroup group(MultiCamKey(customer, site, panes));
    // The count bounds what ReadMultiCamView takes, so a Camera5 left from an earlier, longer list
    // is ignored after four cameras are written.
    group.SetNumber("NumCams", static_cast<uint32_t>(cameras.size()));
    for (size_t i = 0; i < cameras.size(); ++i)
        group.SetNumber(Numbered("Camera", i + 1), cameras[i]);
    return group.Finish();
}

bool CRegistry::ReadMultiCamView(const std::string* customer, const std::string* site, int panes,
                                 std::vector<uint32_t>& cameras)
{
    cameras.clear();
    CGroup group(MultiCamKey(customer, site, panes));
    uint32_t count = 0;
    group.Number("NumCams", count);
    // A missing camera is skipped and the later ones move up, so the result can be shorter than
    // the stored count. The second limit keeps a damaged count from causing billions of reads.
    for (uint32_t i = 1; i <= count && i <= kMaxMultiCamPanes; ++i) {
        uint32_t code = 0;
        if (group.Number(Numbered("Camera", i), code))
            cameras.push_back(code);
    }
    group.Finish();
    return group.IsOpen();
}

void CRegistry::InstallCurrentSiteSource(CurrentSiteSource source)
{
    std::lock_guard lock(g_currentSiteMutex);
    g_currentSiteSource = std::move(source);
}

bool CRegistry::WriteAutoTest(bool getImages, const CDateTime& time, bool setTime)
{
    CGroup group(kAutoTest);
    group.SetFlag("Get Images", getImages);
    // ReadAutoTest accepts just this shape, eight characters with colons at positions 2 and 5, so
    // the two must change together.
    group.SetText("Time", time.Format("%H:%M:%S"));
    group.SetFlag("Set Time", setTime);
    return group.Finish();
}

bool CRegistry::ReadAutoTest(bool& getImages, CDateTime& time, bool& setTime)
{
    getImages = true;
    // Only the time of day is stored, so the day is a fixed one; 10:00:00 stands when no valid
    // time is found.
    time = CDateTime(2000, 1, 1, 10, 0, 0);
    setTime = false;
    CGroup group(kAutoTest);
    bool taken = group.Flag("Get Images", getImages);
    std::string text;
    if (group.Text("Time", text) && text.size() == 8 && text[2] == ':' && text[5] == ':') {
        int parts[3];
        bool digits = true;
        for (size_t i = 0; i < 3; ++i) {
            // The pairs start at positions 0, 3 and 6, so "07:45:30" gives 7, 45 and 30. A
            // character that is no digit yields a meaningless part, but digits then stays false
            // and the parts go unused.
            const char high = text[3 * i];
            const char low = text[3 * i + 1];
            digits = digits && high >= '0' && high <= '9' && low >= '0' && low <= '9';
            parts[i] = (high - '0') * 10 + (low - '0');
        }
        // Two digits cannot give a negative number, so only the upper limits need a check.
        // "25:00:00" has the right shape but fails here, and the default time stays.
        if (digits && parts[0] <= 23 && parts[1] <= 59 && parts[2] <= 59) {
            time = CDateTime(2000, 1, 1, parts[0], parts[1], parts[2]);
            taken = true;
        }
    }
    // The result is true when at least one of the three settings was accepted; a malformed time
    // does not count as one.
    taken = group.Flag("Set Time", setTime) || taken;
    group.Finish();
    return taken;
}

bool CRegistry::WritePellorinServers(const std::string& userName, const std::string& password,
                                     const std::vector<uint32_t>& addresses, const std::vector<uint32_t>& ports,
                                     const std::vector<bool>& enabled)
{
    CGroup group(kPellorin);
    if (!group.IsOpen())
        return false;
    // Has to come before DeleteKey, which removes the stored password together with the rest of
    // the key.
    const std::optional<std::string> previous = group.OptionalText("Password");
    // Starting from an empty key removes servers beyond the new list, which ReadPellorinServers
    // would otherwise go on to read.
    group.Store().DeleteKey(kPellorin);
    group.Store().CreateKey(kPellorin);
    // Without servers the name and password are not stored either, and the reader then returns
    // false at the missing user name.
    if (!addresses.empty()) {
        group.SetText("User Name", userName);
        group.SetText("Password", StoredFormFor(password, previous));
    }
    for (size_t i = 0; i < addresses.size(); ++i) {
        group.SetText(Numbered("IPAddr", i + 1), FormatIPv4(addresses[i]));
        // The port and enabled lists may be shorter than the addresses: with two addresses and one
        // entry in each, the second server gets port 5201 and is switched off.
        group.SetNumber(Numbered("Port", i + 1), i < ports.size() ? ports[i] : kDefaultRelayPort);
        group.SetFlag(Numbered("Enabled", i + 1), i < enabled.size() && enabled[i]);
    }
    return group.Finish();
}

bool CRegistry::ReadPellorinServers(std::string& userName, std::string& password, std::vector<uint32_t>& addresses,
                                    std::vector<uint32_t>& ports, std::vector<bool>& enabled)
{
    userName.clear();
    password.clear();
    addresses.clear();
    ports.clear();
    enabled.clear();
    CGroup group(kPellorin);
    std::string stored;
    // Both name and password are required before any server is read. The name is cleared again
    // because it may have been read before the password turned out to be missing.
    if (!group.Text("User Name", userName) || !group.Text("Password", stored)) {
        userName.clear();
        group.Finish();
        return false;
    }
    password = UnscrambledPassword(stored);
    std::string address;
    for (uint64_t i = 1; group.Text(Numbered("IPAddr", i), address); ++i) {
        // Set anew for each server, so that a missing port or flag falls back to the default and
        // not to the previous server's value.
        uint32_t port = kDefaultRelayPort;
        bool on = false;
        group.Number(Numbered("Port", i), port);
        group.Flag(Numbered("Enabled", i), on);
        // The three lists grow together, so one index describes the same server in each of them.
        addresses.push_back(ConvertAddressText(address));
        ports.push_back(port);
        enabled.push_back(on);
    }
    group.Finish();
    // A stored name and password without any server also give false, although both outputs are
    // then filled.
    return !addresses.empty();
}

bool CRegistry::ReadAutodial(uint32_t& localMachine, uint32_t& defaultUser)
{
    // When the first key cannot be opened, the second is not tried and defaultUser keeps the
    // caller's value.
    return ReadAutodialValue(kLocalMachineInternet, localMachine) &&
           ReadAutodialValue(kDefaultUserInternet, defaultUser);
}

bool CRegistry::WriteAutodial(uint32_t localMachine, uint32_t defaultUser)
{
    // Each key is committed on its own, so false can also mean that the first value is saved and
    // the second is not.
    return WriteAutodialValue(kLocalMachineInternet, localMachine) &&
           WriteAutodialValue(kDefaultUserInternet, defaultUser);
}

bool CRegistry::SwitchOffGlobalOffline(uint32_t& globalUserOffline)
{
    CGroup group(kCurrentUserInternet);
    if (!group.IsOpen())
        return false;
    // Read before the write, since the caller would otherwise get back the 0 stored on the next
    // line.
    group.Number("GlobalUserOffline", globalUserOffline);
    group.SetNumber("GlobalUserOffline", 0u);
    return group.Finish();
}

void InstallRegistryLogOnDefaults()
{
    // The installed reader captures nothing and opens the store anew on each call, so it picks up
    // defaults written after installation. The result of ReadLogOnDefaults can be ignored because
    // both texts hold either the stored value or the default.
    InstallLogOnDefaultsReader([] {
        LogOnDefaults defaults;
        CRegistry().ReadLogOnDefaults(defaults.userName, defaults.password);
        return defaults;
    });
}
