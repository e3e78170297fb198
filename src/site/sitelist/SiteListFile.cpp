#include "site/sitelist/SiteListFile.h"

#include "platform/AppLog.h"
#include "platform/DataRoot.h"
#include "platform/ReplacingFile.h"
#include "platform/WholeFile.h"
#include "site/settings/Registry.h"
#include "site/settings/StoredPassword.h"
#include "site/sitelist/LineFields.h"
#include "site/sitelist/SiteOrder.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <climits>
#include <filesystem>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace {

const char kMarker[] = "KelmView Site List File V";
// Editors of other systems may put one before the header.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
const char kDefaultFile[] = "C:\\KelmView\\SiteList.DAT";
const char kLineEnd[] = "\r\n";
// The scrambler's length field has four digits.
constexpr size_t kMaxPasswordLength = 9999;
// Holds the sites' scrambled passwords: owner only.
constexpr unsigned kFileMode = 0600;
// Every version's line has at least this many fields before its units.
constexpr size_t kLeastSeparators = 9;
// The lines are read and written in list order, from all over the file: how
// many records ahead, and how much of each line, is fetched early.
constexpr size_t kLookAhead = 8;
constexpr size_t kLookAheadBytes = 512;
constexpr size_t kCacheLine = 64;
// What a unit's port may be.
constexpr int32_t kLowestPort = 1;
constexpr int32_t kHighestPort = 65535;

// Where the first kLeastSeparators fields of a line end; false when it has
// fewer.
bool FindLeastSeparators(std::string_view text, size_t (&ends)[kLeastSeparators])
{
    CLineFields fields(text, '\t');
    for (size_t& end : ends)
        if ((end = fields.NextSeparator()) == std::string_view::npos)
            return false;
    return true;
}

// Appends text to out with every from replaced by to.
void AppendReplaced(std::string& out, std::string_view text, std::string_view from, std::string_view to)
{
    size_t start = 0;
    for (size_t at; (at = text.find(from, start)) != std::string_view::npos; start = at + from.size())
        out.append(text.substr(start, at - start)).append(to);
    out.append(text.substr(start));
}

std::string ReplaceAll(const std::string& text, std::string_view from, std::string_view to)
{
    std::string out;
    AppendReplaced(out, text, from, to);
    return out;
}

