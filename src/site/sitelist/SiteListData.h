#pragma once

#include "site/sitelist/SiteListFile.h"
#include "site/sitelist/SiteRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The operator's list of sites, read from and written to the site list file
// (CSiteListFile). The list stays sorted by customer and then site in natural
// order. Setters work on the current site; getters take a zero-based site
// index and leave their defaults for an index outside the list.
class CSiteListData {
public:
    static constexpr uint32_t kDefaultPort = SSiteRecords::kDefaultPort;
    using SText = SSiteRecords::SText;
    using SUnit = SSiteRecords::SUnit;
    using SWorking = SSiteRecords::SWorking;
    using SSiteData = SSiteRecords::SSiteData;

    // Bounds of a line of the file: longer lines, and sites with more units,
    // are not read.
    static constexpr size_t kMaxLineLength = CSiteListFile::kMaxLineLength;
    static constexpr size_t kMaxUnits = CSiteListFile::kMaxUnits;

    CSiteListData() = default;
    ~CSiteListData() = default;
    CSiteListData(const CSiteListData&) = delete;
    CSiteListData& operator=(const CSiteListData&) = delete;

    // Whole list, through the file (see CSiteListFile): Load reads the file,
    // ReadList a file's bytes, which become the list's text store; Save
    // writes the list through a temporary file.
    bool Load();
    bool ReadList(std::string bytes);
    const std::string& GetLoadProblem() const { return m_file.GetLoadProblem(); }
    bool IsLoadProblemShown() const { return m_file.IsLoadProblemShown(); }
    void SetLoadProblemShown() { m_file.SetLoadProblemShown(); }
    bool Save() { return m_file.Save(m_records); }
    const std::string& GetBackupPath() const { return m_file.GetBackupPath(); }
    void ReloadIfChanged();
    bool Sort();
    // Reads a line of the file's version and inserts its site after every
    // site of equal keys.
    bool ParseLine(const std::string& line, char separator);
    bool FormatLine(const SSiteData* record, std::string& line) const;
    static std::string FilePath() { return CSiteListFile::FilePath(); }
    // Why the last Save failed.
    const std::string& GetSaveError() const { return m_file.GetSaveError(); }
    void SetReloadPending(bool pending) { m_reloadPending = pending; }
    bool IsReloadPending() const { return m_reloadPending; }
    int32_t GetFileVersion() const { return m_file.GetFileVersion(); }
    // The version ParseLine reads; Load sets it from the file's header.
    void SetFileVersion(int32_t version) { m_file.SetFileVersion(version); }

    // Sites
    int GetSiteCount() const { return static_cast<int>(m_records.sites.size()); }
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
    static bool IsStorableText(const std::string& text) { return CSiteListFile::IsStorableText(text); }
    static bool IsStorableAddress(const std::string& address) { return CSiteListFile::IsStorableAddress(address); }
    static bool IsStorablePassword(const std::string& password) { return CSiteListFile::IsStorablePassword(password); }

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
    std::string_view View(const SText& text) const { return m_records.View(text); }
    std::string Text(const SText& text) const { return m_records.Text(text); }
    std::string PlainPassword(const SSiteData& record) const;
    bool GetText(int site, SText SSiteData::*field, std::string& text) const;
    bool SetCurrentText(SText SSiteData::*field, const std::string& text);
    const SUnit* Unit(const SSiteData& record, int unit) const;
    void InsertSorted(SSiteData&& record);

    SSiteRecords m_records;
    CSiteListFile m_file;
    // Known to be in order: set by Load and Sort, cleared by what may break
    // the order (a new record, a new customer or site name).
    bool m_sorted = true;
    int m_currentSite = -1;
    bool m_reloadPending = false;
};
