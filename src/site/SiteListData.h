#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The operator's list of sites, read from and written to the site list file
// (tab-separated text, version "1.05" written, "1.00" to "1.05" read). The
// list stays sorted by customer and then site in natural order. Setters work
// on the current site; getters take a zero-based site index and leave their
// defaults for an index outside the list.
class CSiteListData {
public:
    static constexpr uint32_t kDefaultPort = 5200;

    struct SUnit {
        std::string address;
        uint32_t port = kDefaultPort;
        bool enabled = true;
    };

    // Held by value in one array, its texts short enough to stay within
    // their strings: a long list makes few allocations.
    struct SSiteData {
        std::string customer;
        std::string site;
        std::string address; // line breaks as CR LF
        std::string contactPhone;
        std::string contactFax;
        std::string contactName;
        int32_t connectionType = 0; // 1 dial-up, 2 network, 3 relay service
        std::string userName;
        std::string password; // plain
        std::string relayCustomer;
        std::string relaySite;
        std::string systemPhone;
        std::vector<SUnit> units;
        bool autoTest = false;
        // Working data of a connection, never stored.
        std::vector<uint32_t> workingAddresses;
        std::vector<uint32_t> workingPorts;
        std::vector<bool> viaRelay;
        // The password's form in the file it was read from; written back
        // while the password is unchanged (also when it could not be read);
        // dropped when the password is set to another.
        std::optional<std::string> storedPassword;
    };

    // Bounds of a line of the file: longer lines, and sites with more units,
    // are not read.
    static constexpr size_t kMaxLineLength = 1 << 20;
    static constexpr size_t kMaxUnits = 1000;

    CSiteListData() = default;
    ~CSiteListData() = default;
    CSiteListData(const CSiteListData&) = delete;
    CSiteListData& operator=(const CSiteListData&) = delete;

    // Whole list. Load reads what it can: a line it cannot read is left out,
    // and GetLoadProblem then says which and why. It is false when the file
    // cannot be read, a line passes the bounds above or names a port outside
    // 1 to 65535, or memory runs out (the list is then empty).
    bool Load();
    // Replaces the list with the sites of a site list file's bytes, as Load
    // does once it has read them (Load's result and problem).
    bool ReadList(const std::string& bytes);
    // Why the file last loaded was not read whole; empty when it was, or
    // when there was no file.
    const std::string& GetLoadProblem() const { return m_loadProblem; }
    // Writes the list through a temporary file. A file the last Load could
    // not read whole is first kept under a backup name ("<file>.damaged",
    // then "<file>.damaged-2" ...), which GetBackupPath then gives; when it
    // cannot be kept, it is not written over and Save is false.
    bool Save();
    const std::string& GetBackupPath() const { return m_backupPath; }
    void ReloadIfChanged();
    bool Sort();
    bool ParseLine(const std::string& line, char separator);
    bool FormatLine(const SSiteData* record, std::string& line) const;
    // The path of the site list file: the preferences' "SiteListFile", or the
    // default file when that is empty.
    static std::string FilePath();
    // Why the last Save failed.
    const std::string& GetSaveError() const { return m_saveError; }
    void SetReloadPending(bool pending) { m_reloadPending = pending; }
    bool IsReloadPending() const { return m_reloadPending; }
    int32_t GetFileVersion() const { return m_fileVersion; }
    // The version ParseLine reads; Load sets it from the file's header.
    void SetFileVersion(int32_t version) { m_fileVersion = version; }

    // Sites
    int GetSiteCount() const { return static_cast<int>(m_sites.size()); }
    int GetCurrentSite() const { return m_currentSite; }
    // The record at the index (for FormatLine); null outside the list.
    const SSiteData* GetSiteRecord(int site) const { return Record(site); }
    bool AddSite();
    bool SetCurrentSite(int site);
    bool RemoveSite(int site);
    int FindSite(const std::string& customer, const std::string& site);