void AppendNumber(std::string& out, int64_t value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// The number at the start of a field: digits after an optional sign, none
// giving 0; held to the 32-bit range.
int32_t LeadingDecimal(std::string_view field)
{
    size_t pos = 0;
    const bool negative = !field.empty() && field[0] == '-';
    if (!field.empty() && (field[0] == '-' || field[0] == '+'))
        ++pos;
    int64_t value = 0;
    for (; pos < field.size() && field[pos] >= '0' && field[pos] <= '9'; ++pos)
        value = std::min<int64_t>(value * 10 + (field[pos] - '0'), int64_t(INT32_MAX) + 1);
    value = negative ? -value : std::min<int64_t>(value, INT32_MAX);
    return static_cast<int32_t>(value);
}

// The version that the four characters behind the header's marker name:
// "1.00" to "1.05" give 100 to 105; none for any other text, whose lines
// this program cannot tell how to read.
std::optional<int32_t> HeaderVersion(std::string_view text)
{
    for (int32_t version = 105; version >= 100; --version)
        if (text == "1.0" + std::to_string(version - 100))
            return version;
    return std::nullopt;
}

// Walks the lines of a file's text. A line ends in LF, CR LF, CR CR LF (what
// a CR LF becomes when it is written as text once more) or a CR alone (as
// editors of other systems write them); the LF is sought once for all the
// lone CRs before it, so a file of CRs alone is walked in one pass.
class CLineWalker {
public:
    CLineWalker(std::string_view text, size_t at)
        : m_text(text)
        , m_at(at)
    {
    }

    // The next line's start and length, line end left out; false at the end.
    bool Next(size_t& start, size_t& length)
    {
        if (m_at >= m_text.size())
            return false;
        if (m_lf == std::string_view::npos || m_lf < m_at)
            m_lf = std::min(m_text.find('\n', m_at), m_text.size());
        start = m_at;
        const void* cr = std::memchr(m_text.data() + m_at, '\r', m_lf - m_at);
        if (!cr) {
            length = m_lf - m_at;
            m_at = m_lf + 1;
            return true;
        }
        const size_t at = static_cast<size_t>(static_cast<const char*>(cr) - m_text.data());
        length = at - m_at;
        if (at + 1 == m_lf) {
            m_at = m_lf + 1;
        } else if (at + 2 == m_lf && m_text[at + 1] == '\r') {
            m_at = m_lf + 1;
            m_doubleCR = true;
        } else {
            m_at = at + 1;
            m_loneCR = true;
        }
        return true;
    }

    bool SawLoneCR() const { return m_loneCR; }
    bool SawDoubleCR() const { return m_doubleCR; }

private:
    std::string_view m_text;
    size_t m_at;
    size_t m_lf = std::string_view::npos;
    bool m_loneCR = false;
    bool m_doubleCR = false;
};

// The lines that a load left out, for the operator: every one named, the
// first few with their reasons, the rest as runs of numbers.
class CLeftOutLines {
public:
    void Add(size_t number, const std::string& reason)
    {
        m_numbers.push_back(static_cast<uint32_t>(std::min<size_t>(number, UINT32_MAX)));
        if (m_reasons.size() == kWithReasons && number > m_reasons.rbegin()->first)
            return;
        m_reasons[number] = reason;
        if (m_reasons.size() > kWithReasons)
            m_reasons.erase(std::prev(m_reasons.end()));
    }

    bool Empty() const { return m_numbers.empty(); }
    size_t Count() const { return m_numbers.size(); }

    std::string Text()
    {
        std::sort(m_numbers.begin(), m_numbers.end());
        std::string text;
        for (const auto& [number, reason] : m_reasons)
            text += (text.empty() ? "line " : "; line ") + std::to_string(number) + " " + reason;
        // The lines without a reason, as runs "a-b".
        std::string rest;
        size_t runs = 0, unnamed = 0;
        for (size_t i = m_reasons.size(); i < m_numbers.size(); ++i) {
            size_t last = i;
            while (last + 1 < m_numbers.size() && m_numbers[last + 1] == m_numbers[last] + 1)
                ++last;
            if (runs++ < kRuns) {
                rest += (rest.empty() ? "" : ", ") + std::to_string(m_numbers[i]);
                if (last > i)
                    rest += "-" + std::to_string(m_numbers[last]);
            } else {
                unnamed += last - i + 1;
            }
            i = last;
        }
        if (!rest.empty())
            text += "; and line" + std::string(m_numbers.size() - m_reasons.size() > 1 ? "s " : " ") + rest;
        if (unnamed > 0)
            text += " and " + std::to_string(unnamed) + " more";
        return text;
    }

private:
    static constexpr size_t kWithReasons = 10;
    // A file that is mostly damage needs no more to tell it so.
    static constexpr size_t kRuns = 200;
    std::vector<uint32_t> m_numbers;
    std::map<size_t, std::string> m_reasons;
};

// A field the file keeps on one line: no TAB and no line break.
bool FitsOneField(std::string_view text)
{
    return text.find_first_of("\t\r\n") == std::string_view::npos;
}

// The site list's path as the preferences hold it.
std::string ConfiguredPath()
{
    std::string path;
    CRegistry().ReadSiteListFile(path);
    return path;
}

} // namespace

std::string CSiteListFile::FilePath()
{
    const std::string path = ConfiguredPath();
    return MapWindowsPath(path.empty() ? kDefaultFile : path);
}

bool CSiteListFile::Load(SSiteRecords& records)
{
    bool loaded;
    try {
        loaded = LoadFile(records);
    } catch (const std::bad_alloc&) {
        records.Clear();
        m_loadProblem = FileSubject() + " cannot be read: there is not enough memory to read it.";
        loaded = false;
    }
    if (!m_loadProblem.empty())
        WriteAppLog(m_loadProblem);
    return loaded;
}

