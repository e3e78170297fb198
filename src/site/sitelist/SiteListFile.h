#pragma once

#include "site/sitelist/SiteRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The site list file (tab-separated text, version "1.05" written, "1.00" to
// "1.05" read): reads a file's bytes into the sites' records, in the list's
// order (customer, then site, natural and stable), and writes the records out
// through a temporary file. It keeps what the last load and save found.
class CSiteListFile {
public:
    using SText = SSiteRecords::SText;
    using SUnit = SSiteRecords::SUnit;
    using SSiteData = SSiteRecords::SSiteData;

    // Bounds of a line of the file: longer lines, and sites with more units,
    // are not read.
    static constexpr size_t kMaxLineLength = 1 << 20;
    static constexpr size_t kMaxUnits = 1000;
    // Save writes the lines through one buffer of about this many bytes,
    // reused for every write, so a long list needs no second copy of its
    // whole text. Its size matters little (16 KiB to 1 MiB cost alike): no
    // cache needs to hold it.
    static constexpr size_t kWriteBlock = 1 << 20;

    // The path of the site list file: the preferences' "SiteListFile", or the
    // default file when that is empty.
    static std::string FilePath();

    // Replaces the records with the sites of the file. Load reads what it
    // can: a line it cannot read is left out (a blank line holds no site), a
    // leading byte-order mark is passed over and a CR alone or CR CR LF ends
    // a line as LF and CR LF do; GetLoadProblem then says so, and the
    // program's log has it too. It is false when the file cannot be read, its
    // header does not start its first line or names a version other than 1.00
    // to 1.05 (nothing is then read), a line passes the bounds above or names
    // a port outside 1 to 65535, or memory runs out (the records are then
    // empty).
    bool Load(SSiteRecords& records);
    // Replaces the records with the sites of a site list file's bytes, as
    // Load does once it has read them (Load's result and problem). The bytes
    // become the records' text store.
    bool Read(std::string bytes, SSiteRecords& records);
    // What the last load found besides the sites, for the operator: a text
    // that names the file and every line left out; empty when the file was
    // read as it stands, or when there was no file.
    const std::string& GetLoadProblem() const { return m_loadProblem; }
    // Whether a screen showed the operator the last load's problem: it is
    // shown once a load.
    bool IsLoadProblemShown() const { return m_loadProblemShown; }
    void SetLoadProblemShown() { m_loadProblemShown = true; }
    // Writes the records in their order through a temporary file. A file the
    // last Load did not read as it stands is first kept under a backup name
    // ("<file>.damaged", then "<file>.damaged-2" ...), which GetBackupPath
    // then gives; when it cannot be kept, it is not written over and Save is
    // false.
    bool Save(const SSiteRecords& records);
    const std::string& GetBackupPath() const { return m_backupPath; }
    // Why the last Save failed.
    const std::string& GetSaveError() const { return m_saveError; }
    int32_t GetFileVersion() const { return m_fileVersion; }
    // The version ReadLine reads; Load sets it from the file's header.
    void SetFileVersion(int32_t version) { m_fileVersion = version; }

    // Reads a line of the file's version into record, its texts appended to
    // the records' text store; false, with the store as it was, when the line
    // cannot be read or memory runs out.
    bool ReadLine(std::string_view line, char separator, SSiteRecords& records, SSiteData& record) const;
    // Appends the record's line, line end included.
    static void AppendLine(const SSiteRecords& records, const SSiteData& record, std::string& line);

    // Whether the file can hold the text: no TAB and no line break in a
    // field (the address takes CR LF pairs), no password longer than its
    // counted field, a port it can read back.
    static bool IsStorableText(const std::string& text);
    static bool IsStorableAddress(const std::string& address);
    static bool IsStorablePassword(const std::string& password);
    static bool IsStorablePort(uint32_t port);

private:
    // A line is read, damaged (a field missing: left out as the format has
    // it) or refused (past a bound, or a value the file cannot mean).
    enum class LineResult { read, damaged, refused };
    // Reads the line that lies in the text store at start: its texts stay
    // where they are (an address's "\\n" becomes CR LF in place, as long).
    // reason, when given, says why the line was not read; the units of a
    // line that is not read are taken out again.
    LineResult ReadRecord(SSiteRecords& records, size_t start, size_t length, char separator, SSiteData& record,
                          std::string* reason) const;
    // ReadRecord's fields, once the line is within the bound.
    LineResult ParseRecord(SSiteRecords& records, size_t start, size_t length, char separator, SSiteData& record,
                           std::string* reason) const;
    bool LoadFile(SSiteRecords& records);
    // "The site list file <path>" of the last load, to start its problem.
    std::string FileSubject() const;
    bool KeepUnreadableFile(const std::string& path);

    int32_t m_fileVersion = 0;
    std::string m_saveError;
    std::string m_loadedPath;
    std::string m_loadProblem;
    bool m_loadProblemShown = false;
    std::string m_backupPath;
};