    // Getters by site index
    bool GetCustomer(int site, std::string& customer) const;
    // With a customer, site counts only that customer's records (see the .cpp).
    bool GetSite(int site, std::string& name, const std::string* customer = nullptr) const;
    bool GetAddress(int site, std::string& address) const;
    bool GetContactPhone(int site, std::string& phone) const;
    bool GetContactFax(int site, std::string& fax) const;
    bool GetContactName(int site, std::string& name) const;
    bool GetConnectionType(int site, int32_t& type) const;
    bool GetSystemPhone(int site, std::string& phone) const;
    bool GetUserName(int site, std::string& userName) const;
    bool GetPassword(int site, std::string& password) const;
    bool GetPellorinAccount(int site, std::string& relayCustomer, std::string& relaySite) const;
    bool GetAutoTest(int site, bool& autoTest) const;
    int GetUnitCount(int site) const;
    bool SetAutoTest(int site, bool autoTest);

    // Units by site and unit index
    bool GetUnitAddress(int site, int unit, std::string& address, uint32_t& port, bool& enabled) const;
    bool GetUnitIPAddress(int site, int unit, uint32_t& address, uint32_t& port, bool& enabled) const;
    bool GetUnitName(int site, int unit, std::string& name, bool& enabled) const;
    int FindUnitByIP(int site, uint32_t address) const;

    // Whether the setters below take the text: the file cannot hold a TAB or
    // a line break in a field (the address takes CR LF pairs), nor a password
    // longer than its counted field.
    static bool IsStorableText(const std::string& text);
    static bool IsStorableAddress(const std::string& address);
    static bool IsStorablePassword(const std::string& password);

    // Setters on the current site. A text the file could not hold is refused
    // with false, leaving the field as it was; a value is stored unchanged,
    // without re-sorting.
    bool SetCustomer(const std::string& customer);
    bool SetSite(const std::string& site);
    bool SetAddress(const std::string& address);
    bool SetContactPhone(const std::string& phone);
    bool SetContactFax(const std::string& fax);
    bool SetContactName(const std::string& name);
    bool SetConnectionType(int32_t type);
    bool SetSystemPhone(const std::string& phone);
    bool SetPellorinAccount(const std::string& relayCustomer, const std::string& relaySite);
    bool SetUnits(const std::vector<uint32_t>& addresses, const std::vector<uint32_t>& ports,
                  const std::vector<bool>& enabled, const std::string& userName, const std::string& password);

    // Working data of a connection
    void BuildUnitEndpoints(int site);
    bool SetUnitEndpoints(int site, const std::vector<uint32_t>& addresses, const std::vector<uint32_t>& ports,
                          const std::vector<bool>& viaRelay);
    // The address and port to connect the unit to. False, with the outputs at
    // 0, 5200, false, false or at the unit's values and the address 0, when
    // the unit has no endpoint: outside the list, or an address that is not a
    // dotted IPv4 text (a connection to 0.0.0.0 would reach this machine).
    // reason, when given, then says why.
    bool GetUnitEndpoint(int site, int unit, uint32_t& address, uint32_t& port, bool& enabled, bool& viaRelay,
                         std::string* reason = nullptr) const;

private:
    const SSiteData* Record(int site) const;
    SSiteData* Current();
    bool GetText(int site, std::string SSiteData::*field, std::string& text) const;
    bool SetCurrentText(std::string SSiteData::*field, const std::string& text);
    // A line is read, damaged (a field missing: left out as the format has
    // it) or refused (past a bound, or a value the file cannot mean).
    enum class LineResult { read, damaged, refused };
    // reason, when given, says why the line was not read.
    LineResult ParseRecord(const std::string& line, char separator, SSiteData& record, std::string* reason) const;
    bool LoadFile();
    bool KeepUnreadableFile(const std::string& path);
    void InsertSorted(SSiteData&& record);
    // Appends the record's line, line end included.
    static void AppendLine(const SSiteData& record, std::string& out);

    std::vector<SSiteData> m_sites;
    // Known to be in order: set by Load and Sort, cleared by what may break
    // the order (a new record, a new customer or site name).
    bool m_sorted = true;
    int m_currentSite = -1;
    int32_t m_fileVersion = 0;
    bool m_reloadPending = false;
    std::string m_saveError;
    std::string m_loadedPath;
    std::string m_loadProblem;
    std::string m_backupPath;
};