bool CSiteListFile::LoadFile(SSiteRecords& records)
{
    records.Clear();
    m_loadProblem.clear();
    m_loadProblemShown = false;
    std::string path = ConfiguredPath();
    if (path.empty()) {
        path = kDefaultFile;
        // The list of site list files starts with the default one; the
        // settings file is rewritten (and flushed) only when it did not.
        CRegistry registry;
        std::vector<std::string> paths;
        registry.ReadSiteListFiles(paths);
        if (paths.empty() || paths[0] != path) {
            if (paths.empty())
                paths.push_back(path);
            else
                paths[0] = path;
            registry.WriteSiteListFiles(paths);
        }
    }
    m_loadedPath = MapWindowsPath(path);

    std::string bytes;
    std::string reason;
    if (!ReadWholeFile(m_loadedPath, bytes, &reason)) {
        std::error_code error;
        if (std::filesystem::symlink_status(m_loadedPath, error).type() != std::filesystem::file_type::not_found)
            m_loadProblem = FileSubject() + " cannot be read: " + reason + ".";
        return false;
    }
    return Read(std::move(bytes), records);
}

std::string CSiteListFile::FileSubject() const
{
    return m_loadedPath.empty() ? std::string("The site list") : "The site list file " + m_loadedPath;
}

bool CSiteListFile::Read(std::string bytes, SSiteRecords& records)
{
    records.Clear();
    m_loadProblem.clear();
    m_loadProblemShown = false;
    const auto outOfMemory = [this, &records] {
        records.Clear();
        m_loadProblem = FileSubject() + " cannot be read: there is not enough memory to read it.";
        return false;
    };
    // The texts of the sites stay where they lie in the file's bytes.
    if (bytes.size() > UINT32_MAX)
        return outOfMemory();
    records.texts = std::move(bytes);
    // What was found besides the sites, each a sentence for the operator.
    std::vector<std::string> found;
    size_t start = 0;
    if (std::string_view(records.texts).starts_with(kByteOrderMark)) {
        start = kByteOrderMark.size();
        found.push_back("It begins with a byte-order mark, which was passed over.");
    }
    CLineWalker walker(records.texts, start);
    size_t headerStart = 0, headerLength = 0;
    const bool hasHeader = walker.Next(headerStart, headerLength);
    const std::string_view header(records.texts.data() + headerStart, hasHeader ? headerLength : 0);
    const size_t marker = header.find(kMarker);
    if (marker == std::string_view::npos) {
        if (!records.texts.empty())
            m_loadProblem = FileSubject() +
                            " is not a site list: its first line is not the header of a site list, so nothing was "
                            "read from it.";
        records.Clear();
        return true;
    }
    // The version stands right behind the marker, which starts the line:
    // anything before it leaves the version unknown.
    if (marker > 0) {
        records.Clear();
        m_loadProblem = FileSubject() + " was refused: its first line holds " + std::to_string(marker) +
                        (marker == 1 ? " byte" : " bytes") + " before \"" + kMarker +
                        "\", so which version it is cannot be told, and nothing was read from it.";
        return false;
    }
    // A version this program does not know has lines it cannot tell how to
    // read: read as another version, its units would be misread and the
    // next save would write them so.
    const std::string_view versionText = header.substr(std::strlen(kMarker), 4);
    const std::optional<int32_t> version = HeaderVersion(versionText);
    if (!version) {
        records.Clear();
        m_loadProblem = FileSubject() + " was refused: its header names the version \"" + std::string(versionText) +
                        "\", which this program does not know (it reads 1.00 to 1.05), and nothing was read from it.";
        return false;
    }
    m_fileVersion = *version;

    // The lines are ordered stably by customer and site (their first two
    // fields) before they are read, which gives the order that inserting
    // each record after all equal keys gives, in n log n; each record is then
    // built once, in its place, around its texts where they lie in the file.
    // Every line that is not read is named.
    std::string reason;
    bool whole = true;
    CLeftOutLines leftOut;
    const auto notRead = [&](size_t number, LineResult result) {
        leftOut.Add(number, reason);
        whole = whole && result == LineResult::damaged;
    };
    try {
        struct SLine {
            size_t start;
            uint32_t length;
            uint32_t number;
        };
        std::vector<SLine> lines;
        // A line of the file takes well over 64 bytes.
        lines.reserve(records.texts.size() / 64);
        CSiteOrder order;
        order.Reserve(records.texts.size() / 64);
        size_t units = 0;
        const size_t unitsField = m_fileVersion >= 102 ? 7 : 6;
        size_t lineStart = 0, length = 0;
        for (size_t number = 2; walker.Next(lineStart, length); ++number) {
            // A blank line holds no site.
            if (length == 0)
                continue;
            const std::string_view text(records.texts.data() + lineStart, length);
            // A line past the bound, or with fewer fields than any version
            // has, cannot be read; it is told at once.
            size_t ends[kLeastSeparators];
            if (length > kMaxLineLength || !FindLeastSeparators(text, ends)) {
                SSiteData scratch;
                notRead(number, ReadRecord(records, lineStart, length, '\t', scratch, &reason));
                continue;
            }
            order.Add(text.substr(0, ends[0]), text.substr(ends[0] + 1, ends[1] - ends[0] - 1));
            lines.push_back({lineStart, static_cast<uint32_t>(length), static_cast<uint32_t>(number)});
            // The units are reserved once; a unit takes at least two bytes
            // of the line, which bounds what a false count reserves.
            const int32_t count = LeadingDecimal(text.substr(ends[unitsField - 1] + 1));
            if (count > 0 && count <= static_cast<int32_t>(kMaxUnits))
                units += std::min<size_t>(static_cast<size_t>(count), (length - ends[kLeastSeparators - 1]) / 2);
        }
        const std::vector<uint32_t> sorted = order.Sorted();
        records.sites.reserve(lines.size());
        records.units.reserve(units);
        for (size_t k = 0; k < sorted.size(); ++k) {
            // The lines are taken from all over the file: those a few turns
            // ahead are asked for now, so that they are at hand in time.
            if (k + 2 * kLookAhead < sorted.size())
                __builtin_prefetch(&lines[sorted[k + 2 * kLookAhead]]);
            if (k + kLookAhead < sorted.size()) {
                const SLine& ahead = lines[sorted[k + kLookAhead]];
                for (size_t at = 0; at < std::min<size_t>(ahead.length, kLookAheadBytes); at += kCacheLine)
                    __builtin_prefetch(records.texts.data() + ahead.start + at);
            }
            const SLine& entry = lines[sorted[k]];
            records.sites.emplace_back();
            const LineResult result =
                ReadRecord(records, entry.start, entry.length, '\t', records.sites.back(), &reason);
            if (result == LineResult::read)
                continue;
            records.sites.pop_back();
            notRead(entry.number, result);
        }
        if (walker.SawLoneCR())
            found.push_back("Its lines end in a CR alone; they were read as lines.");
        if (walker.SawDoubleCR())
            found.push_back("Its lines end in CR CR LF; each was read as one line.");
        if (!leftOut.Empty())
            found.push_back(std::string(leftOut.Count() == 1 ? "A line was" : "Lines were") +
                            " left out: " + leftOut.Text() + ".");
        if (!found.empty()) {
            m_loadProblem = FileSubject() + " was not read as it stands.";
            for (const std::string& sentence : found)
                m_loadProblem += " " + sentence;
        }
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
    return whole;
}

bool CSiteListFile::KeepUnreadableFile(const std::string& path)
{
    if (m_loadProblem.empty() || path != m_loadedPath)
        return true;
    std::error_code error;
    if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found) {
        m_loadProblem.clear();
        return true;
    }
    // A second name for the same file keeps it byte for byte, whatever it
    // holds; where the file system has no such names, a copy does.
    std::string reason = "no free backup name";
    for (int n = 1; n <= 999; ++n) {
        const std::string backup = path + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
        if (std::filesystem::symlink_status(backup, error).type() != std::filesystem::file_type::not_found)
            continue;
        std::filesystem::create_hard_link(path, backup, error);
        if (error) {
            std::string bytes;
            if (!ReadWholeFile(path, bytes, &reason) || !WriteWholeFileAtomically(backup, bytes, kFileMode, &reason))
                break;
        }
        m_backupPath = backup;
        m_loadProblem.clear();
        return true;
    }
    m_saveError = "the site list file " + path + " was not written over: it was not read as it stands, and it " +
                  "could not be kept under a backup name (" + reason + "). " + m_loadProblem;
    return false;
}

