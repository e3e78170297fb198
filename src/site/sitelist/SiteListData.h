#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The operator's list of sites, read from and written to the site list file
// (tab-separated text, version "1.05" written, "1.00" to "1.05" read). The
// list stays sorted by customer and then site in natural order. Setters work
// on the current site; getters take a zero-based site index and leave their
// defaults for an index outside the list.
class CSiteListData {
public:
    static constexpr uint32_t kDefaultPort = 5200;

    // A text of the list: where it lies in the list's one text store, which
    // is the file's own bytes as read, followed by the texts set since.
    struct SText {
        uint32_t start = 0;
        uint32_t length = 0;
    };

    struct SUnit {
        SText address;
        uint32_t port = kDefaultPort;
        bool enabled = true;
    };

    // Working data of a connection, never stored.
    struct SWorking {
        std::vector<uint32_t> addresses;
        std::vector<uint32_t> ports;
        std::vector<bool> viaRelay;
    };

    // One site, small and of fixed size: its texts lie in the list's text
    // store and its units in the list's unit array, so a long list is a few
    // large blocks rather than a dozen allocations per site, and sorting
    // moves small records.
    struct SSiteData {
        SText customer;
        SText site;
        SText address; // line breaks as CR LF
        SText contactPhone;
        SText contactFax;
        SText contactName;
        SText userName;
        // The plain password, when known; while only the form read from the
        // file is held, it is unscrambled when asked for.
        SText password;
        SText relayCustomer;
        SText relaySite;
        SText systemPhone;
        // The password's form in the file it was read from; written back
        // while the password is unchanged (also when it could not be read);
        // dropped when the password is set to another.
        SText storedPassword;
        int32_t connectionType = 0; // 1 dial-up, 2 network, 3 relay service
        uint32_t firstUnit = 0;
        uint32_t unitCount = 0;
        bool autoTest = false;
        bool hasStoredPassword = false;
        bool passwordKnown = true;
        std::unique_ptr<SWorking> working;
    };

    // Bounds of a line of the file: longer lines, and sites with more units,
    // are not read.
    static constexpr size_t kMaxLineLength = 1 << 20;
    static constexpr size_t kMaxUnits = 1000;

    CSiteListData() = default;
    ~CSiteListData() = default;
    CSiteListData(const CSiteListData&) = delete;
    CSiteListData& operator=(const CSiteListData&) = delete;

    // Whole list. Load reads what it can: a line it cannot read is left out
    // (a blank line holds no site), a leading byte-order mark is passed over
    // and a CR alone or CR CR LF ends a line as LF and CR LF do;
    // GetLoadProblem then says so, and the program's log has it too. It is
    // false when the file cannot be read, its header does not start its
    // first line or names a version other than 1.00 to 1.05 (nothing is then
    // read), a line passes the bounds above or names a port outside 1 to
    // 65535, or memory runs out (the list is then empty).
    bool Load();
    // Replaces the list with the sites of a site list file's bytes, as Load
    // does once it has read them (Load's result and problem). The bytes
    // become the list's text store.
    bool ReadList(std::string bytes);
    // What the last load found besides the sites, for the operator: a text
    // that names the file and every line left out; empty when the file was
    // read as it stands, or when there was no file.
    const std::string& GetLoadProblem() const { return m_loadProblem; }
    // Whether a screen showed the operator the last load's problem: it is
    // shown once a load.
    bool IsLoadProblemShown() const { return m_loadProblemShown; }
    void SetLoadProblemShown() { m_loadProblemShown = true; }
    // Writes the list through a temporary file. A file the last Load did not
    // read as it stands is first kept under a backup name ("<file>.damaged",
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
    // The current site's customer and site names; false when there is none.
    bool GetCurrentSiteNames(std::string& customer, std::string& site) const;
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
    std::string_view View(const SText& text) const { return {m_text.data() + text.start, text.length}; }
    std::string Text(const SText& text) const { return std::string(View(text)); }
    std::string PlainPassword(const SSiteData& record) const;
    // Appends text to the store; false (nothing stored) past the store's
    // 4 GiB reach.
    bool Store(std::string_view text, SText& where);
    bool GetText(int site, SText SSiteData::*field, std::string& text) const;
    bool SetCurrentText(SText SSiteData::*field, const std::string& text);
    const SUnit* Unit(const SSiteData& record, int unit) const;
    // A line is read, damaged (a field missing: left out as the format has
    // it) or refused (past a bound, or a value the file cannot mean).
    enum class LineResult { read, damaged, refused };
    // Appends the line to the text store and reads it there (ReadRecord); the
    // text of a line that is not read is taken out again. Throws bad_alloc.
    LineResult ReadLine(std::string_view line, char separator, SSiteData& record, std::string* reason);
    // Reads the line that lies in the text store at start: its texts stay
    // where they are (an address's "\\n" becomes CR LF in place, as long).
    // reason, when given, says why the line was not read; the units of a
    // line that is not read are taken out again.
    LineResult ReadRecord(size_t start, size_t length, char separator, SSiteData& record, std::string* reason);
    // ReadRecord's fields, once the line is within the bound.
    LineResult ParseRecord(size_t start, size_t length, char separator, SSiteData& record, std::string* reason);
    bool LoadFile();
    // "The site list file <path>" of the last load, to start its problem.
    std::string FileSubject() const;
    bool KeepUnreadableFile(const std::string& path);
    void InsertSorted(SSiteData&& record);
    void Clear();
    // Appends the record's line, line end included.
    void AppendLine(const SSiteData& record, std::string& out) const;

    std::vector<SSiteData> m_sites;
    // The texts of every site. A setter appends the new text; what it
    // replaced stays unused until the next load, as do the lines that were
    // not read.
    std::string m_text;
    std::vector<SUnit> m_units;
    // Known to be in order: set by Load and Sort, cleared by what may break
    // the order (a new record, a new customer or site name).
    bool m_sorted = true;
    int m_currentSite = -1;
    int32_t m_fileVersion = 0;
    bool m_reloadPending = false;
    std::string m_saveError;
    std::string m_loadedPath;
    std::string m_loadProblem;
    bool m_loadProblemShown = false;
    std::string m_backupPath;
};