bool CSiteListFile::Save(const SSiteRecords& records)
{
    const std::string path = FilePath();
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (!folder.empty())
        MakeFolders(folder);
    m_saveError.clear();
    m_backupPath.clear();
    // The file that could not be read whole is kept before it is replaced.
    if (!KeepUnreadableFile(path))
        return false;
    CReplacingFile file;
    std::string block = std::string(kMarker) + "1.05" + kLineEnd;
    bool written = file.Open(path, kFileMode);
    try {
        block.reserve(kWriteBlock + 4096);
        for (size_t i = 0; written && i < records.sites.size(); ++i) {
            // A loaded record's texts lie in its line, somewhere in the file.
            if (i + kLookAhead < records.sites.size()) {
                const char* ahead = records.texts.data() + records.sites[i + kLookAhead].customer.start;
                for (size_t at = 0; at < kLookAheadBytes; at += kCacheLine)
                    __builtin_prefetch(ahead + at);
            }
            AppendLine(records, records.sites[i], block);
            if (block.size() >= kWriteBlock) {
                written = file.Write(block.data(), block.size());
                block.clear();
            }
        }
    } catch (const std::bad_alloc&) {
        file.Discard();
        m_saveError = "there is not enough memory to write the site list file " + path;
        return false;
    }
    if (written && file.Write(block.data(), block.size()) && file.Commit())
        return true;
    m_saveError = file.GetError();
    return false;
}

bool CSiteListFile::ReadLine(std::string_view line, char separator, SSiteRecords& records, SSiteData& record) const
{
    const size_t textSize = records.texts.size();
    const size_t unitCount = records.units.size();
    try {
        SText where;
        if (records.Store(line, where) &&
            ReadRecord(records, where.start, where.length, separator, record, nullptr) == LineResult::read)
            return true;
    } catch (const std::bad_alloc&) {
        records.units.resize(unitCount);
    }
    records.texts.resize(textSize);
    return false;
}

CSiteListFile::LineResult CSiteListFile::ReadRecord(SSiteRecords& records, size_t start, size_t length, char separator,
                                                    SSiteData& record, std::string* reason) const
{
    if (length > kMaxLineLength) {
        if (reason)
            *reason = "is longer than a line may be (at most " + std::to_string(kMaxLineLength) + " bytes)";
        return LineResult::refused;
    }
    const size_t unitCount = records.units.size();
    const LineResult result = ParseRecord(records, start, length, separator, record, reason);
    if (result != LineResult::read)
        records.units.resize(unitCount);
    return result;
}

CSiteListFile::LineResult CSiteListFile::ParseRecord(SSiteRecords& records, size_t start, size_t length, char separator,
                                                     SSiteData& record, std::string* reason) const
{
    if (reason)
        *reason = "lacks a field";
    const int32_t version = m_fileVersion;
    const std::string_view line(records.texts.data() + start, length);
    CLineFields fields(line, separator);
    std::string_view field;
    // Where a field read last lies in the store.
    const auto where = [&] {
        return SText{static_cast<uint32_t>(field.data() - records.texts.data()), static_cast<uint32_t>(field.size())};
    };
    const auto text = [&](SText& into) {
        if (!fields.Next(field))
            return false;
        into = where();
        return true;
    };
    if (!text(record.customer) || !text(record.site) || !text(record.address))
        return LineResult::damaged;
    // The file writes a line break as a back-slash and "n", as long as the
    // CR LF it stands for: it is turned back where it lies.
    char* address = records.texts.data() + record.address.start;
    for (size_t at = 0; at + 1 < record.address.length; ++at) {
        if (address[at] == '\\' && address[at + 1] == 'n') {
            address[at] = '\r';
            address[++at] = '\n';
        }
    }
    if (!text(record.contactPhone) || !text(record.contactFax) || !text(record.contactName))
        return LineResult::damaged;
    if (version >= 102) {
        if (!fields.Next(field))
            return LineResult::damaged;
        record.autoTest = LeadingDecimal(field) != 0;
    }
    if (!fields.Next(field))
        return LineResult::damaged;
    const int32_t units = LeadingDecimal(field);
    if (units > static_cast<int32_t>(kMaxUnits)) {
        if (reason)
            *reason = "names " + std::to_string(units) + " units (at most " + std::to_string(kMaxUnits) + ")";
        return LineResult::refused;
    }
    if (!fields.Next(field))
        return LineResult::damaged;
    if (version >= 103)
        record.connectionType = LeadingDecimal(field);
    else
        record.connectionType = !field.empty() && (field[0] == 'Y' || field[0] == 'y') ? 1 : 2;
    if (!text(record.systemPhone))
        return LineResult::damaged;
    // Until a version keeps it once, the log-on is stored with every unit,
    // and the last one counts. From version 1.01 on it is scrambled, and
    // unscrambled only when asked for.
    const auto password = [&] {
        (version >= 101 ? record.storedPassword : record.password) = where();
        record.hasStoredPassword = version >= 101;
        record.passwordKnown = version < 101;
    };
    if (version >= 103) {
        if (!text(record.userName) || !fields.Next(field))
            return LineResult::damaged;
        password();
    }
    if (version >= 105 && (!text(record.relayCustomer) || !text(record.relaySite)))
        return LineResult::damaged;

    record.firstUnit = static_cast<uint32_t>(records.units.size());
    for (int32_t unit = 0; unit < units; ++unit) {
        SUnit entry;
        if (version <= 102 && !fields.Skip())
            return LineResult::damaged;
        if (version >= 103) {
            if (!fields.Next(field))
                return LineResult::damaged;
            entry.enabled = LeadingDecimal(field) != 0;
        }
        if (!text(entry.address))
            return LineResult::damaged;
        if (version >= 104) {
            if (!fields.Next(field))
                return LineResult::damaged;
            const int32_t number = LeadingDecimal(field);
            if (number < kLowestPort || number > kHighestPort) {
                if (reason)
                    *reason = "gives unit " + std::to_string(unit + 1) + " the port " +
                              std::string(field.substr(0, 20)) + ", outside 1 to 65535";
                return LineResult::refused;
            }
            entry.port = static_cast<uint32_t>(number);
        }
        if (version <= 102) {
            if (!text(record.userName))
                return LineResult::damaged;
            if (unit == units - 1)
                fields.NextOrRest(field);
            else if (!fields.Next(field))
                return LineResult::damaged;
            password();
        }
        records.units.push_back(entry);
    }
    record.unitCount = static_cast<uint32_t>(records.units.size()) - record.firstUnit;
    return LineResult::read;
}

void CSiteListFile::AppendLine(const SSiteRecords& records, const SSiteData& record, std::string& line)
{
    const auto field = [&line](std::string_view text) { line.append(text) += '\t'; };
    const auto number = [&line](int64_t value) {
        AppendNumber(line, value);
        line += '\t';
    };
    field(records.View(record.customer));
    field(records.View(record.site));
    AppendReplaced(line, records.View(record.address), "\r\n", "\\n");
    line += '\t';
    field(records.View(record.contactPhone));
    field(records.View(record.contactFax));
    field(records.View(record.contactName));
    line += record.autoTest ? "1\t" : "0\t";
    number(record.unitCount);
    number(record.connectionType);
    field(records.View(record.systemPhone));
    field(records.View(record.userName));
    // The stored form is dropped when the password changes, so one still
    // held is the password's.
    if (record.hasStoredPassword)
        field(records.View(record.storedPassword));
    else
        field(ScrambledPassword(records.Text(record.password)));
    field(records.View(record.relayCustomer));
    field(records.View(record.relaySite));
    for (uint32_t u = 0; u < record.unitCount; ++u) {
        const SUnit& unit = records.units[record.firstUnit + u];
        line += unit.enabled ? "1\t" : "0\t";
        field(records.View(unit.address));
        number(unit.port);
    }
    line += kLineEnd;
}

bool CSiteListFile::IsStorableText(const std::string& text)
{
    return FitsOneField(text);
}

bool CSiteListFile::IsStorableAddress(const std::string& address)
{
    // Line breaks are written as a back-slash and "n", so the address may hold
    // CR LF pairs but no other line break and no back-slash "n" of its own.
    return address.find("\\n") == std::string::npos && FitsOneField(ReplaceAll(address, "\r\n", "\\n"));
}

bool CSiteListFile::IsStorablePassword(const std::string& password)
{
    return password.size() <= kMaxPasswordLength;
}

bool CSiteListFile::IsStorablePort(uint32_t port)
{
    return port >= static_cast<uint32_t>(kLowestPort) && port <= static_cast<uint32_t>(kHighestPort);
}
